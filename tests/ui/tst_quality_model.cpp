// The Quality window's model without its widgets: runs answered by hand with figures built here, so that
// every cell, mark, tooltip, order and line of text is checked against known values.
#include "fake_quality_jobs.h"
#include "quality_model.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using pelarion::ChannelQuality;
using pelarion::FileFigures;
using pelarion::FileQuality;
using pelarion::FileState;
using pelarion::QualityFinding;
using pelarion::QualityProfile;
using pelarion::QualityVerdict;
using pelarion::test::FakeQualityJobs;
using pelarion::test::QualityRequest;
using pelarion::ui::QualitySortProxy;
using pelarion::ui::QualityTableModel;
using Column = QualityTableModel::Column;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Two channels whose worst differ from figure to figure: the cells must pick per figure, not per channel.
FileQuality TwoChannels() {
    FileQuality quality;
    quality.Measured = true;
    quality.IntegratedLufs = -23.04;
    quality.LoudnessRangeLu = 6.5;
    quality.MaxMomentaryLufs = -18.04;
    quality.MaxShortTermLufs = -20.0;
    quality.Correlation = 0.8749;
    ChannelQuality left;
    left.TruePeakDbtp = -0.5;
    left.PeakDbfs = -1.0;
    left.RmsDbfs = -20.0;
    left.CrestDb = 19.0;
    left.EffectiveBits = 24;
    left.StoredBits = 24;
    left.LeadingSilenceSeconds = 0.5;
    left.TrailingSilenceSeconds = 2.0;
    ChannelQuality right;
    right.TruePeakDbtp = -3.2;
    right.PeakDbfs = -0.2;
    right.RmsDbfs = -18.26;
    right.CrestDb = 18.04;
    right.ClippedSamples = 12;
    right.ClippedRuns = 2;
    right.EffectiveBits = 16;
    right.StoredBits = 24;
    right.LeadingSilenceSeconds = 1.25;
    quality.Channels = {left, right};
    return quality;
}

// One channel with this integrated loudness and true peak.
FileQuality Mono(double lufs, double truePeak = -6.0) {
    FileQuality quality;
    quality.Measured = true;
    quality.IntegratedLufs = lufs;
    ChannelQuality channel;
    channel.TruePeakDbtp = truePeak;
    channel.EffectiveBits = 16;
    channel.StoredBits = 16;
    quality.Channels = {channel};
    return quality;
}

std::shared_ptr<const FileFigures> Figures(std::optional<FileQuality> quality,
                                           FileState state = FileState::Ok, const std::string& reason = {}) {
    auto figures = std::make_shared<FileFigures>();
    figures->State = state;
    figures->Reason = reason;
    figures->Quality = std::move(quality);
    return figures;
}

QualityProfile Profile() {
    QualityProfile profile;
    profile.Name = "test-norm";
    return profile;
}

} // namespace

class tst_quality_model : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowsFillInAsFilesFinish();
    void cellsShowTheWorstChannel_data();
    void cellsShowTheWorstChannel();
    void missingFigures_data();
    void missingFigures();
    void sortsNumbersAsNumbers_data();
    void sortsNumbersAsNumbers();
    void findingsMarkTheirCells();
    void tsvTextAsShownInViewOrder();
    void saveTsvWholeOrNotAtAll();
    void newFilesReplaceTheRun();
    void cancelLeavesTheRestUnmeasured();

private:
    // The one run asked for, answered: file index with figures.
    void Deliver(std::size_t index, std::shared_ptr<const FileFigures> figures) {
        // Hands the figures to the newest request in the log, which is the run the model started
        // last; the false flag says the run goes on. setFiles with at least one file must come
        // first, since back() needs a request in the log.
        m_log.back()->deliver(index, std::move(figures), false);
    }
    // The true flag tells the model that the run has ended, with no figures attached.
    void End() { m_log.back()->deliver(0, nullptr, true); }
    // A cell with no value gives an invalid variant, which toString turns into an empty QString;
    // that is why the tests compare empty cells against QString().
    QString Text(int row, int column, int role = Qt::DisplayRole) const {
        return m_model->data(m_model->index(row, column), role).toString();
    }
    // Any background counts as a mark, whatever its colour; the tests check only whether a cell is
    // marked.
    bool Marked(int row, int column) const {
        return m_model->data(m_model->index(row, column), Qt::BackgroundRole).isValid();
    }

    // The fake jobs append one request here for each run the model starts. The requests are
    // shared, so a test can keep an older run's request and deliver through it after a newer run
    // has replaced it.
    std::vector<std::shared_ptr<QualityRequest>> m_log;
    // The model owns the fake jobs object it is given, so resetting the model also drops the fake.
    std::unique_ptr<QualityTableModel> m_model;
};

