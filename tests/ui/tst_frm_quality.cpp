// The Quality window: opened from the View menu for the files of the last run, measured on worker threads
// and following the next run, its controls by name, the profile chooser, copy and save as TSV, cancel and
// closing while it measures, and a double-click that opens the graphs of a file.
#include "coded_wav.h"
#include "fake_quality_jobs.h"
#include "file_dialog_answer.h"
#include "frm_graphs.h"
#include "frm_main.h"
#include "frm_quality.h"
#include "message_box_closer.h"
#include "qc/quality_profile.h"
#include "quality_model.h"
#include "report/analysis_state.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using pelarion::test::FakeQualityJobs;
using pelarion::test::MessageBoxCloser;
using pelarion::test::QualityRequest;
using pelarion::test::WavBuilder;
using pelarion::ui::frmGraphs;
using pelarion::ui::frmMain;
using pelarion::ui::frmQuality;
using pelarion::ui::QualityTableModel;

namespace {

// Long enough for a run under the sanitizers on a busy machine.
constexpr int kWaitMs = 30000;

std::vector<std::uint8_t> SineWav(int channels, int rate, double seconds) {
    WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = rate;
    b.Samples16(pelarion::test::Sine(rate, static_cast<int>(seconds * rate), 440,
                                     std::vector<double>(static_cast<std::size_t>(channels), 0.5)));
    return b.Bytes();
}

template <typename T> T* Child(QWidget* window, const char* name) {
    return window->findChild<T*>(QLatin1String(name));
}

} // namespace

class tst_frm_quality : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void menuOpensOneModelessWindow();
    void measuresTheLastRunAndFollowsTheNext();
    void profileChooser();
    void copyPutsTheSortedTableOnTheClipboard();
    void saveAsksForTheFile();
    void saveFailureSaysWhy();
    void cancelAndCloseStopTheRun();
    void cancelStopsTheWorkers();
    void doubleClickOpensTheGraphsOfThatFile();

private:
    QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        return QString::fromStdString(m_folder->Write(name, bytes));
    }
    frmQuality* Open();
    // Opened on a run of these files, all of them measured.
    frmQuality* Measured(const QStringList& paths);

    std::unique_ptr<pelarion::test::TempDir> m_folder;
    std::unique_ptr<pelarion::AnalysisState> m_state;
    frmMain* m_window = nullptr;
};

void tst_frm_quality::init() {
    m_folder = std::make_unique<pelarion::test::TempDir>();
    m_state = std::make_unique<pelarion::AnalysisState>();
    m_window = new frmMain(*m_state);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_frm_quality::cleanup() {
    // The Quality window goes with the main window, and waits for its workers as it goes.
    delete m_window;
    m_window = nullptr;
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    m_state.reset();
    m_folder.reset();
}

frmQuality* tst_frm_quality::Open() {
    m_window->findChild<QAction*>(QStringLiteral("mnuQuality"))->trigger();
    auto* quality = m_window->findChild<frmQuality*>();
    [&] {
        QVERIFY(quality != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(quality));
    }();
    return quality;
}

frmQuality* tst_frm_quality::Measured(const QStringList& paths) {
    m_window->analyzeFiles(paths);
    frmQuality* quality = Open();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!quality->model().running(), kWaitMs); }();
    return quality;
}

void tst_frm_quality::menuOpensOneModelessWindow() {
    auto* view = m_window->findChild<QMenu*>(QStringLiteral("mnuView"));
    QCOMPARE(view->actions().value(1)->objectName(), QStringLiteral("mnuQuality"));
    QCOMPARE(view->actions().value(1)->text(), QStringLiteral("&Quality..."));

    const QPointer<frmQuality> quality = Open();
    QCOMPARE(quality->objectName(), QStringLiteral("frmQuality"));
    QVERIFY(quality->isWindow());
    QVERIFY(!quality->isModal());
    QCOMPARE(quality->windowTitle(), QStringLiteral("Pelarion - Quality"));
    QCOMPARE(quality->parentWidget(), m_window);
    for (const char* name : {"cboProfile", "cmdCopy", "cmdSave", "cmdCancel"}) {
        QVERIFY2(quality->findChild<QWidget*>(QLatin1String(name)) != nullptr, name);
    }
    QVERIFY(Child<QProgressBar>(quality, "prgQuality") != nullptr);
    // No run yet: nothing listed, nothing measuring, and the window says where the files come from.
    QCOMPARE(Child<QTableView>(quality, "tblQuality")->model()->rowCount(), 0);
    QVERIFY(!Child<QPushButton>(quality, "cmdCancel")->isEnabled());
    QVERIFY(Child<QLabel>(quality, "lblStatus")->text().startsWith(QStringLiteral("No files")));

    // Asked again, the open window only comes to the front.
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    m_window->findChild<QAction*>(QStringLiteral("mnuQuality"))->trigger();
    QTRY_VERIFY(quality->isActiveWindow());
    QCOMPARE(m_window->findChildren<frmQuality*>().size(), 1);

    // Closed, it goes; the next time a new one opens.
    quality->close();
    QTRY_VERIFY(quality.isNull());
    QVERIFY(Open() != nullptr);
}

