// The graphs window: opened from the View menu for the files of the last run, graphs that fill in from a
// worker thread, failed files with their reason, the axis toggles and the FFT size, zoom by wheel and
// drag, the keys, the readout under the pointer, the saved picture, pictures drawn at the screen's pixel
// ratio, and closing while a pass runs.
#include "coded_wav.h"
#include "file_dialog_answer.h"
#include "frm_graphs.h"
#include "frm_main.h"
#include "graph_geometry.h"
#include "graph_model.h"
#include "graph_picture.h"
#include "graph_pictures.h"
#include "message_box_closer.h"
#include "report/analysis_state.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

using pelarion::GraphData;
using pelarion::GraphStatus;
using pelarion::render::GraphGeometry;
using pelarion::test::MessageBoxCloser;
using pelarion::test::WavBuilder;
using pelarion::ui::frmGraphs;
using pelarion::ui::frmMain;
using pelarion::ui::GraphPicture;

namespace {

// Long enough for a pass under the sanitizers on a busy machine.
constexpr int kWaitMs = 30000;

// A 16-bit WAV file of a sine in every channel, at amplitude (a fraction of full scale).
std::vector<std::uint8_t> SineWav(int channels, int rate, double seconds, double hz, double amplitude) {
    WavBuilder b;
    b.Channels = static_cast<std::int16_t>(channels);
    b.SampleRate = rate;
    b.Samples16(pelarion::test::Sine(rate, static_cast<int>(seconds * rate), hz,
                                     std::vector<double>(static_cast<std::size_t>(channels), amplitude)));
    return b.Bytes();
}

void Wheel(QWidget* widget, QPoint at, int notches) {
    QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

void Hover(QWidget* widget, QPoint at) {
    QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// The number before unit in text ("1002 Hz", "-6.1 dBFS"), NaN where there is none.
double NumberBefore(const QString& text, const QString& unit) {
    const QRegularExpression pattern(QStringLiteral("(-?[0-9]+(?:[.,][0-9]+)?) ") +
                                     QRegularExpression::escape(unit));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).replace(QLatin1Char(','), QLatin1Char('.')).toDouble()
                            : std::nan("");
}

} // namespace

class tst_frm_graphs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void ctrlGOpensOneModelessWindow();
    void listsTheFilesOfTheLastRun();
    void selectingAFileFillsItsGraphs();
    void failedFileShowsItsReason_data();
    void failedFileShowsItsReason();
    void togglesChangeTheView_data();
    void togglesChangeTheView();
    void fftSizeRecomputesTheSpectrogram();
    void wheelZoomsAroundThePointer();
    void dragChoosesARangeAndDoubleClickShowsAll();
    void keysZoomPanAndClose();
    void pixelSizeFollowsTheRatio_data();
    void pixelSizeFollowsTheRatio();
    void readoutUnderThePointer();
    void saveWritesThePicturesInOne();
    void saveAsksForTheFile();
    void saveFailureSaysWhy();
    void closingWhileComputing();

private:
    QPlainTextEdit* txtOut() const { return m_window->findChild<QPlainTextEdit*>(QStringLiteral("txtOut")); }
    // The path of a file written into the test's folder.
    QString Write(const char* name, const std::vector<std::uint8_t>& bytes) const {
        return QString::fromStdString(m_folder->Write(name, bytes));
    }
    frmGraphs* Open();
    template <typename T> static T* Child(frmGraphs* graphs, const char* name) {
        return graphs->findChild<T*>(QLatin1String(name));
    }
    static bool HasGraphs(const frmGraphs* graphs) {
        const GraphData* data = graphs->shownData();
        return graphs->wholeFileDone() && data != nullptr && data->Status == GraphStatus::Done &&
               !data->PerChannel.empty();
    }
    // The geometry of a picture as last drawn.
    static GraphGeometry Geometry(frmGraphs* graphs, const char* picture) {
        return {*graphs->shownData(), graphs->shownView(),
                Child<GraphPicture>(graphs, picture)->picture().size()};
    }

    std::unique_ptr<pelarion::test::TempDir> m_folder;
    std::unique_ptr<pelarion::AnalysisState> m_state;
    frmMain* m_window = nullptr;
};