void tst_quality_model::init() {
    m_log.clear();
    // Each test starts from an empty log and a new model. The log is cleared before the fake is
    // built, so the fake never sees a request left over from the last test.
    m_model = std::make_unique<QualityTableModel>(std::make_unique<FakeQualityJobs>(m_log));
}

void tst_quality_model::cleanup() {
    // The model goes before the next init clears the log, so the fake is gone before the requests
    // it wrote are dropped.
    m_model.reset();
}

void tst_quality_model::rowsFillInAsFilesFinish() {
    QCOMPARE(m_model->rowCount(), 0);
    QCOMPARE(m_model->columnCount(), int{QualityTableModel::ColumnCount});
    QVERIFY(m_model->status().startsWith(QStringLiteral("No files")));
    QVERIFY(m_log.empty());

    QSignalSpy progress(m_model.get(), &QualityTableModel::progressChanged);
    QSignalSpy changed(m_model.get(), &QualityTableModel::dataChanged);
    const QStringList paths = {QStringLiteral("/music/b.wav"), QStringLiteral("/music/a.wav"),
                               QStringLiteral("/music/c.wav")};
    // The paths are given out of name order (b, a, c). Rows keep the order they are given in and
    // are not sorted by name.
    m_model->setFiles(paths);
    QCOMPARE(m_model->files(), paths);
    QCOMPARE(m_model->rowCount(), 3);
    // One request carries every path in row order, so a delivered index is the row it fills.
    QCOMPARE(m_log.size(), std::size_t{1});
    QCOMPARE(m_log.back()->paths, (std::vector<std::string>{"/music/b.wav", "/music/a.wav", "/music/c.wav"}));
    QVERIFY(m_model->running());
    QCOMPARE(m_model->status(), QStringLiteral("Measuring: 0 of 3 files"));
    // Names at once, the figures empty until they come.
    QCOMPARE(Text(0, Column::File), QStringLiteral("b.wav"));
    QCOMPARE(Text(0, Column::File, Qt::ToolTipRole), QStringLiteral("/music/b.wav"));
    QCOMPARE(Text(1, Column::Lufs), QString());
    QCOMPARE(Text(1, Column::Verdict), QString());

    // Files finish in any order; each fills its own row.
    progress.clear();
    // Row 1 is delivered first. Only that row changes, with exactly one dataChanged whose first
    // index is in row 1 and one progress signal.
    Deliver(1, Figures(Mono(-14.0)));
    QCOMPARE(Text(1, Column::Lufs), QStringLiteral("-14.0"));
    QCOMPARE(Text(0, Column::Lufs), QString());
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.front().at(0).toModelIndex().row(), 1);
    QCOMPARE(progress.size(), 1);
    QCOMPARE(m_model->finishedCount(), 1);
    QCOMPARE(m_model->status(), QStringLiteral("Measuring: 1 of 3 files"));

    Deliver(0, Figures(Mono(-16.0)));
    Deliver(2, Figures(Mono(-18.0)));
    // Every file has been delivered, but running stays true until End arrives. The status then
    // changes from counting to a total.
    End();
    QVERIFY(!m_model->running());
    QCOMPARE(m_model->finishedCount(), 3);
    QCOMPARE(m_model->status(), QStringLiteral("3 files measured"));
    QCOMPARE(Text(2, Column::Lufs), QStringLiteral("-18.0"));
}