void tst_frm_quality::measuresTheLastRunAndFollowsTheNext() {
    const QStringList run = {Write("b.wav", SineWav(1, 8000, 0.5)), Write("a.wav", SineWav(2, 8000, 0.5))};
    frmQuality* quality = Measured(run);
    QCOMPARE(quality->files(), run);
    auto* table = Child<QTableView>(quality, "tblQuality");
    QCOMPARE(table->model()->rowCount(), 2);
    // The run's order until a column is clicked.
    QCOMPARE(table->model()->index(0, QualityTableModel::File).data().toString(), QStringLiteral("b.wav"));
    QCOMPARE(table->model()->index(1, QualityTableModel::File).data().toString(), QStringLiteral("a.wav"));
    // Every file ended: the figures or dashes, never an empty cell.
    QVERIFY(!table->model()->index(1, QualityTableModel::Lufs).data().toString().isEmpty());
    auto* progress = Child<QProgressBar>(quality, "prgQuality");
    QCOMPARE(progress->maximum(), 2);
    QCOMPARE(progress->value(), 2);
    QCOMPARE(Child<QLabel>(quality, "lblStatus")->text(), QStringLiteral("2 files measured"));
    QVERIFY(!Child<QPushButton>(quality, "cmdCancel")->isEnabled());

    // A new run while the window is open: its files are listed and measured.
    const QStringList next = {Write("c.wav", SineWav(1, 8000, 0.5))};
    m_window->analyzeFiles(next);
    QCOMPARE(quality->files(), next);
    QTRY_VERIFY_WITH_TIMEOUT(!quality->model().running(), kWaitMs);
    QCOMPARE(Child<QLabel>(quality, "lblStatus")->text(), QStringLiteral("1 file measured"));
}

void tst_frm_quality::profileChooser() {
    frmQuality* quality = Open();
    auto* profiles = Child<QComboBox>(quality, "cboProfile");
    const auto known = pelarion::QualityProfiles();
    if (known.empty()) {
        // Nothing to choose: the chooser says so and no file gets a verdict.
        QCOMPARE(profiles->count(), 1);
        QVERIFY(!profiles->isEnabled());
        QVERIFY(!quality->model().profile().has_value());
        return;
    }
    QCOMPARE(profiles->count(), static_cast<int>(known.size()));
    for (std::size_t index = 0; index < known.size(); ++index) {
        QCOMPARE(profiles->itemText(static_cast<int>(index)), QString::fromStdString(known[index].Name));
    }
    QCOMPARE(quality->model().profile()->Name, known.front().Name);
    profiles->setCurrentIndex(profiles->count() - 1);
    QCOMPARE(quality->model().profile()->Name, known.back().Name);
}

void tst_frm_quality::copyPutsTheSortedTableOnTheClipboard() {
    frmQuality* quality =
        Measured({Write("take2.wav", SineWav(1, 8000, 0.5)), Write("take10.wav", SineWav(1, 8000, 0.5)),
                  Write("take1.wav", SineWav(1, 8000, 0.5))});
    // The header sorts by the file name, descending at the second click.
    auto* table = Child<QTableView>(quality, "tblQuality");
    const int nameAt = table->horizontalHeader()->sectionViewportPosition(QualityTableModel::File) + 5;
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(nameAt, 5));
    QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(nameAt, 5));
    QCOMPARE(table->horizontalHeader()->sortIndicatorOrder(), Qt::DescendingOrder);

    QApplication::clipboard()->clear();
    Child<QPushButton>(quality, "cmdCopy")->click();
    const QString copied = QApplication::clipboard()->text();
    QCOMPARE(copied, quality->tsvText());
    const QStringList lines = copied.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 5); // the titles, three files, and the end of the last line
    QVERIFY(lines.at(0).startsWith(QStringLiteral("File\tLoudness (LUFS)\t")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("take10.wav\t")));
    QVERIFY(lines.at(2).startsWith(QStringLiteral("take2.wav\t")));
    QVERIFY(lines.at(3).startsWith(QStringLiteral("take1.wav\t")));
    QVERIFY(lines.at(4).isEmpty());
}

void tst_frm_quality::saveAsksForTheFile() {
    frmQuality* quality = Measured({Write("sine.wav", SineWav(1, 8000, 0.5))});
    QTemporaryDir folder;
    // A name without an extension gets ".tsv".
    const QString typed = folder.filePath(QStringLiteral("chosen"));
    const pelarion::test::FileDialogAnswer answer(typed);
    Child<QPushButton>(quality, "cmdSave")->click();
    QCOMPARE(answer.Offered(), QStringLiteral("quality.tsv"));
    QFile saved(typed + QStringLiteral(".tsv"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), quality->tsvText());
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("chosen.tsv")});
}