void tst_frm_graphs::init() {
    m_folder = std::make_unique<pelarion::test::TempDir>();
    m_state = std::make_unique<pelarion::AnalysisState>();
    m_window = new frmMain(*m_state);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    txtOut()->setFocus();
}

void tst_frm_graphs::cleanup() {
    // The graphs window goes with the main window, and waits for its workers as it goes.
    delete m_window;
    m_window = nullptr;
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    m_state.reset();
    m_folder.reset();
}

frmGraphs* tst_frm_graphs::Open() {
    // The shortcut acts while the main window is the active window.
    m_window->activateWindow();
    [&] { QTRY_VERIFY(m_window->isActiveWindow()); }();
    QTest::keyClick(txtOut(), Qt::Key_G, Qt::ControlModifier);
    auto* graphs = m_window->findChild<frmGraphs*>();
    [&] {
        QVERIFY(graphs != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(graphs));
    }();
    return graphs;
}

void tst_frm_graphs::ctrlGOpensOneModelessWindow() {
    const QList<QAction*> titles = m_window->menuBar()->actions();
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles.at(1)->text(), QStringLiteral("&View"));
    QCOMPARE(titles.at(1)->menu<QMenu*>()->actions().size(), 2);
    QCOMPARE(titles.at(1)->menu<QMenu*>()->actions().first()->text(), QStringLiteral("&Graphs..."));

    const QPointer<frmGraphs> graphs = Open();
    QVERIFY(graphs->isWindow());
    QVERIFY(!graphs->isModal());
    QTRY_VERIFY(graphs->isActiveWindow());
    QCOMPARE(graphs->windowTitle(), QStringLiteral("Pelarion - Graphs"));
    // No run yet: nothing listed, and the window says where the files come from.
    QCOMPARE(Child<QListWidget>(graphs, "lstFiles")->count(), 0);
    QVERIFY(Child<QLabel>(graphs, "lblMessage")->isVisible());
    QVERIFY(Child<QLabel>(graphs, "lblMessage")->text().contains(QStringLiteral("No files")));

    // The main window stays usable; asked again, the open window only comes to the front.
    m_window->activateWindow();
    QTRY_VERIFY(m_window->isActiveWindow());
    QTest::keyClick(txtOut(), Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY(graphs->isActiveWindow());
    QCOMPARE(m_window->findChildren<frmGraphs*>().size(), 1);

    // Closed, it goes; the next Ctrl+G opens a new one.
    graphs->close();
    QTRY_VERIFY(graphs.isNull());
    QVERIFY(Open() != nullptr);
}

