#include "frm_main.h"

#include "diagnostic_surface.h"
#include "frm_about.h"
#include "frm_graphs.h"
#include "frm_quality.h"
#include "frm_sel.h"
#include "help_file.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "system_paths.h"
#include "text_viewer.h"
#include "twips.h"

#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSaveFile>
#include <QScreen>
#include <QScrollBar>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace pelarion::ui {

namespace {

// Window geometry in twips. Outer sizes include the frame, the caption bar and the menu bar.
constexpr double kOpeningWidth = 9600;
constexpr double kOpeningHeight = 7200;
constexpr double kMinimumWidth = 6000;
constexpr double kMinimumHeight = 4500;
// The result box keeps this margin to every side of the area below the menu bar.
constexpr double kTextMargin = 120;

QFont windowFont() {
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(9.75);
    font.setWeight(QFont::Normal);
    return font;
}

// A run that takes longer than this shows its progress; shorter ones are over before it would help.
constexpr qint64 kProgressAfterMs = 500;
// Progress is updated at most this often: the run goes on meanwhile.
constexpr qint64 kProgressEveryMs = 100;
// The window is painted at most this often during a run (about a screen frame): a run of many small files
// would otherwise spend most of its time painting results that no eye could follow.
constexpr qint64 kPaintEveryMs = 20;

bool isWavName(const QString& path) {
    return path.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive);
}

// The local files and folders of a drop that can be analysed: WAV files by name, and folders.
QStringList droppedPaths(const QMimeData* data) {
    QStringList paths;
    if (data == nullptr || !data->hasUrls()) {
        return paths;
    }
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) {
            continue;
        }
        const QString path = url.toLocalFile();
        const QFileInfo info(path);
        if (info.isDir() || (isWavName(path) && !info.isDir())) {
            paths.append(path);
        }
    }
    return paths;
}

} // namespace

frmMain::frmMain(AnalysisState& state, QWidget* parent) : QMainWindow(parent), m_state(state) {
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
    m_surface->setFont(windowFont());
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
    // Every header value and every table column starts at a tab stop of its own: the first stop lies
    // beyond the longest label, the others one widest figure (and a gap) apart.
    const QFontMetricsF metrics(windowFont());
    const auto widest = [&](std::initializer_list<const char*> texts) {
        qreal width = 0;
        for (const char* text : texts) {
            width = std::max(width, metrics.horizontalAdvance(QString::fromLatin1(text)));
        }
        return width + metrics.horizontalAdvance(QStringLiteral("   "));
    };
    const qreal labels =
        widest({"Filelength:", "Nr of channels:", "Sample frequ.:", "Resolution:", "Length of file:"});
    const qreal figures = widest({"Channel", "-100.00%", "@ sec.", "0000.000"});
    QTextOption option = txtOut->document()->defaultTextOption();
    QList<QTextOption::Tab> stops;
    for (int stop = 0; stop < 16; ++stop) {
        stops.append(QTextOption::Tab(labels + stop * figures, QTextOption::LeftTab));
    }
    option.setTabs(stops);
    option.setTabStopDistance(figures);
    txtOut->document()->setDefaultTextOption(option);
    // Drops go to the window, which analyses WAV files, rather than into the text as addresses.
    txtOut->setAcceptDrops(false);
    txtOut->viewport()->setAcceptDrops(false);
    setAcceptDrops(true);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    statusBar()->addWidget(m_progress, 1);
    statusBar()->hide();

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

    mnuSave = new QAction(tr("&Save result as..."), this);
    mnuSave->setObjectName(QStringLiteral("mnuSave"));
    mnuSave->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(mnuSave, &QAction::triggered, this, &frmMain::mnuSave_Click);

    mnuExit = new QAction(tr("E&xit"), this);
    mnuExit->setObjectName(QStringLiteral("mnuExit"));
    mnuExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    connect(mnuExit, &QAction::triggered, this, &frmMain::mnuExit_Click);

    mnuGraphs = new QAction(tr("&Graphs..."), this);
    mnuGraphs->setObjectName(QStringLiteral("mnuGraphs"));
    mnuGraphs->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(mnuGraphs, &QAction::triggered, this, &frmMain::mnuGraphs_Click);

    mnuQuality = new QAction(tr("&Quality..."), this);
    mnuQuality->setObjectName(QStringLiteral("mnuQuality"));
    mnuQuality->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    connect(mnuQuality, &QAction::triggered, this, &frmMain::mnuQuality_Click);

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
    mnuFile->addAction(mnuSave);
    mnuDummy1 = mnuFile->addSeparator();
    mnuDummy1->setObjectName(QStringLiteral("mnuDummy1"));
    mnuFile->addAction(mnuExit);

    mnuView = menuBar()->addMenu(tr("&View"));
    mnuView->setObjectName(QStringLiteral("mnuView"));
    mnuView->addAction(mnuGraphs);
    mnuView->addAction(mnuQuality);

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
    txtOut->move(twipsToPixelsX(*this, kTextMargin), twipsToPixelsY(*this, kTextMargin));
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
        (twipsSizeOnScreen(kMinimumWidth, kMinimumHeight) - frameExtra()).expandedTo(QSize(0, 0));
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
    if (!m_pathsAfterExpose.isEmpty()) {
        windowHandle()->installEventFilter(this);
    }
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
        for (const QAction* action :
             {mnuFileOpen, mnuClip, mnuSave, mnuExit, mnuGraphs, mnuQuality, mnuHelpCont, mnuAbout}) {
            if (!action->shortcut().isEmpty() && action->shortcut() == pressed) {
                event->ignore();
                return true;
            }
        }
    } else if (watched == m_surface && event->type() == QEvent::Resize) {
        fitTextBox();
    } else if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed() &&
               !m_pathsAfterExpose.isEmpty()) {
        // The window paints itself as it handles this event; the run starts after that.
        windowHandle()->removeEventFilter(this);
        analyzeLater(std::exchange(m_pathsAfterExpose, {}));
    }
    return QMainWindow::eventFilter(watched, event);
}

