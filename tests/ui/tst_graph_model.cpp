// The graphs window's model without its widgets: passes answered by hand on the test's thread (the data
// computed at once from small files), so that every request, cancel and delivery is seen in order.
#include "coded_wav.h"
#include "graph_geometry.h"
#include "graph_model.h"
#include "graph_pass.h"
#include "graph_pictures.h"
#include "loudness_geometry.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using pelarion::GraphData;
using pelarion::GraphOptions;
using pelarion::GraphStatus;
using pelarion::render::GraphGeometry;
using pelarion::render::kDefaultPictureSize;
using pelarion::test::WavBuilder;
using pelarion::ui::GraphModel;

namespace {

// One request of the model, as the fake saw it.
struct Job {
    bool survey = false;
    bool loudness = false;
    std::string path;               // a pass's file
    std::vector<std::string> paths; // a survey's files
    GraphOptions options;
    pelarion::ui::GraphDelivery deliver;
    pelarion::ui::SurveyDelivery surveyed;
    pelarion::ui::LoudnessDelivery measured;
    bool cancelled = false;
};
using JobLog = std::vector<std::shared_ptr<Job>>;

class FakeJob final : public pelarion::ui::GraphJob {
public:
    explicit FakeJob(std::shared_ptr<Job> job) : m_job(std::move(job)) {}
    void cancel() override { m_job->cancelled = true; }

private:
    std::shared_ptr<Job> m_job;
};

// Records each request; the test answers it.
class FakeJobs final : public pelarion::ui::GraphJobs {
public:
    explicit FakeJobs(JobLog& log) : m_log(log) {}

    std::unique_ptr<pelarion::ui::GraphJob> startPass(const std::string& path, const GraphOptions& options,
                                                      pelarion::ui::GraphDelivery deliver) override {
        auto job = std::make_shared<Job>();
        job->path = path;
        job->options = options;
        job->deliver = std::move(deliver);
        m_log.push_back(job);
        return std::make_unique<FakeJob>(job);
    }
    std::unique_ptr<pelarion::ui::GraphJob> startSurvey(std::vector<std::string> paths,
                                                        pelarion::ui::SurveyDelivery deliver) override {
        auto job = std::make_shared<Job>();
        job->survey = true;
        job->paths = std::move(paths);
        job->surveyed = std::move(deliver);
        m_log.push_back(job);
        return std::make_unique<FakeJob>(job);
    }
    std::unique_ptr<pelarion::ui::GraphJob> startLoudness(const std::string& path,
                                                          pelarion::ui::LoudnessDelivery deliver) override {
        auto job = std::make_shared<Job>();
        job->loudness = true;
        job->path = path;
        job->measured = std::move(deliver);
        m_log.push_back(job);
        return std::make_unique<FakeJob>(job);
    }

private:
    JobLog& m_log;
};

std::vector<std::uint8_t> SineWav(int channels, int rate, double seconds, double hz, double amplitude) {
    WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = rate;
    b.Samples16(pelarion::test::Sine(rate, static_cast<int>(seconds * rate), hz,
                                     std::vector<double>(static_cast<std::size_t>(channels), amplitude)));
    return b.Bytes();
}

// What the pass asked for computes to, at once.
std::shared_ptr<GraphData> Computed(const Job& job) {
    return std::make_shared<GraphData>(pelarion::ComputeGraphData(job.path, job.options));
}

// The number before unit in text ("1002 Hz", "-6.1 dBFS"), NaN where there is none.
double NumberBefore(const QString& text, const QString& unit) {
    const QRegularExpression pattern(QStringLiteral("(-?[0-9]+(?:[.,][0-9]+)?) ") +
                                     QRegularExpression::escape(unit));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()
                            : std::nan("");
}

// Two seconds of loudness: short-term -20 LUFS in the first second and -30 after (not full before 0.3 s),
// momentary 5 LU above it; integrated -24.
std::shared_ptr<pelarion::LoudnessData> TwoSecondsOfLoudness() {
    auto loudness = std::make_shared<pelarion::LoudnessData>();
    loudness->Status = GraphStatus::Done;
    loudness->IntegratedLufs = -24.0;
    for (std::size_t i = 0; i < 20; ++i) {
        const float level = i < 10 ? -20.0F : -30.0F;
        loudness->Curve.Momentary.push_back(level + 5.0F);
        loudness->Curve.ShortTerm.push_back(i < 2 ? std::nanf("") : level);
    }
    return loudness;
}

const QString kHint =
    QStringLiteral("   Wheel: zoom in or out; drag: choose a time range; double-click: the whole file");

} // namespace