void tst_frm_graphs::listsTheFilesOfTheLastRun() {
    const QStringList run = {Write("b.wav", SineWav(1, 8000, 0.5, 440, 0.5)),
                             Write("a.wav", SineWav(2, 8000, 0.5, 440, 0.5)),
                             Write("c.wav", SineWav(1, 8000, 0.5, 440, 0.5))};
    m_window->analyzeFiles(run);
    // Cancel in the file dialog sets LastFileIndex to 0 without a run; the list is still the run's.
    m_state->LastFileIndex = 0;
    frmGraphs* graphs = Open();
    auto* list = Child<QListWidget>(graphs, "lstFiles");
    QCOMPARE(graphs->files(), run);
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(0)->text(), QStringLiteral("b.wav"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("a.wav"));
    QCOMPARE(list->item(0)->toolTip(), QDir::toNativeSeparators(run.at(0)));
    QCOMPARE(list->currentRow(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);

    // A new run while the window is open: its files are listed, the selection stays on a file still there.
    list->setCurrentRow(1);
    const QStringList next = {Write("d.wav", SineWav(1, 8000, 0.5, 440, 0.5)), run.at(1)};
    m_window->analyzeFiles(next);
    QCOMPARE(graphs->files(), next);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentRow(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QCOMPARE(graphs->shownData()->Channels, std::size_t{2});
}

void tst_frm_graphs::selectingAFileFillsItsGraphs() {
    m_window->analyzeFiles({Write("mono.wav", SineWav(1, 44100, 1, 1000, 0.5)),
                            Write("stereo.wav", SineWav(2, 22050, 2, 500, 0.25))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QCOMPARE(graphs->shownData()->Channels, std::size_t{1});
    QCOMPARE(graphs->windowTitle(), QStringLiteral("Pelarion - Graphs - mono.wav"));

    Child<QListWidget>(graphs, "lstFiles")->setCurrentRow(1);
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs) && graphs->shownData()->Channels == 2, kWaitMs);
    const GraphData& data = *graphs->shownData();
    QCOMPARE(data.SampleRate, 22050);
    QCOMPARE(data.FileFrames, std::int64_t{44100});
    // The report's extremes, for the markers.
    QCOMPARE(data.Levels.size(), std::size_t{2});
    QVERIFY(Child<QPushButton>(graphs, "cmdSave")->isEnabled());

    // The pictures are drawn at the size of their widgets in device pixels, as the renderer draws the data.
    QTRY_VERIFY_WITH_TIMEOUT(graphs->model().shownLoudness() != nullptr &&
                                 graphs->model().shownLoudness()->Reason != "Measuring the loudness...",
                             kWaitMs);
    for (const char* name : {"picLevels", "picSpectrogram", "picLoudness"}) {
        auto* picture = Child<GraphPicture>(graphs, name);
        QVERIFY(picture->isVisible());
        QCOMPARE(picture->picture().size(),
                 GraphPicture::pixelSizeFor(picture->size(), graphs->devicePixelRatioF()));
        QCOMPARE(picture->picture().devicePixelRatio(), graphs->devicePixelRatioF());
    }
    auto* loudness = Child<GraphPicture>(graphs, "picLoudness");
    QCOMPARE(loudness->picture(), pelarion::render::DrawLoudness(data, *graphs->model().shownLoudness(),
                                                                 graphs->shownView(), loudness->size()));
    QCOMPARE(Geometry(graphs, "picLoudness").Lane(0).left(), Geometry(graphs, "picLevels").Lane(0).left());
    QCOMPARE(Geometry(graphs, "picLoudness").Lane(0).width(), Geometry(graphs, "picLevels").Lane(0).width());
    auto* levels = Child<GraphPicture>(graphs, "picLevels");
    QCOMPARE(levels->picture(), pelarion::render::DrawLevels(data, graphs->shownView(), levels->size()));
    auto* spectrogram = Child<GraphPicture>(graphs, "picSpectrogram");
    QCOMPARE(spectrogram->picture(),
             pelarion::render::DrawSpectrogram(data, graphs->shownView(), spectrogram->size()));
    // Both time axes line up.
    QCOMPARE(Geometry(graphs, "picLevels").Lane(1).left(), Geometry(graphs, "picSpectrogram").Lane(1).left());
    QCOMPARE(Geometry(graphs, "picLevels").Lane(1).width(),
             Geometry(graphs, "picSpectrogram").Lane(1).width());

    // A resize draws them again at the new size.
    graphs->resize(graphs->size() + QSize(80, 60));
    QTRY_COMPARE(levels->picture().size(), levels->size());
    QTRY_COMPARE(spectrogram->picture().size(), spectrogram->size());
}

void tst_frm_graphs::failedFileShowsItsReason_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason"); // how the reason starts

    QTest::newRow("gone since the run") << "gone"
                                        << "Cannot open the file: ";
    QTest::newRow("coding nothing decodes") << "undecodable"
                                            << "The samples cannot be decoded: ";
    QTest::newRow("no data chunk") << "no data"
                                   << "No samples";
}

void tst_frm_graphs::failedFileShowsItsReason() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    WavBuilder odd;
    odd.Samples16({1, 2, 3, 4});
    if (kind == QStringLiteral("undecodable")) {
        odd.FormatTag = 0x1234;
    } else if (kind == QStringLiteral("no data")) {
        odd.HasDataChunk = false;
    }
    const QString good = Write("good.wav", SineWav(1, 8000, 0.5, 440, 0.5));
    const QString failed = Write("odd.wav", odd.Bytes());
    m_window->analyzeFiles({good, failed});
    if (kind == QStringLiteral("gone")) {
        QVERIFY(QFile::remove(failed));
    }
    frmGraphs* graphs = Open();
    auto* list = Child<QListWidget>(graphs, "lstFiles");
    // The list tells the failed file apart before it is chosen, on a second line.
    QTRY_VERIFY_WITH_TIMEOUT(list->item(1)->text().startsWith(QStringLiteral("odd.wav\n") + reason), kWaitMs);
    QCOMPARE(list->item(0)->text(), QStringLiteral("good.wav"));

    list->setCurrentRow(1);
    auto* message = Child<QLabel>(graphs, "lblMessage");
    QVERIFY(message->isVisible());
    QVERIFY2(message->text().contains(reason), qPrintable(message->text()));
    QVERIFY(!Child<GraphPicture>(graphs, "picLevels")->isVisible());
    QVERIFY(!Child<GraphPicture>(graphs, "picSpectrogram")->isVisible());
    QVERIFY(!Child<QPushButton>(graphs, "cmdSave")->isEnabled());
    QVERIFY(graphs->shownData() == nullptr);

    // The good file still has its graphs.
    list->setCurrentRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QVERIFY(Child<GraphPicture>(graphs, "picLevels")->isVisible());
    QVERIFY(!message->isVisible());
}