void tst_quality_model::cellsShowTheWorstChannel_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip"); // every channel; empty for a figure of the file

    QTest::newRow("loudness") << int{Column::Lufs} << "-23.0"
                              << "";
    QTest::newRow("loudness range") << int{Column::Lra} << "6.5"
                                    << "";
    QTest::newRow("max momentary") << int{Column::MaxMomentary} << "-18.0"
                                   << "";
    QTest::newRow("max short-term") << int{Column::MaxShortTerm} << "-20.0"
                                    << "";
    // The correlation is shown to two decimals: 0.8749 rounds to 0.87. The loudness figures use
    // one decimal, so -23.04 shows as -23.0.
    QTest::newRow("correlation") << int{Column::Correlation} << "0.87"
                                 << "";
    // Highest: the channel nearest to full scale.
    QTest::newRow("true peak") << int{Column::TruePeak} << "-0.5"
                               << "Channel 1: -0.5\nChannel 2: -3.2";
    QTest::newRow("peak") << int{Column::PeakDbfs} << "-0.2"
                          << "Channel 1: -1.0\nChannel 2: -0.2";
    // The RMS takes the highest channel, -18.26 from channel 2, and one decimal rounds it to
    // -18.3. The tooltip rounds each channel the same way.
    QTest::newRow("rms") << int{Column::RmsDbfs} << "-18.3"
                         << "Channel 1: -20.0\nChannel 2: -18.3";
    // Lowest: the most compressed channel.
    QTest::newRow("crest") << int{Column::Crest} << "18.0"
                           << "Channel 1: 19.0\nChannel 2: 18.0";
    QTest::newRow("clipped samples") << int{Column::ClippedSamples} << "12"
                                     << "Channel 1: 0\nChannel 2: 12";
    // Channel 1 sets no clip counts, so it shows 0. A figure a channel leaves unset is listed as
    // zero, not left out.
    QTest::newRow("clipped runs") << int{Column::ClippedRuns} << "2"
                                  << "Channel 1: 0\nChannel 2: 2";
    // This cell shows the lowest effective bit depth next to the stored depth: channel 2 has 16
    // bits out of 24.
    QTest::newRow("effective bits") << int{Column::EffectiveBits} << "16 of 24"
                                    << "Channel 1: 24 of 24\nChannel 2: 16 of 24";
    // The silences take the longest channel and use two decimals. The leading silence is 1.25 from
    // channel 2, while the trailing silence is 2.00 from channel 1, so the two cells come from
    // different channels.
    QTest::newRow("leading silence") << int{Column::LeadingSilence} << "1.25"
                                     << "Channel 1: 0.50\nChannel 2: 1.25";
    QTest::newRow("trailing silence") << int{Column::TrailingSilence} << "2.00"
                                      << "Channel 1: 2.00\nChannel 2: 0.00";
}

void tst_quality_model::cellsShowTheWorstChannel() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    m_model->setFiles({QStringLiteral("/music/stereo.wav")});
    Deliver(0, Figures(TwoChannels()));
    QCOMPARE(Text(0, column), text);
    QCOMPARE(Text(0, column, Qt::ToolTipRole), toolTip);
    // No profile is set in this test, so no verdict exists and no cell may be marked.
    QVERIFY(!Marked(0, column));
    // Numbers to the right, and sorted by their value.
    QCOMPARE(m_model->data(m_model->index(0, column), Qt::TextAlignmentRole).toInt(),
             int{Qt::AlignRight | Qt::AlignVCenter});
    // Every numeric column sorts on a double, including the integer counts and the bit depth,
    // whose text such as "16 of 24" could not sort as a number.
    QCOMPARE(m_model->data(m_model->index(0, column), QualityTableModel::SortRole).typeId(),
             int{QMetaType::Double});

    // The window's decimal separator.
    if (text.contains(QLatin1Char('.'))) {
        // The separator is changed after the figures have arrived, so the cells already shown are
        // rendered again with it. Only cells whose text has a dot take part; integer cells such as
        // "12" skip this check.
        m_model->setDecimalSeparator(QStringLiteral("?"));
        QCOMPARE(Text(0, column), QString(text).replace(QLatin1Char('.'), QLatin1Char('?')));
    }
}