class tst_graph_model : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passesAndTheCache();
    void changesCancelAndLateDeliveriesAreDropped();
    void filesWithoutGraphs();
    void wheelZoom_data();
    void wheelZoom();
    void dragAndWholeFile();
    void rangeIsComputedInDetail();
    void readout();
    void savedPicture();
    void loudnessPassesAndTheirReadout();
    void keyboardZoomAndPan_data();
    void keyboardZoomAndPan();

private:
    QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        return QString::fromStdString(m_folder->Write(name, bytes));
    }
    // Jobs not yet answered nor cancelled: graph passes, or surveys, or loudness passes.
    std::vector<std::shared_ptr<Job>> Open(bool surveys = false, bool loudness = false) const {
        std::vector<std::shared_ptr<Job>> open;
        for (const auto& job : m_log) {
            if (job->survey == surveys && job->loudness == loudness && !job->cancelled && !Answered(*job)) {
                open.push_back(job);
            }
        }
        return open;
    }
    bool Answered(const Job& job) const {
        return std::find(m_answered.begin(), m_answered.end(), &job) != m_answered.end();
    }
    // The one open pass, answered with what it computes (or with data given).
    void Finish(std::shared_ptr<GraphData> data = nullptr) {
        const auto open = Open();
        QCOMPARE(open.size(), std::size_t{1});
        End(*open.front(), data ? std::move(data) : Computed(*open.front()));
    }
    void End(Job& job, std::shared_ptr<GraphData> data) {
        m_answered.push_back(&job);
        job.deliver(std::move(data), true);
    }
    // A model with one file whose whole-file data are in and drawn.
    void Shown(const QString& path) {
        m_model->setFiles({path});
        Finish();
        m_model->markShown();
    }

    std::unique_ptr<pelarion::test::TempDir> m_folder;
    JobLog m_log;
    std::vector<const Job*> m_answered;
    std::unique_ptr<GraphModel> m_model;
};

void tst_graph_model::init() {
    m_folder = std::make_unique<pelarion::test::TempDir>();
    m_log.clear();
    m_answered.clear();
    m_model = std::make_unique<GraphModel>(std::make_unique<FakeJobs>(m_log));
}

void tst_graph_model::cleanup() {
    m_model.reset();
    m_folder.reset();
}

void tst_graph_model::passesAndTheCache() {
    QCOMPARE(m_model->title(), QStringLiteral("Pelarion - Graphs"));
    QVERIFY(m_model->showsMessage());
    QVERIFY(m_model->message().startsWith(QStringLiteral("No files have been analysed yet.")));

    QStringList paths;
    for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav", "e.wav"}) {
        paths.append(Write(name, SineWav(1, 8000, 0.5, 440, 0.5)));
    }
    QSignalSpy filesChanged(m_model.get(), &GraphModel::filesChanged);
    m_model->setFiles(paths);
    QCOMPARE(filesChanged.size(), 1);
    QCOMPARE(m_model->files(), paths);
    QCOMPARE(m_model->current(), 0);
    QCOMPARE(m_model->title(), QStringLiteral("Pelarion - Graphs - a.wav"));
    QVERIFY(!m_model->showsMessage());
    // A survey of every file, and the selected file's whole range at the chosen FFT size.
    QCOMPARE(Open(true).size(), std::size_t{1});
    QCOMPARE(Open(true).front()->paths.size(), std::size_t{5});
    const auto first = Open();
    QCOMPARE(first.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(first.front()->path), paths.at(0));
    QCOMPARE(first.front()->options.FftSize, std::size_t{2048});
    QCOMPARE(first.front()->options.BeginFrame, std::int64_t{0});
    QCOMPARE(first.front()->options.EndFrame, std::int64_t{-1});
    QVERIFY(!m_model->wholeFileDone());
    QVERIFY(!m_model->canSave());

    QSignalSpy redraws(m_model.get(), &GraphModel::redrawNeeded);
    Finish();
    QVERIFY(m_model->wholeFileDone());
    QVERIFY(m_model->canSave());
    QCOMPARE(redraws.size(), 1);
    QCOMPARE(redraws.first().first().toBool(), true);

    // Back to a file shown before: its data are taken again, complete at once, without a pass.
    m_model->select(1);
    Finish();
    m_model->select(0);
    QVERIFY(Open().empty());
    QVERIFY(m_model->wholeFileDone());
    // Another FFT size needs its own pass; the first size is still kept.
    m_model->setFftSize(8192);
    QCOMPARE(Open().size(), std::size_t{1});
    QCOMPARE(Open().front()->options.FftSize, std::size_t{8192});
    QCOMPARE(m_model->status(), QStringLiteral("Computing the graphs..."));
    Finish();
    m_model->setFftSize(2048);
    QVERIFY(Open().empty());
    QCOMPARE(m_model->dataForView()->FftSize, std::size_t{2048});

    // Four files' data are kept, each at one FFT size: kept now are a.wav at 8192, then b.wav and a.wav at
    // 2048; after three new files, the last two need a pass again.
    for (int row : {2, 3, 4}) {
        m_model->select(row);
        Finish();
    }
    for (int row : {2, 3, 4}) {
        m_model->select(row);
        QVERIFY(Open().empty());
    }
    m_model->select(0);
    QCOMPARE(Open().size(), std::size_t{1});
    Finish();

    // A new list keeps the selection on a file listed again, and keeps no data from before.
    m_model->select(2);
    m_model->setFiles({paths.at(4), paths.at(2)});
    QCOMPARE(filesChanged.size(), 2);
    QCOMPARE(m_model->current(), 1);
    QCOMPARE(Open().size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(Open().front()->path), paths.at(2));
}