void tst_frm_graphs::togglesChangeTheView_data() {
    QTest::addColumn<QString>("toggle");
    QTest::addColumn<QString>("picture"); // the picture it changes
    QTest::addColumn<bool>("dbfs");
    QTest::addColumn<bool>("logarithmic");

    QTest::newRow("levels in dBFS") << "chkDbfs"
                                    << "picLevels" << true << false;
    QTest::newRow("logarithmic frequencies") << "chkLogFrequencies"
                                             << "picSpectrogram" << false << true;
}

void tst_frm_graphs::togglesChangeTheView() {
    QFETCH(QString, toggle);
    QFETCH(QString, picture);
    QFETCH(bool, dbfs);
    QFETCH(bool, logarithmic);

    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 44100, 1, 1000, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    auto* shown = graphs->findChild<GraphPicture*>(picture);
    // The status line empties as the pass ends, which may lay the window out anew: the picture compared
    // with is the one drawn at the size that follows.
    QApplication::sendPostedEvents();
    QTRY_COMPARE(shown->picture().size(), shown->size());
    const QImage before = shown->picture();
    QCOMPARE(graphs->shownView().Levels, pelarion::render::LevelAxis::Percent);
    QCOMPARE(graphs->shownView().Frequencies, pelarion::render::FrequencyAxis::Linear);

    auto* box = graphs->findChild<QCheckBox*>(toggle);
    box->click();
    const auto levelAxis = dbfs ? pelarion::render::LevelAxis::Dbfs : pelarion::render::LevelAxis::Percent;
    const auto frequencyAxis =
        logarithmic ? pelarion::render::FrequencyAxis::Logarithmic : pelarion::render::FrequencyAxis::Linear;
    QTRY_VERIFY(graphs->shownView().Levels == levelAxis && graphs->shownView().Frequencies == frequencyAxis);
    QVERIFY(shown->picture() != before);
    // The axis in the geometry: a level a quarter of the way down is 50 % in per cent, -30 dBFS in dBFS
    // (with the -60 dBFS floor in the middle); 1 kHz sits higher on a logarithmic axis.
    const GraphGeometry geometry = Geometry(graphs, "picLevels");
    const QRect lane = geometry.Lane(0);
    const double quarter = geometry.LevelAtY(0, lane.top() + lane.height() / 4.0);
    QVERIFY(std::abs(quarter - (dbfs ? std::pow(10.0, -30.0 / 20.0) : 0.5)) < 1e-9);
    const GraphGeometry frequencies = Geometry(graphs, "picSpectrogram");
    const double share =
        (frequencies.Lane(0).bottom() + 1 - frequencies.YOfHz(0, 1000.0)) / frequencies.Lane(0).height();
    QVERIFY(logarithmic ? share > 0.4 : share < 0.1);

    // And back: the picture drawn before, unless the window was laid out anew meanwhile (a status line that
    // changed its length on a busy machine), when it is drawn again at the new size.
    box->click();
    QTRY_VERIFY(graphs->shownView().Levels == pelarion::render::LevelAxis::Percent &&
                graphs->shownView().Frequencies == pelarion::render::FrequencyAxis::Linear);
    QTRY_COMPARE(shown->picture().size(), shown->size());
    if (shown->size() == before.size()) {
        QTRY_COMPARE(shown->picture(), before);
    }
}

