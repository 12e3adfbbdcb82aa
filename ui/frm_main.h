#pragma once

#include "report/result_view.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <string_view>

class QAction;
class QMenu;
class QPlainTextEdit;
class QProgressBar;

namespace pelarion {
struct AnalysisState;
} // namespace pelarion

namespace pelarion::ui {

class DiagnosticSurface;
class frmAbout;
class frmGraphs;
class frmQuality;
class frmSel;

// The main window: the menu, the result box txtOut on the window's own surface, and the ResultView
// through which an analysis shows its text, its diagnostic lines and the busy pointer.
class frmMain : public QMainWindow, public ResultView {
    Q_OBJECT
public:
    explicit frmMain(AnalysisState& state, QWidget* parent = nullptr);
    ~frmMain() override;

    // ResultView
    void ShowResult() override;
    void Refresh() override;
    void PrintDiagnostic(std::string_view text) override;
    void SetBusy(bool flag) override;
    void ShowProgress(const RunProgress& progress) override;

    // Analyses the given files (folders stand for their WAV files, in the file dialog's order) as if they
    // had been chosen in the file dialog: files dropped on the window, or named on the command line.
    void analyzeFiles(const QStringList& paths);
    // The same once the event loop is free again: for a drop, which must end first, and for the files
    // named on the command line, which are analysed once the window is up.
    void analyzeLater(const QStringList& paths);
    // Writes the text of the result box as the clipboard gets it (UTF-8, CR LF) to path, through a
    // temporary file that replaces path only when complete. On failure a message box gives the reason.
    bool saveResultAs(const QString& path);
    // Opens the graphs window (or brings it to the front) with the given file of the last run selected.
    void showGraphsOf(const QString& path);

    // Menu handlers.
    void mnuFileOpen_Click();
    void mnuClip_Click();
    void mnuSave_Click();
    void mnuExit_Click();
    void mnuGraphs_Click();
    void mnuQuality_Click();
    void mnuHelpCont_Click();
    void mnuAbout_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void createActions();
    void createMenus();

    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    // Sizes in twips (across, down) in pixels on the window's screen.
    QSize twipsSizeOnScreen(double across, double down) const;
    // What the window frame (borders and caption bar) adds to the window's own size; zero until the
    // window system has told it.
    QSize frameExtra() const;
    // Outer size 9600 x 7200 twips, centred on the screen.
    void applyOpeningSize();
    void centreOnScreen();
    void fitOpeningSize();
    void fitTextBox();
    // Paints the window now if the run changed it and the last paint is more than a frame ago.
    void paintIfDue();
    // The text of the result box with the user's edits and the result text's line breaks.
    QString resultBoxText() const;

    AnalysisState& m_state;

    DiagnosticSurface* m_surface = nullptr;
    QPlainTextEdit* txtOut = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuClip = nullptr;
    QAction* mnuSave = nullptr;
    QAction* mnuDummy1 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuView = nullptr;
    QAction* mnuGraphs = nullptr;
    QAction* mnuQuality = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpCont = nullptr;
    QAction* mnuDummy4 = nullptr;
    QAction* mnuAbout = nullptr;

    QProgressBar* m_progress = nullptr;

    // Files to analyse once the window is first on the screen.
    QStringList m_pathsAfterExpose;

    // What the result box shows of ResultText: the run and the bytes, so that a growing text only has
    // its new tail added.
    std::uint64_t m_shownRun = 0;
    std::size_t m_shownBytes = 0;
    // Since the start of the current run, since progress was last set and since the window was last
    // painted by the run; whether the run changed what the window shows since then.
    QElapsedTimer m_runClock;
    QElapsedTimer m_progressSet;
    QElapsedTimer m_painted;
    bool m_paintPending = false;

    QPointer<frmSel> m_sel;
    QPointer<frmAbout> m_about;
    QPointer<frmGraphs> m_graphs;
    QPointer<frmQuality> m_quality;
    // The files of the last run that ended, for the graphs and Quality windows: kept apart from SelectedFiles
    // and LastFileIndex, which the file dialog changes before a run starts (and Cancel there, without one).
    QStringList m_lastRunFiles;

    // The opening size counts the frame, which the window system reports only after the window is
    // first shown; until then the size is set without it and fitted once the frame is known.
    bool m_openingSizePending = true;
    QSize m_openingSize;
};

} // namespace pelarion::ui