void tst_graph_model::changesCancelAndLateDeliveriesAreDropped() {
    const QString a = Write("a.wav", SineWav(1, 8000, 1, 440, 0.5));
    const QString b = Write("b.wav", SineWav(2, 8000, 1, 440, 0.5));
    m_model->setFiles({a, b});
    const std::shared_ptr<Job> survey = Open(true).front();
    const std::shared_ptr<Job> passA = Open().front();

    // Partial data show the progress and are drawn at the drawing pace.
    auto partial = Computed(*passA);
    partial->FramesDone = partial->RangeFrames() / 2;
    QSignalSpy redraws(m_model.get(), &GraphModel::redrawNeeded);
    passA->deliver(partial, false);
    QCOMPARE(m_model->status(), QStringLiteral("Computing the graphs: 50 %"));
    QCOMPARE(redraws.size(), 1);
    QCOMPARE(redraws.first().first().toBool(), false);
    QVERIFY(!m_model->wholeFileDone());

    // Another file: the pass over the first is stopped, and what it still delivers is dropped.
    m_model->select(1);
    QVERIFY(passA->cancelled);
    QVERIFY(m_model->dataForView() == nullptr);
    QCOMPARE(m_model->status(), QString());
    End(*passA, Computed(*passA));
    QVERIFY(m_model->dataForView() == nullptr);
    QVERIFY(!m_model->wholeFileDone());

    // The FFT size stops the pass too, and starts one at the new size.
    const std::shared_ptr<Job> passB = Open().front();
    m_model->setFftSize(512);
    QVERIFY(passB->cancelled);
    QCOMPARE(Open().size(), std::size_t{1});
    QCOMPARE(Open().front()->options.FftSize, std::size_t{512});

    // A new list stops the survey and the pass; closing asks every job to stop.
    const std::shared_ptr<Job> passB512 = Open().front();
    m_model->setFiles({a});
    QVERIFY(survey->cancelled);
    QVERIFY(passB512->cancelled);
    m_model->cancelAll();
    QVERIFY(Open().empty() && Open(true).empty());
    // The old survey's findings no longer count.
    survey->surveyed(0, "Cannot open the file: gone", false);
    QVERIFY(m_model->listed().front().reason.isEmpty());
}