void tst_frm_graphs::fftSizeRecomputesTheSpectrogram() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 44100, 1, 1000, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    auto* fft = Child<QComboBox>(graphs, "cboFftSize");
    QCOMPARE(fft->currentText(), QStringLiteral("2048"));
    QCOMPARE(graphs->shownData()->FftSize, std::size_t{2048});

    fft->setCurrentIndex(fft->findText(QStringLiteral("8192")));
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs) && graphs->shownData()->FftSize == 8192, kWaitMs);
    QCOMPARE(graphs->shownData()->Bins, std::size_t{4097});
    // Back to the first size: the data computed before are taken again, complete at once.
    fft->setCurrentIndex(fft->findText(QStringLiteral("2048")));
    QVERIFY(graphs->wholeFileDone());
    QTRY_COMPARE(graphs->shownData()->FftSize, std::size_t{2048});
}

void tst_frm_graphs::wheelZoomsAroundThePointer() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 8000, 10, 440, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    auto* levels = Child<GraphPicture>(graphs, "picLevels");
    QVERIFY(!Child<QPushButton>(graphs, "cmdWhole")->isEnabled());
    // The pass ends and the status line empties, which may lay the window out anew: the geometry measured
    // is the one that follows.
    QTRY_VERIFY_WITH_TIMEOUT(graphs->wholeFileDone(), kWaitMs);
    QApplication::sendPostedEvents();
    QTRY_COMPARE(levels->picture().size(), levels->size());

    // Two notches in at a quarter of the lane: the range shrinks to 0.8 * 0.8 of the file, and the frame
    // under the pointer stays under it.
    const GraphGeometry whole = Geometry(graphs, "picLevels");
    const QPoint at(whole.Lane(0).left() + whole.Lane(0).width() / 4, whole.Lane(0).center().y());
    const double anchor = whole.FrameAtX(at.x());
    Wheel(levels, at, 2);
    QTRY_VERIFY(graphs->shownView().EndFrame >= 0);
    const pelarion::render::GraphView view = graphs->shownView();
    QVERIFY(std::abs(static_cast<double>(view.EndFrame - view.BeginFrame) - 0.64 * 80000) <= 1);
    // Measured on the lane the wheel turned over: the recompute that follows may lay the window out anew.
    const double under = static_cast<double>(view.BeginFrame) +
                         (at.x() - whole.Lane(0).left()) / static_cast<double>(whole.Lane(0).width()) *
                             static_cast<double>(view.EndFrame - view.BeginFrame);
    QVERIFY(std::abs(under - anchor) <= 1);
    QVERIFY(Child<QPushButton>(graphs, "cmdWhole")->isEnabled());

    // Then the range is computed in full detail, with the whole file's markers.
    QTRY_VERIFY_WITH_TIMEOUT(graphs->shownData()->BeginFrame == view.BeginFrame &&
                                 graphs->shownData()->EndFrame == view.EndFrame,
                             kWaitMs);
    QCOMPARE(graphs->shownData()->Levels.size(), std::size_t{1});
    QVERIFY(graphs->shownData()->Columns > 0);

    // Out again, past the whole file: the whole file.
    Wheel(levels, at, -5);
    QTRY_COMPARE(graphs->shownView().EndFrame, std::int64_t{-1});
    QCOMPARE(graphs->shownData()->BeginFrame, std::int64_t{0});
    QCOMPARE(graphs->shownData()->EndFrame, std::int64_t{80000});
}