QSize frmMain::twipsSizeOnScreen(double across, double down) const {
    return {twipsToPixelsX(*this, across), twipsToPixelsY(*this, down)};
}

QSize frmMain::frameExtra() const {
    return frameGeometry().size() - geometry().size();
}

void frmMain::applyOpeningSize() {
    const QSize outer = twipsSizeOnScreen(kOpeningWidth, kOpeningHeight);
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
    const int marginX = twipsToPixelsX(*this, kTextMargin);
    const int marginY = twipsToPixelsY(*this, kTextMargin);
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

QString frmMain::resultBoxText() const {
    // The box's own text with the user's edits, its paragraphs joined with the result text's line
    // break; the raw text keeps every character as shown (no-break spaces included).
    QString text = txtOut->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QString::fromStdString(m_state.CrLf));
    return text;
}

void frmMain::mnuClip_Click() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(resultBoxText());
}

void frmMain::mnuSave_Click() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty()) {
        folder = QDir::homePath();
    }
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Save result as"), QDir(folder).filePath(QStringLiteral("Pelarion report.txt")),
        tr("Text files (*.txt);;All files (*)"));
    if (!path.isEmpty()) {
        saveResultAs(path);
    }
}

bool frmMain::saveResultAs(const QString& path) {
    // The report goes to a temporary file beside the target, which replaces the target only once it is
    // complete: a failure never leaves half a report, nor a changed old one.
    QSaveFile file(path);
    const QByteArray bytes = resultBoxText().toUtf8();
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        return true;
    }
    const QString reason = file.errorString();
    file.cancelWriting();
    QMessageBox::warning(
        this, tr("Save result as"),
        tr("The result could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), reason),
        QMessageBox::Ok);
    return false;
}

void frmMain::analyzeFiles(const QStringList& paths) {
    std::vector<std::string> chosen;
    for (const QString& path : paths) {
        const QString full = QFileInfo(path).absoluteFilePath();
        if (QFileInfo(full).isDir()) {
            FolderListing listing;
            QString why;
            if (readFolder(full, listing, why)) {
                for (const QString& name : listing.wavFiles) {
                    chosen.push_back(QFile::encodeName(joinPath(full, name)).toStdString());
                }
            }
        } else {
            chosen.push_back(QFile::encodeName(QDir::cleanPath(full)).toStdString());
        }
    }
    if (chosen.empty()) {
        return;
    }
    m_state.SelectedFiles = std::move(chosen);
    m_state.LastFileIndex = static_cast<std::int32_t>(m_state.SelectedFiles.size()) - 1;
    RunAnalysis(m_state, *this);
}

void frmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (!droppedPaths(event->mimeData()).isEmpty()) {
        event->acceptProposedAction();
    }
}

void frmMain::dropEvent(QDropEvent* event) {
    const QStringList paths = droppedPaths(event->mimeData());
    if (paths.isEmpty()) {
        return;
    }
    event->acceptProposedAction();
    // The run starts once the drop is over, so that the program the files came from is not kept waiting.
    analyzeLater(paths);
}

void frmMain::analyzeLater(const QStringList& paths) {
    // A run keeps the event loop waiting, so it starts only once the window is on the screen: before, its
    // paints would go nowhere and the window would stay blank until the run is over.
    if (windowHandle() != nullptr && windowHandle()->isExposed()) {
        QTimer::singleShot(0, this, [this, paths] { analyzeFiles(paths); });
        return;
    }
    m_pathsAfterExpose = paths;
    if (windowHandle() != nullptr) {
        windowHandle()->installEventFilter(this);
    }
}

void frmMain::mnuExit_Click() {
    Form_Unload();
}

void frmMain::mnuGraphs_Click() {
    if (m_graphs.isNull() || !m_graphs->isVisible()) {
        m_graphs = new frmGraphs(this);
        m_graphs->setFiles(m_lastRunFiles);
    }
    m_graphs->show();
    m_graphs->raise();
    m_graphs->activateWindow();
}

void frmMain::showGraphsOf(const QString& path) {
    mnuGraphs_Click();
    m_graphs->selectFile(path);
}