void tst_quality_model::missingFigures_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    // 0: no quality figures (the analyzer did not measure them); 1: a file that cannot be opened;
    // 2: digital silence in one channel; 3: a pass cut short by a read error.
    const QString dash = QualityTableModel::kNone;
    // Kind 0 is an Ok file whose quality is nullopt. Its figures show the dash and no tooltip.
    QTest::newRow("not measured: a figure") << 0 << int{Column::TruePeak} << dash << "";
    // As in the report tool, a file without quality figures (no samples) is judged, and the profile's
    // judge says why it fails.
    QTest::newRow("no figures: verdict") << 0 << int{Column::Verdict} << "fail"
                                         << "too loud";
    QTest::newRow("cannot open: a figure") << 1 << int{Column::Lufs} << dash << "";
    // A file that cannot be opened shows its state and reason as the verdict, and the tooltip
    // gives the same text. The judge is not used for it.
    QTest::newRow("cannot open: verdict") << 1 << int{Column::Verdict} << "cannot open: No such file"
                                          << "cannot open: No such file";
    // Measured through, silence is judged like any file.
    QTest::newRow("silence: loudness") << 2 << int{Column::Lufs} << "-inf"
                                       << "too loud";
    QTest::newRow("silence: correlation") << 2 << int{Column::Correlation} << dash << "";
    // The partial figures keep their value, -20.0, although Measured is false and the state is
    // ReadError. Only the verdict gives way to the error.
    QTest::newRow("read error: a figure stays") << 3 << int{Column::Lufs} << "-20.0"
                                                << "";
    QTest::newRow("read error: not judged") << 3 << int{Column::Verdict} << "read error: Input/output error"
                                            << "read error: Input/output error";
}

void tst_quality_model::missingFigures() {
    QFETCH(int, kind);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    m_model->setProfile(Profile());
    // A judge that fails every file it is asked about: a file it must not judge shows no verdict.
    m_model->setJudge([](const FileQuality&, const QualityProfile&) {
        return QualityVerdict{false, {{"lufs", 0, "too loud"}}};
    });
    m_model->setFiles({QStringLiteral("/music/x.wav")});
    // Digital silence has a loudness of minus infinity, shown as "-inf". Its correlation is NaN
    // and shows the dash.
    FileQuality silent = Mono(-kInf);
    silent.Correlation = kNaN;
    FileQuality partial = Mono(-20.0);
    partial.Measured = false;
    // The order of this array matches the kind numbers in the data table (0 to 3).
    const std::shared_ptr<const FileFigures> figures[] = {
        Figures(std::nullopt),
        Figures(std::nullopt, FileState::CannotOpen, "No such file"),
        Figures(silent),
        Figures(partial, FileState::ReadError, "Input/output error"),
    };
    Deliver(0, figures[kind]);
    QCOMPARE(Text(0, column), text);
    QCOMPARE(Text(0, column, Qt::ToolTipRole), toolTip);
    // When the loudness shows the dash, there is also no sort value behind it, so the proxy cannot
    // order the cell by a number it does not have.
    if (column == Column::Lufs && text == QualityTableModel::kNone) {
        QVERIFY(!m_model->data(m_model->index(0, column), QualityTableModel::SortRole).isValid());
    }
}

void tst_quality_model::sortsNumbersAsNumbers_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("names"); // the files in the order shown

    // As text "-10.2" would come before "-9.5" and "-inf" after both; a file without figures comes last
    // either way.
    QTest::newRow("loudness, ascending")
        << int{Column::Lufs} << int{Qt::AscendingOrder}
        << QStringList{"silent.wav", "quiet.wav", "middle.wav", "loud.wav", "broken.wav"};
    // Descending reverses the files that have figures, but broken.wav, which has no figures, still
    // comes last.
    QTest::newRow("loudness, descending")
        << int{Column::Lufs} << int{Qt::DescendingOrder}
        << QStringList{"loud.wav", "middle.wav", "quiet.wav", "silent.wav", "broken.wav"};
    // The File column sorts by the shown name as text.
    QTest::newRow("names") << int{Column::File} << int{Qt::AscendingOrder}
                           << QStringList{"broken.wav", "loud.wav", "middle.wav", "quiet.wav", "silent.wav"};
    // Failed files first, then those that pass, then those without a verdict; the run's order within each.
    QTest::newRow("verdict") << int{Column::Verdict} << int{Qt::AscendingOrder}
                             << QStringList{"quiet.wav", "silent.wav", "middle.wav", "loud.wav",
                                            "broken.wav"};
}