void tst_frm_graphs::dragChoosesARangeAndDoubleClickShowsAll() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(2, 8000, 10, 440, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    auto* spectrogram = Child<GraphPicture>(graphs, "picSpectrogram");
    const GraphGeometry whole = Geometry(graphs, "picSpectrogram");
    const QRect lane = whole.Lane(1);
    const int from = lane.left() + lane.width() * 3 / 4;
    const int to = lane.left() + lane.width() / 4;

    // A drag from right to left chooses the same range as one from left to right.
    QTest::mousePress(spectrogram, Qt::LeftButton, {}, QPoint(from, lane.center().y()));
    Hover(spectrogram, QPoint((from + to) / 2, lane.center().y()));
    QTest::mouseRelease(spectrogram, Qt::LeftButton, {}, QPoint(to, lane.center().y()));
    QTRY_VERIFY(graphs->shownView().EndFrame >= 0);
    QVERIFY(std::abs(static_cast<double>(graphs->shownView().BeginFrame) - whole.FrameAtX(to)) <= 1);
    QVERIFY(std::abs(static_cast<double>(graphs->shownView().EndFrame) - whole.FrameAtX(from)) <= 1);
    // The level picture shows the same range.
    const GraphGeometry levels = Geometry(graphs, "picLevels");
    QCOMPARE(levels.BeginFrame(), graphs->shownView().BeginFrame);
    QCOMPARE(levels.EndFrame(), graphs->shownView().EndFrame);

    // A click without a drag changes nothing; a double-click shows the whole file again.
    const pelarion::render::GraphView zoomed = graphs->shownView();
    QTest::mouseClick(Child<GraphPicture>(graphs, "picLevels"), Qt::LeftButton, {}, lane.center());
    QTest::qWait(50);
    QCOMPARE(graphs->shownView().BeginFrame, zoomed.BeginFrame);
    QTest::mouseDClick(Child<GraphPicture>(graphs, "picLevels"), Qt::LeftButton, {}, lane.center());
    QTRY_COMPARE(graphs->shownView().EndFrame, std::int64_t{-1});
    QVERIFY(!Child<QPushButton>(graphs, "cmdWhole")->isEnabled());

    // The button does the same.
    QTest::mousePress(spectrogram, Qt::LeftButton, {}, QPoint(to, lane.center().y()));
    QTest::mouseRelease(spectrogram, Qt::LeftButton, {}, QPoint(from, lane.center().y()));
    QTRY_VERIFY(graphs->shownView().EndFrame >= 0);
    Child<QPushButton>(graphs, "cmdWhole")->click();
    QTRY_COMPARE(graphs->shownView().EndFrame, std::int64_t{-1});
}

void tst_frm_graphs::keysZoomPanAndClose() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 8000, 10, 440, 0.5))});
    QPointer<frmGraphs> graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QTRY_VERIFY(graphs->isActiveWindow());
    // Whichever control has the focus: the file list, which has its own use for Home and the arrows.
    auto* list = Child<QListWidget>(graphs, "lstFiles");
    list->setFocus();
    const auto range = [&] {
        return std::pair{graphs->model().view().BeginFrame, graphs->model().view().EndFrame};
    };

    // + zooms in around the middle, - out again; = is + without Shift.
    QTest::keyClick(list, Qt::Key_Plus);
    QCOMPARE(range(), std::pair(std::int64_t{8000}, std::int64_t{72000}));
    QTest::keyClick(list, Qt::Key_Minus);
    QCOMPARE(range().second, std::int64_t{-1});
    QTest::keyClick(list, Qt::Key_Equal);
    QCOMPARE(range(), std::pair(std::int64_t{8000}, std::int64_t{72000}));
    // Right and Left move the range by a fifth of its width, within the file; Home shows it all.
    QTest::keyClick(list, Qt::Key_Right);
    QCOMPARE(range(), std::pair(std::int64_t{16000}, std::int64_t{80000}));
    QTest::keyClick(list, Qt::Key_Left);
    QCOMPARE(range(), std::pair(std::int64_t{3200}, std::int64_t{67200}));
    QTest::keyClick(list, Qt::Key_Home);
    QCOMPARE(range().second, std::int64_t{-1});
    QCOMPARE(list->currentRow(), 0);

    // Over a picture, + keeps the frame under the pointer where it is.
    auto* levels = Child<GraphPicture>(graphs, "picLevels");
    QTRY_VERIFY(levels->pictureFits());
    const GraphGeometry whole = Geometry(graphs, "picLevels");
    const QPoint at(whole.Lane(0).left() + whole.Lane(0).width() / 4, whole.Lane(0).center().y());
    Hover(levels, at);
    QTest::keyClick(list, Qt::Key_Plus);
    const double under = static_cast<double>(range().first) +
                         (at.x() - whole.Lane(0).left()) / static_cast<double>(whole.Lane(0).width()) *
                             static_cast<double>(range().second - range().first);
    QVERIFY(std::abs(under - whole.FrameAtX(at.x())) <= 1);

    // Escape closes the window, and so does Ctrl+W.
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(graphs.isNull());
    graphs = Open();
    QTRY_VERIFY(graphs->isActiveWindow());
    QTest::keyClick(Child<QListWidget>(graphs, "lstFiles"), Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(graphs.isNull());
}