void tst_graph_model::filesWithoutGraphs() {
    const QString good = Write("good.wav", SineWav(1, 8000, 1, 440, 0.5));
    const QString odd = Write("odd.wav", SineWav(1, 8000, 1, 440, 0.5));
    const QString cut = Write("cut.wav", SineWav(1, 8000, 1, 440, 0.5));
    m_model->setFiles({odd, good, cut});
    const std::shared_ptr<Job> survey = Open(true).front();
    const std::shared_ptr<Job> passOdd = Open().front();

    // The survey finds the selected file without graphs before its pass does: the reason at once.
    QSignalSpy fileChanged(m_model.get(), &GraphModel::fileChanged);
    survey->surveyed(0, "No samples", false);
    QCOMPARE(fileChanged.size(), 1);
    QCOMPARE(fileChanged.first().first().toInt(), 0);
    QVERIFY(passOdd->cancelled);
    QVERIFY(m_model->showsMessage());
    QCOMPARE(m_model->message(), QStringLiteral("odd.wav\n\nNo samples"));
    QCOMPARE(m_model->title(), QStringLiteral("Pelarion - Graphs - odd.wav"));
    QVERIFY(!m_model->canSave());
    survey->surveyed(0, {}, true);
    // Chosen again, it starts no pass.
    m_model->select(1);
    Finish();
    m_model->select(0);
    QVERIFY(Open().empty());
    QVERIFY(m_model->showsMessage());

    // A pass that ends without data: the same message, and the list says why.
    m_model->select(1);
    QVERIFY(!m_model->showsMessage());
    m_model->select(2);
    auto gone = std::make_shared<GraphData>();
    gone->Status = GraphStatus::ReadFailed;
    gone->Reason = "Cannot open the file: No such file or directory";
    Finish(gone);
    QVERIFY(m_model->showsMessage());
    QCOMPARE(m_model->message(),
             QStringLiteral("cut.wav\n\nCannot open the file: No such file or directory"));
    QVERIFY(m_model->listed().at(2).noGraphs);

    // A read that fails part-way: the graphs show what came, the status and the list say why, and the
    // data are not kept (the file is read again when chosen again).
    m_model->setFiles({good, cut});
    m_model->select(1);
    auto part = Computed(*Open().front());
    part->Status = GraphStatus::ReadFailed;
    part->Reason = "Read error: Input/output error";
    Finish(part);
    QVERIFY(!m_model->showsMessage());
    QVERIFY(m_model->canSave());
    QCOMPARE(m_model->status(), QStringLiteral("Read error: Input/output error"));
    QCOMPARE(m_model->listed().at(1).reason, QStringLiteral("Read error: Input/output error"));
    QVERIFY(!m_model->listed().at(1).noGraphs);
    m_model->select(0);
    Finish();
    m_model->select(1);
    QCOMPARE(Open().size(), std::size_t{1});
}

void tst_graph_model::wheelZoom_data() {
    QTest::addColumn<double>("steps");
    QTest::addColumn<double>("at");     // where across the lane, 0 its left edge, 1 its right edge
    QTest::addColumn<double>("frames"); // the range's width after
    QTest::addColumn<double>("begin");  // its first frame, or -1 where the anchor decides

    QTest::newRow("two notches in") << 2.0 << 0.25 << 0.64 * 80000 << -1.0;
    QTest::newRow("half a notch (a fine wheel)") << 0.5 << 0.5 << std::sqrt(0.8) * 80000 << -1.0;
    QTest::newRow("at the left edge the start stays") << 3.0 << 0.0 << 0.512 * 80000 << 0.0;
    QTest::newRow("left of the lane counts as its edge") << 3.0 << -0.1 << 0.512 * 80000 << 0.0;
    QTest::newRow("at the right edge the end stays") << 3.0 << 1.0 << 0.512 * 80000 << 80000 - 0.512 * 80000;
    QTest::newRow("no narrower than 16 frames") << 200.0 << 0.5 << 16.0 << -1.0;
    QTest::newRow("out from the whole file: the whole file") << -3.0 << 0.5 << -1.0 << 0.0;
}