void tst_quality_model::sortsNumbersAsNumbers() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, names);

    m_model->setProfile(Profile());
    m_model->setJudge([](const FileQuality& quality, const QualityProfile&) {
        // The judge passes any file above -20 LUFS. So middle (-10.2) and loud (-9.5) pass, quiet
        // (-100) and silent (-inf) fail, and broken is never judged. That gives the verdict order
        // quiet, silent (rows 2, 4), then middle, loud (rows 0, 3), then broken.
        return QualityVerdict{quality.IntegratedLufs > -20.0, {}};
    });
    m_model->setFiles({QStringLiteral("/m/middle.wav"), QStringLiteral("/m/broken.wav"),
                       QStringLiteral("/m/quiet.wav"), QStringLiteral("/m/loud.wav"),
                       QStringLiteral("/m/silent.wav")});
    Deliver(0, Figures(Mono(-10.2)));
    // broken.wav has no quality and a CannotOpen state. It is never judged and has no loudness to
    // sort by.
    Deliver(1, Figures(std::nullopt, FileState::CannotOpen, "gone"));
    Deliver(2, Figures(Mono(-100.0)));
    Deliver(3, Figures(Mono(-9.5)));
    Deliver(4, Figures(Mono(-kInf)));

    // The proxy is built on the stack over the model. It reads rows only and does not take
    // ownership of the model.
    QualitySortProxy sorted;
    sorted.setSourceModel(m_model.get());
    sorted.sort(column, static_cast<Qt::SortOrder>(order));
    QStringList shown;
    // sourceRows lists the model's row numbers in the order the proxy shows them, so the names are
    // read back from the model.
    for (const int row : sorted.sourceRows()) {
        shown.append(Text(row, Column::File));
    }
    QCOMPARE(shown, names);
    // Unsorted: the run's order.
    sorted.sort(-1);
    QCOMPARE(sorted.sourceRows(), (QList<int>{0, 1, 2, 3, 4}));
}

void tst_quality_model::findingsMarkTheirCells() {
    // Without a profile: no verdict, nothing marked.
    m_model->setFiles({QStringLiteral("/music/stereo.wav"), QStringLiteral("/music/fine.wav")});
    Deliver(0, Figures(TwoChannels()));
    Deliver(1, Figures(Mono(-23.0)));
    // With no profile the verdict shows the dash, and its tooltip says why rather than staying
    // empty.
    QCOMPARE(Text(0, Column::Verdict), QualityTableModel::kNone);
    QCOMPARE(Text(0, Column::Verdict, Qt::ToolTipRole), QStringLiteral("No profile chosen"));

    std::vector<const FileQuality*> judged;
    // Setting a judge alone judges nothing. The profile set below is what starts judging.
    m_model->setJudge([&](const FileQuality& quality, const QualityProfile& profile) {
        judged.push_back(&quality);
        QualityVerdict verdict;
        // The judge fails only the two-channel file under "test-norm". Every other call returns a
        // default verdict, which counts as a pass here.
        if (profile.Name == "test-norm" && quality.Channels.size() == 2) {
            verdict.Pass = false;
            // The middle field is the channel: 1 and 2 give a "Channel n: " prefix, while 0 marks
            // a file-wide finding with no prefix. The first field names the figure the finding
            // marks.
            verdict.Findings = {{"true_peak_dbtp", 1, "true peak -0.5 dBTP above -1.0 dBTP"},
                                {"lufs", 0, "loudness -23.0 LUFS, not -16.0 LUFS"},
                                {"first_clipped_run_seconds", 2, "clipped at 0.2 s"}};
        }
        return verdict;
    });
    QVERIFY(judged.empty());
    QSignalSpy changed(m_model.get(), &QualityTableModel::dataChanged);
    // Setting a profile judges every measured file again and reports all the changed cells in a
    // single dataChanged.
    m_model->setProfile(Profile());
    // Both files judged again, all cells told.
    QCOMPARE(judged.size(), std::size_t{2});
    QCOMPARE(changed.size(), 1);

    QCOMPARE(Text(0, Column::Verdict), QStringLiteral("fail"));
    QVERIFY(Marked(0, Column::Verdict));
    QCOMPARE(Text(0, Column::Verdict, Qt::ToolTipRole),
             QStringLiteral("Channel 1: true peak -0.5 dBTP above -1.0 dBTP\n"
                            "loudness -23.0 LUFS, not -16.0 LUFS\nChannel 2: clipped at 0.2 s"));
    // A channel's figure: the reason first, every channel after it.
    QVERIFY(Marked(0, Column::TruePeak));
    // The finding comes first, then a blank line, then the usual list of every channel.
    QCOMPARE(
        Text(0, Column::TruePeak, Qt::ToolTipRole),
        QStringLiteral("Channel 1: true peak -0.5 dBTP above -1.0 dBTP\n\nChannel 1: -0.5\nChannel 2: -3.2"));
    QVERIFY(Marked(0, Column::Lufs));
    QCOMPARE(Text(0, Column::Lufs, Qt::ToolTipRole), QStringLiteral("loudness -23.0 LUFS, not -16.0 LUFS"));
    // The time of the first clipped run is told in the clipped runs' column.
    QVERIFY(Marked(0, Column::ClippedRuns));
    // The finding key first_clipped_run_seconds has no column of its own, so it marks the clipped
    // runs' column.
    QVERIFY(
        Text(0, Column::ClippedRuns, Qt::ToolTipRole).startsWith(QStringLiteral("Channel 2: clipped at")));
    // PeakDbfs stays unmarked even though the file has channel findings. Only the columns the
    // findings name are marked.
    for (const int column : {int{Column::File}, int{Column::PeakDbfs}, int{Column::Lra}}) {
        QVERIFY2(!Marked(0, column), qPrintable(QString::number(column)));
    }
    QCOMPARE(Text(1, Column::Verdict), QStringLiteral("pass"));
    QVERIFY(!Marked(1, Column::Verdict));
    // A passing verdict's tooltip gives the profile's name.
    QCOMPARE(Text(1, Column::Verdict, Qt::ToolTipRole), QStringLiteral("Meets test-norm"));

    // Another profile judges again without measuring again.
    QualityProfile lenient = Profile();
    lenient.Name = "lenient";
    // Under "lenient" the judge returns its default verdict, and the marks are cleared. The log
    // still holds one request, so no new run was started.
    m_model->setProfile(lenient);
    QCOMPARE(Text(0, Column::Verdict), QStringLiteral("pass"));
    QVERIFY(!Marked(0, Column::TruePeak));
    QCOMPARE(m_log.size(), std::size_t{1});
    // A nullopt profile takes the verdicts away again.
    m_model->setProfile(std::nullopt);
    QCOMPARE(Text(0, Column::Verdict), QualityTableModel::kNone);
}