void tst_frm_graphs::pixelSizeFollowsTheRatio_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("pixels");

    QTest::newRow("1") << QSize(640, 240) << 1.0 << QSize(640, 240);
    QTest::newRow("2") << QSize(640, 240) << 2.0 << QSize(1280, 480);
    QTest::newRow("3") << QSize(333, 121) << 3.0 << QSize(999, 363);
    // A fractional ratio rounds up: the picture covers the widget's last pixel.
    QTest::newRow("1.5, odd") << QSize(101, 51) << 1.5 << QSize(152, 77);
    QTest::newRow("1.25") << QSize(640, 250) << 1.25 << QSize(800, 313);
    QTest::newRow("empty") << QSize(0, 0) << 2.0 << QSize(0, 0);
}

void tst_frm_graphs::pixelSizeFollowsTheRatio() {
    QFETCH(QSize, size);
    QFETCH(double, ratio);
    QFETCH(QSize, pixels);
    QCOMPARE(GraphPicture::pixelSizeFor(size, ratio), pixels);
}

void tst_frm_graphs::readoutUnderThePointer() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 44100, 2, 1000, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    auto* readout = Child<QLabel>(graphs, "lblReadout");
    auto* spectrogram = Child<GraphPicture>(graphs, "picSpectrogram");

    // At the sine's frequency the spectrogram is bright, far above it dark.
    const GraphGeometry geometry = Geometry(graphs, "picSpectrogram");
    const int x = geometry.Lane(0).center().x();
    Hover(spectrogram, QPoint(x, static_cast<int>(std::floor(geometry.YOfHz(0, 1000.0)))));
    const QString atSine = readout->text();
    QVERIFY2(std::abs(NumberBefore(atSine, QStringLiteral("Hz")) - 1000.0) < 100.0, qPrintable(atSine));
    QVERIFY2(NumberBefore(atSine, QStringLiteral("dBFS")) > -20.0, qPrintable(atSine));
    QVERIFY2(std::abs(NumberBefore(atSine, QStringLiteral("s")) - geometry.SecondsAtX(x + 0.5)) < 0.001,
             qPrintable(atSine));
    Hover(spectrogram, QPoint(x, static_cast<int>(std::floor(geometry.YOfHz(0, 15000.0)))));
    QVERIFY2(NumberBefore(readout->text(), QStringLiteral("dBFS")) < -60.0, qPrintable(readout->text()));

    // On the level picture: the level at the pointer's height in per cent and dBFS, and the envelope of
    // the column (peaks at 50 %, RMS about 35.36 %, as far as a column holds whole periods).
    const GraphGeometry levels = Geometry(graphs, "picLevels");
    const QRect lane = levels.Lane(0);
    Hover(Child<GraphPicture>(graphs, "picLevels"), QPoint(x, lane.top() + lane.height() / 4));
    const QString level = readout->text();
    QVERIFY2(level.startsWith(QStringLiteral("Channel 1")), qPrintable(level));
    QVERIFY2(std::abs(NumberBefore(level, QStringLiteral("%")) - 50.0) < 1.0, qPrintable(level));
    QVERIFY2(std::abs(NumberBefore(level, QStringLiteral("dBFS")) + 6.0) < 0.2, qPrintable(level));
    const QString rms = level.mid(level.indexOf(QStringLiteral("RMS ")));
    QVERIFY2(std::abs(NumberBefore(rms, QStringLiteral("%")) - 35.36) < 1.0, qPrintable(level));

    // On the loudness: the time and the curves' values (none where the pass measured nothing).
    auto* loudness = Child<GraphPicture>(graphs, "picLoudness");
    Hover(loudness, Geometry(graphs, "picLoudness").Lane(0).center());
    QVERIFY2(readout->text().startsWith(QStringLiteral("Loudness   ")), qPrintable(readout->text()));
    QVERIFY2(readout->text().contains(QStringLiteral("Momentary ")), qPrintable(readout->text()));

    // Away from the graphs: the range shown and how to change it.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(spectrogram, &leave);
    QVERIFY2(readout->text().startsWith(QStringLiteral("0.000 s to 2.000 s of 2.000 s")),
             qPrintable(readout->text()));
}