void tst_graph_model::wheelZoom() {
    QFETCH(double, steps);
    QFETCH(double, at);
    QFETCH(double, frames);
    QFETCH(double, begin);

    Shown(Write("sine.wav", SineWav(1, 8000, 10, 440, 0.5)));
    const GraphGeometry whole(*m_model->shownData(), m_model->shownView(), kDefaultPictureSize);
    const QRect lane = whole.Lane(0);
    const int x = lane.left() + static_cast<int>(std::lround(at * (lane.width())));
    const double anchor = whole.FrameAtX(std::clamp(x, lane.left(), lane.right() + 1));
    QSignalSpy changed(m_model.get(), &GraphModel::redrawNeeded);

    m_model->zoomAround(kDefaultPictureSize, x, steps);
    const pelarion::render::GraphView& view = m_model->view();
    if (frames < 0) {
        QCOMPARE(view.EndFrame, std::int64_t{-1});
        QVERIFY(!m_model->zoomed());
        QVERIFY(changed.isEmpty());
        QVERIFY(!m_model->detailPassDue());
        return;
    }
    QVERIFY(m_model->zoomed());
    QVERIFY2(std::abs(static_cast<double>(view.EndFrame - view.BeginFrame) - frames) <= 1,
             qPrintable(QString::number(view.EndFrame - view.BeginFrame)));
    if (begin >= 0) {
        QVERIFY(std::abs(static_cast<double>(view.BeginFrame) - begin) <= 1);
    }
    // The frame under the pointer stays under it.
    m_model->markShown();
    const GraphGeometry zoomed(*m_model->shownData(), m_model->shownView(), kDefaultPictureSize);
    if (frames > 100) {
        QVERIFY(std::abs(zoomed.FrameAtX(std::clamp(x, lane.left(), lane.right() + 1)) - anchor) <= 1);
    }
    QCOMPARE(changed.size(), 1);
    // Computed in full detail once the wheel rests.
    QVERIFY(m_model->detailPassDue());
    QVERIFY(Open().empty());
}

void tst_graph_model::dragAndWholeFile() {
    Shown(Write("sine.wav", SineWav(2, 8000, 10, 440, 0.5)));
    const GraphGeometry whole(*m_model->shownData(), m_model->shownView(), kDefaultPictureSize);
    const QRect lane = whole.Lane(1);
    const int from = lane.left() + lane.width() * 3 / 4;
    const int to = lane.left() + lane.width() / 4;

    // Either direction chooses the same range.
    m_model->chooseRange(kDefaultPictureSize, from, to);
    const pelarion::render::GraphView leftward = m_model->view();
    QVERIFY(std::abs(static_cast<double>(leftward.BeginFrame) - whole.FrameAtX(to)) <= 1);
    QVERIFY(std::abs(static_cast<double>(leftward.EndFrame) - whole.FrameAtX(from)) <= 1);
    m_model->showWholeFile();
    QVERIFY(!m_model->zoomed());
    QVERIFY(!m_model->detailPassDue());
    m_model->chooseRange(kDefaultPictureSize, to, from);
    QCOMPARE(m_model->view().BeginFrame, leftward.BeginFrame);
    QCOMPARE(m_model->view().EndFrame, leftward.EndFrame);

    // A drag wholly outside the lane, on one side, chooses nothing.
    m_model->showWholeFile();
    m_model->chooseRange(kDefaultPictureSize, 0, lane.left() - 1);
    QVERIFY(!m_model->zoomed());

    // Before any data are drawn, neither the wheel nor a drag does anything.
    m_model->select(0);
    m_model->zoomAround(kDefaultPictureSize, from, 2);
    m_model->chooseRange(kDefaultPictureSize, from, to);
    QVERIFY(!m_model->zoomed());
}