void tst_quality_model::tsvTextAsShownInViewOrder() {
    // The verdict as the judge gives it: here one that passes every file.
    m_model->setJudge([](const FileQuality&, const QualityProfile&) { return QualityVerdict{}; });
    m_model->setProfile(Profile());
    // The comma separator applies to the TSV text as well as the cells, as the stereo row shows.
    m_model->setDecimalSeparator(QStringLiteral(","));
    m_model->setFiles({QStringLiteral("/music/stereo.wav"), QStringLiteral("/music/tab\there.wav"),
                       QStringLiteral("/music/waiting.wav")});
    Deliver(0, Figures(TwoChannels()));
    Deliver(1, Figures(std::nullopt, FileState::CannotOpen, "gone"));
    // The header has one field per column, sixteen in all, in column order. Each line, the last
    // one too, ends with a newline.
    const QString header = QStringLiteral(
        "File\tLoudness (LUFS)\tLRA (LU)\tMax momentary (LUFS)\tMax short-term (LUFS)\tTrue peak (dBTP)\t"
        "Peak (dBFS)\tRMS (dBFS)\tCrest (dB)\tClipped samples\tClipped runs\tEffective bits\t"
        "Leading silence (s)\tTrailing silence (s)\tCorrelation\tVerdict\n");
    // The literal is split inside "18,0" and joins back into one field. The numbers are the ones
    // the cells show, rounding included.
    const QString stereo = QStringLiteral("stereo.wav\t-23,0\t6,5\t-18,0\t-20,0\t-0,5\t-0,2\t-18,3\t18,"
                                          "0\t12\t2\t16 of 24\t1,25\t2,00\t0,87\tpass\n");
    // Missing figures as empty fields; a tab in a name escaped, as the report tool's rows write it.
    const QString failed = QStringLiteral("tab\\there.wav\t\t\t\t\t\t\t\t\t\t\t\t\t\t\tcannot open: gone\n");
    // A file still waiting has every field empty, its verdict too.
    const QString waiting = QStringLiteral("waiting.wav\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\n");
    QCOMPARE(m_model->tsvText(), header + stereo + failed + waiting);
    // Given rows come out in the order they are listed, and rows left out of the list are skipped;
    // row 1 is not written here.
    QCOMPARE(m_model->tsvText({2, 0}), header + waiting + stereo);
}

