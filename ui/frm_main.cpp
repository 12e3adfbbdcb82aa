#include "frm_main.h"

#include "analysis_state.h"
#include "diagnostic_surface.h"
#include "frm_about.h"
#include "frm_sel.h"
#include "text_viewer.h"
#include "twips.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace {

// Window geometry in twips. Outer sizes include the frame, the caption bar and the menu bar.
constexpr double kOpeningWidth = 9600;
constexpr double kOpeningHeight = 7200;
constexpr double kMinimumWidth = 6000;
constexpr double kMinimumHeight = 4500;
// The result box keeps this margin to every side of the area below the menu bar.
constexpr double kTextMargin = 120;

QFont WindowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

frmMain::frmMain(pelarion::AnalysisState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Pelarion - statistical and spectral analysis of WAV-files"));
    setWindowIcon(QIcon(QStringLiteral(":/pelarion/pelarion.png")));

    // The surface: white, black writing, the window's font, which the result box inherits.
    m_surface = new DiagnosticSurface(this);
    m_surface->setObjectName(QStringLiteral("surface"));
    QPalette surfacePalette = m_surface->palette();
    surfacePalette.setColor(QPalette::Window, Qt::white);
    surfacePalette.setColor(QPalette::WindowText, Qt::black);
    m_surface->setPalette(surfacePalette);
    m_surface->setAutoFillBackground(true);
    m_surface->setFont(WindowFont());
    m_surface->installEventFilter(this);
    setCentralWidget(m_surface);

    txtOut = new QPlainTextEdit(m_surface);
    txtOut->setObjectName(QStringLiteral("txtOut"));
    txtOut->setLineWrapMode(QPlainTextEdit::NoWrap);
    txtOut->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOut->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtOut->setFrameShape(QFrame::NoFrame);
    QPalette boxPalette = txtOut->palette();
    boxPalette.setColor(QPalette::Base, Qt::white);
    boxPalette.setColor(QPalette::Text, Qt::black);
    txtOut->setPalette(boxPalette);
    txtOut->installEventFilter(this);

    createActions();
    createMenus();
    Form_Load();
}

frmMain::~frmMain() = default;

void frmMain::createActions() {
    mnuFileOpen = new QAction(tr("&Open"), this);
    mnuFileOpen->setObjectName(QStringLiteral("mnuFileOpen"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(mnuFileOpen, &QAction::triggered, this, &frmMain::mnuFileOpen_Click);

    mnuClip = new QAction(tr("&Copy result to clipboard"), this);
    mnuClip->setObjectName(QStringLiteral("mnuClip"));
    mnuClip->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(mnuClip, &QAction::triggered, this, &frmMain::mnuClip_Click);

    mnuExit = new QAction(tr("E&xit"), this);
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);

    mnuHelpCont = new QAction(tr("&Content"), this);
    mnuHelpCont->setObjectName(QStringLiteral("mnuHelpCont"));
    mnuHelpCont->setShortcut(QKeySequence(Qt::Key_F1));
    connect(mnuHelpCont, &QAction::triggered, this, &frmMain::mnuHelpCont_Click);

    mnuAbout = new QAction(tr("&About"), this);
    mnuAbout->setObjectName(QStringLiteral("mnuAbout"));
    connect(mnuAbout, &QAction::triggered, this, &frmMain::mnuAbout_Click);
}

void frmMain::createMenus() {
    mnuFile = menuBar()->addMenu(tr("&File"));
    mnuFile->setObjectName(QStringLiteral("mnuFile"));
    mnuFile->addAction(mnuFileOpen);
    mnuFile->addAction(mnuClip);
    mnuDummy1 = mnuFile->addSeparator();
    mnuDummy1->setObjectName(QStringLiteral("mnuDummy1"));
    mnuFile->addAction(mnuExit);

    mnuHelp = menuBar()->addMenu(tr("&Help"));
    mnuHelp->setObjectName(QStringLiteral("mnuHelp"));
    mnuHelp->addAction(mnuHelpCont);
    mnuDummy4 = mnuHelp->addSeparator();
    mnuDummy4->setObjectName(QStringLiteral("mnuDummy4"));
    mnuHelp->addAction(mnuAbout);
}

// ---- Load, resize, unload ----------------------------------------------------------------------------

void frmMain::Form_Load() {
    applyOpeningSize();
    txtOut->move(pelarion::TwipsToPixelsX(*this, kTextMargin), pelarion::TwipsToPixelsY(*this, kTextMargin));
    m_state.FirstOpen = true;
}

void frmMain::Form_Resize() {
    // A minimized window keeps its normal size and comes back with it; there is nothing to fit.
    if (isMinimized()) {
        return;
    }
    // The window system holds the outer size at the minimum while the frame is dragged; a window found
    // smaller all the same is raised to it at once. A size of exactly the minimum stays.
    const QSize minimum =
        (twipsToPixels(kMinimumWidth, kMinimumHeight) - frameExtra()).expandedTo(QSize(0, 0));
    setMinimumSize(minimum);
    if (!isMaximized() && !isFullScreen() && (width() < minimum.width() || height() < minimum.height())) {
        resize(size().expandedTo(minimum));
    }
    fitTextBox();
}

void frmMain::Form_Unload() {
    // The program ends at once, with the dialog and the About box if they are open; nothing is asked.
    QCoreApplication::exit(0);
}

void frmMain::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    fitOpeningSize();
    Form_Resize();
}

void frmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    fitOpeningSize();
}

void frmMain::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    fitOpeningSize();
}

void frmMain::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
            m_openingSizePending = false;
        }
        Form_Resize();
    }
}

void frmMain::closeEvent(QCloseEvent* event) {
    event->accept();
    Form_Unload();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtOut && event->type() == QEvent::ShortcutOverride) {
        // The menu's shortcuts come before the result box's own keys (its Ctrl+C copies only the
        // selection, its Ctrl+X cuts): the box declines them, so the shortcut goes to the menu.
        const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
        for (const QAction* action : {mnuFileOpen, mnuClip, mnuExit, mnuHelpCont, mnuAbout}) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    } else if (watched == m_surface && event->type() == QEvent::Resize) {
        fitTextBox();
    }
    return QMainWindow::eventFilter(watched, event);
}

QSize frmMain::twipsToPixels(double across, double down) const {
    return {pelarion::TwipsToPixelsX(*this, across), pelarion::TwipsToPixelsY(*this, down)};
}

QSize frmMain::frameExtra() const {
    return frameGeometry().size() - geometry().size();
}

void frmMain::applyOpeningSize() {
    const QSize outer = twipsToPixels(kOpeningWidth, kOpeningHeight);
    resize((outer - frameExtra()).expandedTo(QSize(1, 1)));
    m_openingSize = size();
    centreOnScreen();
}

void frmMain::centreOnScreen() {
    const QScreen* display = screen();
    if (display == nullptr) {
        return;
    }
    const QRect area = display->availableGeometry();
    const QSize outer = frameGeometry().size();
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
}

void frmMain::fitOpeningSize() {
    if (!m_openingSizePending || !isVisible()) {
        return;
    }
    if (size() != m_openingSize) {
        m_openingSizePending = false; // sized since, by the user or the window system
        return;
    }
    if (frameExtra().isNull()) {
        return; // the frame is not known yet
    }
    m_openingSizePending = false;
    applyOpeningSize();
}

void frmMain::fitTextBox() {
    const int marginX = pelarion::TwipsToPixelsX(*this, kTextMargin);
    const int marginY = pelarion::TwipsToPixelsY(*this, kTextMargin);
    const QSize inner = m_surface->size();
    txtOut->setGeometry(marginX, marginY, std::max(0, inner.width() - 2 * marginX),
                        std::max(0, inner.height() - 2 * marginY));
}

// ---- Menu --------------------------------------------------------------------------------------------

void frmMain::mnuFileOpen_Click() {
    // A dialog that has closed but is not yet deleted does not count as open.
    if (m_sel.isNull() || !m_sel->isVisible()) {
        m_sel = new frmSel(m_state, *this, this);
    }
    m_sel->show();
    m_sel->raise();
    m_sel->activateWindow();
}

void frmMain::mnuClip_Click() {
    // The box's own text with the user's edits, its paragraphs joined with the result text's line
    // break; the raw text keeps every character as shown (no-break spaces included).
    QString text = txtOut->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QString::fromStdString(m_state.CrLf));
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(text);
}

void frmMain::mnuExit_Click() {
    Form_Unload();
}

void frmMain::mnuHelpCont_Click() {
    // The help text lies beside the executable, whatever folder the file dialog made current.
    const QString folder = QFile::decodeName(QByteArray::fromStdString(m_state.AppFolder));
    const QString helpFile = QDir(folder).absoluteFilePath(QStringLiteral("Pelarion.txt"));
    if (!QFileInfo(helpFile).isFile() || !pelarion::OpenInTextViewer(helpFile)) {
        QMessageBox::information(this, QStringLiteral("Warning"),
                                 QStringLiteral("Notepad or Pelarion.txt not found"), QMessageBox::Ok);
    }
}

void frmMain::mnuAbout_Click() {
    if (m_about.isNull() || !m_about->isVisible()) {
        m_about = new frmAbout(this);
    }
    m_about->show();
    m_about->raise();
    m_about->activateWindow();
}

// ---- ResultView --------------------------------------------------------------------------------------

void frmMain::ShowResult() {
    txtOut->setPlainText(QString::fromStdString(m_state.ResultText));
    txtOut->moveCursor(QTextCursor::Start);
    txtOut->horizontalScrollBar()->setValue(0);
    txtOut->verticalScrollBar()->setValue(0);
}

void frmMain::Refresh() {
    // The analysis keeps the event loop waiting, so the window is painted here and now.
    repaint();
}

void frmMain::PrintDiagnostic(std::string_view text) {
    m_surface->PrintLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void frmMain::SetBusy(bool flag) {
    if (flag) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
    setCursor(Qt::ArrowCursor);
}