void tst_graph_model::rangeIsComputedInDetail() {
    Shown(Write("sine.wav", SineWav(1, 8000, 10, 440, 0.5)));
    const std::shared_ptr<const GraphData> whole = m_model->dataForView();
    m_model->setRange(20000, 40000);
    QVERIFY(m_model->detailPassDue());
    m_model->startDetailPass();
    QVERIFY(!m_model->detailPassDue());
    auto open = Open();
    QCOMPARE(open.size(), std::size_t{1});
    QCOMPARE(open.front()->options.BeginFrame, std::int64_t{20000});
    QCOMPARE(open.front()->options.EndFrame, std::int64_t{40000});
    // Meanwhile the whole file's data are shown stretched.
    QVERIFY(m_model->dataForView() == whole);

    auto partial = Computed(*open.front());
    partial->FramesDone = partial->RangeFrames() / 4;
    open.front()->deliver(partial, false);
    QCOMPARE(m_model->status(), QStringLiteral("Computing the range: 25 %"));

    // Another range before it ends: the pass is stopped, the status cleared, and a new one waits.
    m_model->setRange(30000, 50000);
    QVERIFY(open.front()->cancelled);
    QCOMPARE(m_model->status(), QString());
    QVERIFY(m_model->detailPassDue());
    m_model->startDetailPass();
    Finish();
    const std::shared_ptr<const GraphData> detail = m_model->dataForView();
    QVERIFY(detail != whole);
    QCOMPARE(detail->BeginFrame, std::int64_t{30000});
    QCOMPARE(detail->EndFrame, std::int64_t{50000});
    // With the whole file's markers, which a range's pass does not count.
    QCOMPARE(detail->Levels.size(), whole->Levels.size());
    QVERIFY(!detail->Levels.empty());

    // A range inside the detailed one shows those data; asked again for the same range, no pass.
    m_model->setRange(35000, 45000);
    QVERIFY(m_model->dataForView() == detail);
    m_model->setRange(30000, 50000);
    m_model->startDetailPass();
    QVERIFY(Open().empty());
    // A range beyond it shows the whole file's again until its own come.
    m_model->setRange(10000, 60000);
    QVERIFY(m_model->dataForView() == whole);

    // A failed range pass leaves the stretched whole-file data.
    m_model->startDetailPass();
    auto failed = std::make_shared<GraphData>();
    failed->Status = GraphStatus::ReadFailed;
    Finish(failed);
    QVERIFY(m_model->dataForView() == whole);

    // Zoomed while the whole file is still computed: the range's pass waits for it, then starts at once.
    m_model->setFftSize(1024);
    QVERIFY(m_model->zoomed());
    const std::shared_ptr<Job> wholePass = Open().front();
    wholePass->deliver(Computed(*wholePass), false);
    m_model->startDetailPass();
    QCOMPARE(Open().size(), std::size_t{1});
    End(*wholePass, Computed(*wholePass));
    open = Open();
    QCOMPARE(open.size(), std::size_t{1});
    QCOMPARE(open.front()->options.BeginFrame, std::int64_t{10000});
    QCOMPARE(open.front()->options.FftSize, std::size_t{1024});
}

void tst_graph_model::readout() {
    QCOMPARE(m_model->readout(std::nullopt), QString());
    Shown(Write("sine.wav", SineWav(2, 44100, 2, 1000, 0.5)));
    const GraphData& data = *m_model->shownData();

    // Away from the pictures, or outside every lane: what is shown, and how to change it.
    QCOMPARE(m_model->readout(std::nullopt), QStringLiteral("0.000 s to 2.000 s of 2.000 s") + kHint);
    const GraphModel::Pointer margin{GraphModel::Picture::Levels, kDefaultPictureSize, QPoint(0, 0)};
    QCOMPARE(m_model->readout(margin), QStringLiteral("0.000 s to 2.000 s of 2.000 s") + kHint);

    // The level picture: the channel, the time, the level at the pointer's height and the column's
    // envelope (peaks at 50 %, RMS about 35.36 %).
    const GraphGeometry levels(data, m_model->shownView(), kDefaultPictureSize);
    const QRect lane = levels.Lane(1);
    const int x = lane.center().x();
    const QString level = m_model->readout(GraphModel::Pointer{
        GraphModel::Picture::Levels, kDefaultPictureSize, QPoint(x, lane.top() + lane.height() / 4)});
    QVERIFY2(level.startsWith(QStringLiteral("Channel 2   ")), qPrintable(level));
    QVERIFY2(std::abs(NumberBefore(level, QStringLiteral("s")) - levels.SecondsAtX(x + 0.5)) < 0.001,
             qPrintable(level));
    QVERIFY2(std::abs(NumberBefore(level, QStringLiteral("%")) - 50.0) < 1.0, qPrintable(level));
    QVERIFY2(std::abs(NumberBefore(level, QStringLiteral("dBFS")) + 6.0) < 0.2, qPrintable(level));
    const QString rms = level.mid(level.indexOf(QStringLiteral("RMS ")));
    QVERIFY2(std::abs(NumberBefore(rms, QStringLiteral("%")) - 35.36) < 1.0, qPrintable(level));

    // The spectrogram: bright at the sine's frequency, dark far above it.
    const GraphGeometry spectrum(data, m_model->shownView(), kDefaultPictureSize);
    const auto at = [&](double hz) {
        return GraphModel::Pointer{GraphModel::Picture::Spectrogram, kDefaultPictureSize,
                                   QPoint(x, static_cast<int>(std::floor(spectrum.YOfHz(0, hz))))};
    };
    const QString atSine = m_model->readout(at(1000.0));
    QVERIFY2(atSine.startsWith(QStringLiteral("Channel 1   ")), qPrintable(atSine));
    QVERIFY2(std::abs(NumberBefore(atSine, QStringLiteral("Hz")) - 1000.0) < 100.0, qPrintable(atSine));
    QVERIFY2(NumberBefore(atSine, QStringLiteral("dBFS")) > -20.0, qPrintable(atSine));
    QVERIFY2(NumberBefore(m_model->readout(at(15000.0)), QStringLiteral("dBFS")) < -60.0,
             qPrintable(m_model->readout(at(15000.0))));

    // A range: its times, once drawn.
    m_model->setRange(22050, 44100);
    QCOMPARE(m_model->readout(std::nullopt), QStringLiteral("0.000 s to 2.000 s of 2.000 s") + kHint);
    m_model->markShown();
    QCOMPARE(m_model->readout(std::nullopt), QStringLiteral("0.500 s to 1.000 s of 2.000 s") + kHint);
}