void tst_frm_graphs::saveWritesThePicturesInOne() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(2, 44100, 1, 1000, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    Child<QCheckBox>(graphs, "chkDbfs")->click();
    QTRY_COMPARE(graphs->shownView().Levels, pelarion::render::LevelAxis::Dbfs);

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("sine.png"));
    QVERIFY(graphs->savePicture(path));
    QImage saved(path);
    QCOMPARE(saved.size(), QSize(1600, 2400));
    // The window's view (here the dBFS axis) at the saved size: levels on top, the spectrogram below, the
    // loudness at the bottom.
    saved = saved.convertToFormat(QImage::Format_RGB32);
    const QSize part = pelarion::render::kDefaultPictureSize;
    QCOMPARE(saved.copy(QRect(QPoint(0, 0), part)),
             pelarion::render::DrawLevels(*graphs->shownData(), graphs->shownView(), part));
    QCOMPARE(saved.copy(QRect(QPoint(0, part.height()), part)),
             pelarion::render::DrawSpectrogram(*graphs->shownData(), graphs->shownView(), part));
    QCOMPARE(saved.copy(QRect(QPoint(0, 2 * part.height()), part)),
             pelarion::render::DrawLoudness(*graphs->shownData(), *graphs->model().loudnessForView(),
                                            graphs->shownView(), part));
}

void tst_frm_graphs::saveAsksForTheFile() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 8000, 1, 440, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QTemporaryDir folder;
    // A name without an extension gets ".png".
    const QString typed = folder.filePath(QStringLiteral("chosen"));
    const pelarion::test::FileDialogAnswer answer(typed);
    Child<QPushButton>(graphs, "cmdSave")->click();
    QCOMPARE(answer.Offered(), QStringLiteral("sine.png"));
    QCOMPARE(QImage(typed + QStringLiteral(".png")).size(), QSize(1600, 2400));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("chosen.png")});
}

void tst_frm_graphs::saveFailureSaysWhy() {
    m_window->analyzeFiles({Write("sine.wav", SineWav(1, 8000, 1, 440, 0.5))});
    frmGraphs* graphs = Open();
    QTRY_VERIFY_WITH_TIMEOUT(HasGraphs(graphs), kWaitMs);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("no/such/folder/sine.png"));
    MessageBoxCloser closer;
    QVERIFY(!graphs->savePicture(path));
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes().first().Icon, QMessageBox::Warning);
    QVERIFY2(closer.Boxes().first().Text.startsWith(QStringLiteral("The picture could not be saved to ")),
             qPrintable(closer.Boxes().first().Text));
    QVERIFY(QDir(folder.path()).isEmpty());
}

void tst_frm_graphs::closingWhileComputing() {
    // Long enough that its passes run for a while, with a large FFT to make them slower still.
    const QString longer = Write("long.wav", SineWav(2, 44100, 60, 1000, 0.5));
    const QString shorter = Write("short.wav", SineWav(1, 8000, 1, 440, 0.5));
    m_window->analyzeFiles({longer, shorter});

    QPointer<frmGraphs> graphs = Open();
    graphs->close();
    QTRY_VERIFY(graphs.isNull());

    // Changing the file, the FFT size and the range while passes run; then the program ends.
    graphs = Open();
    auto* list = Child<QListWidget>(graphs, "lstFiles");
    auto* fft = Child<QComboBox>(graphs, "cboFftSize");
    for (int turn = 0; turn < 4; ++turn) {
        list->setCurrentRow(turn % 2);
        fft->setCurrentIndex(fft->count() - 1 - turn);
    }
    list->setCurrentRow(0);
    QTRY_VERIFY_WITH_TIMEOUT(graphs->shownData() != nullptr, kWaitMs);
    Wheel(Child<GraphPicture>(graphs, "picLevels"), Child<GraphPicture>(graphs, "picLevels")->rect().center(),
          3);
    delete m_window;
    m_window = nullptr;
    QVERIFY(graphs.isNull());
}

PELARION_UI_TEST_MAIN(tst_frm_graphs)

#include "tst_frm_graphs.moc"