void tst_frm_quality::saveFailureSaysWhy() {
    frmQuality* quality = Measured({Write("sine.wav", SineWav(1, 8000, 0.5))});
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("no/such/folder/quality.tsv"));
    MessageBoxCloser closer;
    QVERIFY(!quality->saveTsv(path));
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes().first().Icon, QMessageBox::Warning);
    QVERIFY2(closer.Boxes().first().Text.startsWith(QStringLiteral("The table could not be saved to ") +
                                                    QDir::toNativeSeparators(path)),
             qPrintable(closer.Boxes().first().Text));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void tst_frm_quality::cancelAndCloseStopTheRun() {
    std::vector<std::shared_ptr<QualityRequest>> log;
    QPointer<frmQuality> quality = new frmQuality(nullptr, std::make_unique<FakeQualityJobs>(log));
    quality->show();
    QVERIFY(QTest::qWaitForWindowExposed(quality));
    quality->setFiles(
        {QStringLiteral("/music/a.wav"), QStringLiteral("/music/b.wav"), QStringLiteral("/music/c.wav")});
    auto* cancel = Child<QPushButton>(quality, "cmdCancel");
    auto* progress = Child<QProgressBar>(quality, "prgQuality");
    QVERIFY(cancel->isEnabled());
    QCOMPARE(progress->maximum(), 3);
    QCOMPARE(progress->value(), 0);
    auto figures = std::make_shared<pelarion::FileFigures>();
    log.back()->deliver(1, figures, false);
    QCOMPARE(progress->value(), 1);

    cancel->click();
    QVERIFY(log.back()->cancelled);
    QCOMPARE(Child<QLabel>(quality, "lblStatus")->text(), QStringLiteral("Cancelling..."));
    log.back()->deliver(0, nullptr, true);
    QVERIFY(!cancel->isEnabled());
    QCOMPARE(progress->value(), 1);
    QCOMPARE(Child<QLabel>(quality, "lblStatus")->text(), QStringLiteral("Cancelled: 1 of 3 files measured"));
    QCOMPARE(quality->model().data(quality->model().index(0, QualityTableModel::Verdict)).toString(),
             QStringLiteral("cancelled"));

    // Closing while it measures stops the run; the window goes.
    quality->setFiles({QStringLiteral("/music/d.wav")});
    QVERIFY(!log.back()->cancelled);
    quality->close();
    QVERIFY(log.back()->cancelled);
    QTRY_VERIFY(quality.isNull());
    QVERIFY(log.back()->released);
}

void tst_frm_quality::cancelStopsTheWorkers() {
    // More files than the machine has cores, so that some wait for a thread when Cancel comes.
    QStringList run;
    for (int file = 0; file < 12; ++file) {
        run.append(Write(qPrintable(QStringLiteral("take%1.wav").arg(file)), SineWav(2, 44100, 2)));
    }
    m_window->analyzeFiles(run);
    // Cancel at once, before the window is on the screen and any delivery has come in.
    m_window->findChild<QAction*>(QStringLiteral("mnuQuality"))->trigger();
    auto* quality = m_window->findChild<frmQuality*>();
    QVERIFY(quality != nullptr);
    Child<QPushButton>(quality, "cmdCancel")->click();
    // However far the threads got, the run ends, and every file is either measured or says it was not.
    QTRY_VERIFY_WITH_TIMEOUT(!quality->model().running(), kWaitMs);
    const QualityTableModel& model = quality->model();
    int cancelled = 0;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QString verdict = model.index(row, QualityTableModel::Verdict).data().toString();
        const QString lufs = model.index(row, QualityTableModel::Lufs).data().toString();
        QVERIFY(!lufs.isEmpty());
        cancelled += verdict == QStringLiteral("cancelled") ? 1 : 0;
    }
    QCOMPARE(cancelled, model.rowCount() - model.finishedCount());
    QCOMPARE(Child<QLabel>(quality, "lblStatus")->text().startsWith(QStringLiteral("Cancelled: ")),
             cancelled > 0);
    QVERIFY(!Child<QPushButton>(quality, "cmdCancel")->isEnabled());
}

void tst_frm_quality::doubleClickOpensTheGraphsOfThatFile() {
    const QStringList run = {Write("first.wav", SineWav(1, 8000, 0.5)),
                             Write("second.wav", SineWav(1, 8000, 0.5))};
    frmQuality* quality = Measured(run);
    auto* table = Child<QTableView>(quality, "tblQuality");
    const QRect second = table->visualRect(table->model()->index(1, QualityTableModel::Lufs));
    // As the system delivers it: press, release, double-click press, release.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, second.center());
    auto* graphs = m_window->findChild<frmGraphs*>();
    QVERIFY(graphs != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(graphs));
    QCOMPARE(graphs->files(), run);
    QCOMPARE(Child<QListWidget>(graphs, "lstFiles")->currentRow(), 1);
    QTRY_VERIFY(graphs->isActiveWindow());
}

PELARION_UI_TEST_MAIN(tst_frm_quality)

#include "tst_frm_quality.moc"