void frmMain::mnuQuality_Click() {
    if (m_quality.isNull() || !m_quality->isVisible()) {
        m_quality = new frmQuality(this);
        connect(m_quality, &frmQuality::graphsRequested, this, &frmMain::showGraphsOf);
        m_quality->setFiles(m_lastRunFiles);
    }
    m_quality->show();
    m_quality->raise();
    m_quality->activateWindow();
}

void frmMain::mnuHelpCont_Click() {
    // The help text lies beside the executable or in the install tree's share/pelarion, whatever folder
    // the file dialog made current. The warning comes also when the opener runs but fails (no viewer
    // for text files).
    const auto warn = [this] {
        QMessageBox::information(this, QStringLiteral("Warning"),
                                 QStringLiteral("Notepad or Pelarion.txt not found"), QMessageBox::Ok);
    };
    const QString helpFile = findHelpFile(QFile::decodeName(QByteArray::fromStdString(m_state.AppFolder)));
    if (helpFile.isEmpty()) {
        warn();
        return;
    }
    openInTextViewer(helpFile, this, warn);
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
    // Within a run the text only grows: the new tail is added to what the box shows, which costs the
    // same for the thousandth file as for the first. Edits of the user's, or a new run, replace it all.
    const std::string& text = m_state.ResultText;
    QTextDocument* document = txtOut->document();
    if (m_shownRun == m_state.ResultRun && m_shownBytes <= text.size() && !document->isModified()) {
        if (m_shownBytes < text.size()) {
            QTextCursor end(document);
            end.movePosition(QTextCursor::End);
            end.insertText(QString::fromUtf8(text.data() + m_shownBytes,
                                             static_cast<qsizetype>(text.size() - m_shownBytes)));
        }
    } else {
        txtOut->setPlainText(QString::fromStdString(text));
    }
    document->setModified(false);
    m_shownRun = m_state.ResultRun;
    m_shownBytes = text.size();
    txtOut->moveCursor(QTextCursor::Start);
    txtOut->horizontalScrollBar()->setValue(0);
    txtOut->verticalScrollBar()->setValue(0);
}

void frmMain::Refresh() {
    m_paintPending = true;
    paintIfDue();
}

void frmMain::paintIfDue() {
    // The analysis keeps the event loop waiting, so the window is painted here and now, unless it was
    // painted within the last frame; then the next call of the run paints it.
    if (!m_paintPending || (m_painted.isValid() && m_painted.elapsed() < kPaintEveryMs)) {
        return;
    }
    repaint();
    m_painted.start();
    m_paintPending = false;
}

void frmMain::PrintDiagnostic(std::string_view text) {
    m_surface->printLine(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

void frmMain::SetBusy(bool flag) {
    if (flag) {
        m_runClock.start();
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        return;
    }
    statusBar()->hide();
    // The run has ended (this is its last call): its files are the ones the graphs and Quality windows list.
    m_lastRunFiles.clear();
    const std::size_t runFiles = std::min(m_state.SelectedFiles.size(),
                                          static_cast<std::size_t>(std::max(m_state.LastFileIndex + 1, 0)));
    for (std::size_t index = 0; index < runFiles; ++index) {
        m_lastRunFiles.append(QFile::decodeName(QByteArray::fromStdString(m_state.SelectedFiles[index])));
    }
    if (!m_graphs.isNull() && m_graphs->isVisible()) {
        m_graphs->setFiles(m_lastRunFiles);
    }
    if (!m_quality.isNull() && m_quality->isVisible()) {
        m_quality->setFiles(m_lastRunFiles);
    }
    if (m_paintPending) {
        // What the run left unpainted is painted by the event loop, now that it runs again.
        update();
        m_paintPending = false;
    }
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
    setCursor(Qt::ArrowCursor);
}

void frmMain::ShowProgress(const RunProgress& progress) {
    const bool barDue =
        m_runClock.isValid() && m_runClock.elapsed() >= kProgressAfterMs && progress.Files > 0 &&
        (statusBar()->isHidden() || !m_progressSet.isValid() || m_progressSet.elapsed() >= kProgressEveryMs);
    if (barDue) {
        statusBar()->show();
        // Files done of the files chosen, and how far into the current one.
        constexpr int kSteps = 1000;
        m_progress->setRange(0, static_cast<int>(std::min<std::int64_t>(progress.Files, 1 << 20)) * kSteps);
        m_progress->setValue(static_cast<int>(std::min<std::int64_t>(progress.FilesDone, 1 << 20)) * kSteps +
                             static_cast<int>(progress.FileDone * kSteps));
        QString text = tr("File %1 of %2").arg(progress.FilesDone + 1).arg(progress.Files);
        if (progress.FileDone > 0) {
            text += tr(", %1 % of it").arg(static_cast<int>(progress.FileDone * 100));
        }
        m_progress->setFormat(text);
        m_progressSet.start();
        m_paintPending = true;
    }
    // Also what an earlier Refresh left unpainted; no input is handled.
    paintIfDue();
}

} // namespace pelarion::ui