void tst_quality_model::saveTsvWholeOrNotAtAll() {
    m_model->setFiles({QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.wav")});
    Deliver(0, Figures(Mono(-16.0)));
    pelarion::test::TempDir folder;
    const QString path = QString::fromStdString((folder.Path() / "table.tsv").string());
    QString reason;
    // The rows are saved in the listed order, including b.wav, which has no figures yet.
    QVERIFY(m_model->saveTsv(path, {1, 0}, reason));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved bytes read back as UTF-8 match tsvText for the same rows.
    QCOMPARE(QString::fromUtf8(saved.readAll()), m_model->tsvText({1, 0}));
    saved.close();

    // Into a folder that is not there: false and why, and nothing written.
    const QString nowhere = QString::fromStdString((folder.Path() / "gone" / "table.tsv").string());
    QVERIFY(!m_model->saveTsv(nowhere, {}, reason));
    QVERIFY(!reason.isEmpty());
    // The failed save creates no file in the missing folder.
    QVERIFY(!QFile::exists(nowhere));
    // Over a folder's name: the folder stays as it was.
    const QString folderPath = QString::fromStdString(folder.Path().string());
    reason.clear();
    // A save onto an existing folder's path fails and gives a reason.
    QVERIFY(!m_model->saveTsv(folderPath, {}, reason));
    QVERIFY(!reason.isEmpty());
    QVERIFY(QFileInfo(folderPath).isDir());
    // The table saved earlier in that folder is still there after the failed save.
    QVERIFY(QFile::exists(path));
}

void tst_quality_model::newFilesReplaceTheRun() {
    m_model->setFiles({QStringLiteral("/music/old.wav")});
    // The old request is kept so it can deliver after it has been replaced.
    const std::shared_ptr<QualityRequest> old = m_log.back();
    m_model->setFiles({QStringLiteral("/music/new1.wav"), QStringLiteral("/music/new2.wav")});
    QCOMPARE(m_log.size(), std::size_t{2});
    // Giving new files releases the running request, and the new run gets a second request.
    QVERIFY(old->released);
    QCOMPARE(m_model->rowCount(), 2);
    // What the old run still delivers is dropped, its end too.
    old->deliver(0, Figures(Mono(-1.0)), false);
    old->deliver(0, nullptr, true);
    QCOMPARE(Text(0, Column::Lufs), QString());
    QCOMPARE(m_model->finishedCount(), 0);
    QVERIFY(m_model->running());

    // No files: no run.
    m_model->setFiles({});
    QCOMPARE(m_log.size(), std::size_t{2});
    QVERIFY(!m_model->running());
    QCOMPARE(m_model->rowCount(), 0);
}

void tst_quality_model::cancelLeavesTheRestUnmeasured() {
    m_model->setFiles(
        {QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.wav"), QStringLiteral("/music/c.wav")});
    // Only row 2 has figures before the cancel.
    Deliver(2, Figures(Mono(-16.0)));
    QSignalSpy progress(m_model.get(), &QualityTableModel::progressChanged);
    m_model->cancel();
    // The model passes the cancel on to the running request, and the progress signal fires once.
    QVERIFY(m_log.back()->cancelled);
    QCOMPARE(progress.size(), 1);
    // The status stays "Cancelling..." until the run's end arrives through End.
    QCOMPARE(m_model->status(), QStringLiteral("Cancelling..."));
    // The run ends after the files under way stop; those not delivered say they were not measured.
    End();
    QVERIFY(!m_model->running());
    QCOMPARE(m_model->status(), QStringLiteral("Cancelled: 1 of 3 files measured"));
    // Rows never delivered get "cancelled" as their verdict and the dash for their figures. Row 2
    // keeps its -16.0 and is the one file counted as measured.
    QCOMPARE(Text(0, Column::Verdict), QStringLiteral("cancelled"));
    QCOMPARE(Text(0, Column::Lufs), QualityTableModel::kNone);
    QCOMPARE(Text(2, Column::Lufs), QStringLiteral("-16.0"));
    // Nothing left to cancel.
    m_model->cancel();
    QCOMPARE(m_model->status(), QStringLiteral("Cancelled: 1 of 3 files measured"));
}

PELARION_UI_TEST_MAIN(tst_quality_model)

#include "tst_quality_model.moc"