void tst_graph_model::savedPicture() {
    QString reason;
    QVERIFY(!m_model->savePicture(QString::fromStdString(m_folder->Path() / "none.png"), reason));
    QCOMPARE(reason, QStringLiteral("There are no graphs to save."));

    Shown(Write("sine.wav", SineWav(1, 8000, 2, 440, 0.5)));
    QCOMPARE(m_model->pictureFileName(), QStringLiteral("sine.png"));
    // The view asked for (range and axes), at render's default size: levels on top, spectrogram below,
    // the loudness at the bottom.
    m_model->setLevelAxis(pelarion::render::LevelAxis::Dbfs);
    m_model->setRange(4000, 12000);
    const auto loudness = Open(false, true);
    QCOMPARE(loudness.size(), std::size_t{1});
    m_answered.push_back(loudness.front().get());
    loudness.front()->measured(TwoSecondsOfLoudness());
    const QImage picture = m_model->savedPicture();
    const QSize part = kDefaultPictureSize;
    QCOMPARE(picture.size(), QSize(part.width(), 3 * part.height()));
    const GraphData& data = *m_model->dataForView();
    QCOMPARE(picture.copy(QRect(QPoint(0, 0), part)),
             pelarion::render::DrawLevels(data, m_model->view(), part));
    QCOMPARE(picture.copy(QRect(QPoint(0, part.height()), part)),
             pelarion::render::DrawSpectrogram(data, m_model->view(), part));
    QCOMPARE(picture.copy(QRect(QPoint(0, 2 * part.height()), part)),
             pelarion::render::DrawLoudness(data, *TwoSecondsOfLoudness(), m_model->view(), part));
}

