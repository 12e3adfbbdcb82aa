#pragma once

#include "result_view.h"

#include <QMainWindow>
#include <QPointer>
#include <QSize>

#include <string_view>

namespace pelarion {
struct AnalysisState;
} // namespace pelarion

class DiagnosticSurface;
class QAction;
class QMenu;
class QPlainTextEdit;
class frmAbout;
class frmSel;

// The main window: the menu, the result box txtOut on the window's own surface, and the ResultView
// through which an analysis shows its text, its diagnostic lines and the busy pointer.
class frmMain : public QMainWindow, public pelarion::ResultView {
    Q_OBJECT
public:
    explicit frmMain(pelarion::AnalysisState& state, QWidget* parent = nullptr);
    ~frmMain() override;

    // ResultView
    void ShowResult() override;
    void Refresh() override;
    void PrintDiagnostic(std::string_view text) override;
    void SetBusy(bool flag) override;

    // Menu handlers.
    void mnuFileOpen_Click();
    void mnuClip_Click();
    void mnuExit_Click();
    void mnuHelpCont_Click();
    void mnuAbout_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void createActions();
    void createMenus();

    void Form_Load();
    void Form_Resize();
    void Form_Unload();

    // Sizes in twips (across, down) in pixels on the window's screen.
    QSize twipsToPixels(double across, double down) const;
    // What the window frame (borders and caption bar) adds to the window's own size; zero until the
    // window system has told it.
    QSize frameExtra() const;
    // Outer size 9600 x 7200 twips, centred on the screen.
    void applyOpeningSize();
    void centreOnScreen();
    void fitOpeningSize();
    void fitTextBox();

    pelarion::AnalysisState& m_state;

    DiagnosticSurface* m_surface = nullptr;
    QPlainTextEdit* txtOut = nullptr;

    QMenu* mnuFile = nullptr;
    QAction* mnuFileOpen = nullptr;
    QAction* mnuClip = nullptr;
    QAction* mnuDummy1 = nullptr;
    QAction* mnuExit = nullptr;
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpCont = nullptr;
    QAction* mnuDummy4 = nullptr;
    QAction* mnuAbout = nullptr;

    QPointer<frmSel> m_sel;
    QPointer<frmAbout> m_about;

    // The opening size counts the frame, which the window system reports only after the window is
    // first shown; until then the size is set without it and fitted once the frame is known.
    bool m_openingSizePending = true;
    QSize m_openingSize;
};