void tst_graph_model::loudnessPassesAndTheirReadout() {
    const QString a = Write("a.wav", SineWav(1, 8000, 2, 440, 0.5));
    const QString b = Write("b.wav", SineWav(1, 8000, 2, 440, 0.5));
    m_model->setFiles({a, b});
    // One loudness pass beside the graph pass; until it ends the picture says so.
    auto loudness = Open(false, true);
    QCOMPARE(loudness.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(loudness.front()->path), a);
    QCOMPARE(m_model->loudnessForView()->Reason, std::string("Measuring the loudness..."));
    Finish();
    m_model->markShown();
    const GraphGeometry time(*m_model->shownData(), m_model->shownView(), kDefaultPictureSize);
    const auto over = [&](double seconds) {
        const pelarion::render::LoudnessGeometry geometry(*m_model->shownData(), *m_model->shownLoudness(),
                                                          m_model->shownView(), kDefaultPictureSize);
        return GraphModel::Pointer{GraphModel::Picture::Loudness, kDefaultPictureSize,
                                   QPoint(static_cast<int>(std::floor(time.XOfFrame(seconds * 8000))),
                                          geometry.Lane().center().y())};
    };
    QVERIFY2(m_model->readout(over(0.5)).endsWith(QStringLiteral("Momentary \u2013   Short-term \u2013")),
             qPrintable(m_model->readout(over(0.5))));

    // Its result is drawn at once, and read under the pointer: the time and the nearest step's values.
    QSignalSpy redraws(m_model.get(), &GraphModel::redrawNeeded);
    m_answered.push_back(loudness.front().get());
    loudness.front()->measured(TwoSecondsOfLoudness());
    QCOMPARE(redraws.size(), 1);
    m_model->markShown();
    struct Row {
        double seconds;
        QString values;
    };
    for (const Row& row : {Row{0.2, QStringLiteral("Momentary -15.0 LUFS   Short-term \u2013")},
                           Row{0.5, QStringLiteral("Momentary -15.0 LUFS   Short-term -20.0 LUFS")},
                           Row{1.5, QStringLiteral("Momentary -25.0 LUFS   Short-term -30.0 LUFS")}}) {
        const QString text = m_model->readout(over(row.seconds));
        QVERIFY2(text.startsWith(QStringLiteral("Loudness   ")), qPrintable(text));
        QVERIFY2(std::abs(NumberBefore(text, QStringLiteral("s")) - row.seconds) < 0.01, qPrintable(text));
        QVERIFY2(text.endsWith(row.values), qPrintable(text));
    }

    // The FFT size leaves the loudness alone; another file stops its pass, and what it still delivers is
    // dropped; back to the first, its loudness is kept and needs no pass.
    m_model->setFftSize(512);
    QVERIFY(Open(false, true).empty());
    m_model->select(1);
    loudness = Open(false, true);
    QCOMPARE(loudness.size(), std::size_t{1});
    m_model->select(0);
    QVERIFY(loudness.front()->cancelled);
    QVERIFY(Open(false, true).empty());
    QCOMPARE(m_model->loudnessForView()->IntegratedLufs, -24.0);
    loudness.front()->measured(std::make_shared<pelarion::LoudnessData>());
    QCOMPARE(m_model->loudnessForView()->IntegratedLufs, -24.0);

    // A file without loudness: the picture gives the reason, and the file is measured again next time.
    m_model->select(1);
    loudness = Open(false, true);
    auto failed = std::make_shared<pelarion::LoudnessData>();
    failed->Status = GraphStatus::ReadFailed;
    failed->Reason = "The loudness could not be measured";
    m_answered.push_back(loudness.front().get());
    loudness.front()->measured(failed);
    QCOMPARE(m_model->loudnessForView()->Reason, failed->Reason);
    m_model->select(0);
    m_model->select(1);
    QCOMPARE(Open(false, true).size(), std::size_t{1});
}

void tst_graph_model::keyboardZoomAndPan_data() {
    QTest::addColumn<QList<int>>("keys"); // +1 zoom in, -1 zoom out, 2 later, -2 earlier, 0 whole file
    QTest::addColumn<double>("begin");    // the range after, or -1 for the whole file
    QTest::addColumn<double>("end");

    QTest::newRow("in around the middle") << QList<int>{1} << 8000.0 << 72000.0;
    QTest::newRow("in twice") << QList<int>{1, 1} << 14400.0 << 65600.0;
    QTest::newRow("in and out again") << QList<int>{1, -1} << -1.0 << -1.0;
    QTest::newRow("out of the whole file") << QList<int>{-1} << -1.0 << -1.0;
    QTest::newRow("later by a fifth") << QList<int>{1, 1, 2} << 24640.0 << 75840.0;
    QTest::newRow("later stops at the end") << QList<int>{1, 2, 2, 2} << 16000.0 << 80000.0;
    QTest::newRow("earlier stops at the start") << QList<int>{1, -2, -2} << 0.0 << 64000.0;
    QTest::newRow("panning the whole file does nothing") << QList<int>{2} << -1.0 << -1.0;
    QTest::newRow("home") << QList<int>{1, 1, 2, 0} << -1.0 << -1.0;
}

void tst_graph_model::keyboardZoomAndPan() {
    QFETCH(QList<int>, keys);
    QFETCH(double, begin);
    QFETCH(double, end);

    Shown(Write("sine.wav", SineWav(1, 8000, 10, 440, 0.5)));
    for (const int key : keys) {
        if (key == 0) {
            m_model->showWholeFile();
        } else if (std::abs(key) == 1) {
            m_model->zoomAroundMiddle(key);
        } else {
            m_model->pan(key / 2);
        }
    }
    const pelarion::render::GraphView& view = m_model->view();
    if (begin < 0) {
        QCOMPARE(view.EndFrame, std::int64_t{-1});
        return;
    }
    QVERIFY2(std::abs(static_cast<double>(view.BeginFrame) - begin) <= 1,
             qPrintable(QString::number(view.BeginFrame)));
    QVERIFY2(std::abs(static_cast<double>(view.EndFrame) - end) <= 1,
             qPrintable(QString::number(view.EndFrame)));
}

PELARION_UI_TEST_MAIN(tst_graph_model)

#include "tst_graph_model.moc"
