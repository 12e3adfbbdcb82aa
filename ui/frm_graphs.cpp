#include "frm_graphs.h"

#include "graph_geometry.h"
#include "graph_picture.h"
#include "graph_pictures.h"
#include "graph_readout.h"
#include "graph_worker.h"
#include "twips.h"
#include "window_placement.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace pelarion::ui {

namespace {

// Opening size in twips (about 1000 x 750 pixels at 96 dpi), made smaller on a smaller screen.
constexpr double kOpeningWidth = 15000;
constexpr double kOpeningHeight = 11250;

// Envelope columns and spectrogram slices of a pass: more than a screen shows across, so that a picture
// as wide as the screen has a column and a slice for each pixel.
constexpr std::size_t kPassColumns = 4096;
constexpr std::size_t kPassSlices = 2048;
constexpr std::size_t kDefaultFft = 2048;
constexpr std::size_t kFftSizes[] = {256, 512, 1024, 2048, 4096, 8192, 16384, 32768};

// While data fill in, the pictures are drawn at most this often: each drawing takes a few hundredths of
// a second, which would otherwise keep the window from the user's input.
constexpr qint64 kRedrawEveryMs = 200;
// A zoomed range is computed in full detail once the wheel has rested this long.
constexpr int kDetailAfterMs = 250;
// One notch of the wheel narrows the range to this share (and widens it by its inverse).
constexpr double kZoomPerNotch = 0.8;
// The narrowest range shown, in frames.
constexpr double kLeastFrames = 16;
// Whole-file data kept for files shown before, so that going back to one needs no new pass.
constexpr std::size_t kCachedFiles = 4;

QString localText(double value, int decimals) {
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(value, 'f', decimals);
}

QString secondsText(double seconds) {
    return localText(seconds, 3) + QStringLiteral(" s");
}

QString dbText(double db) {
    return std::isfinite(db) ? localText(db, 1) + QStringLiteral(" dBFS") : QStringLiteral("-\u221e dBFS");
}

QString hzText(double hz) {
    return localText(hz, hz < 100 ? 1 : 0) + QStringLiteral(" Hz");
}

QString percentText(double level) {
    return localText(level * 100.0, 2) + QStringLiteral(" %");
}

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

frmGraphs::frmGraphs(QWidget* mainWindow) : QWidget(mainWindow, Qt::Window) {
    setObjectName(QStringLiteral("frmGraphs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Pelarion - Graphs"));
    setWindowIcon(QIcon(QStringLiteral(":/pelarion/pelarion.png")));

    m_view.DecimalSeparator = QLocale::system().decimalPoint().toStdString();
    m_redrawTimer.setSingleShot(true);
    connect(&m_redrawTimer, &QTimer::timeout, this, &frmGraphs::redraw);
    m_detailTimer.setSingleShot(true);
    connect(&m_detailTimer, &QTimer::timeout, this, &frmGraphs::startDetailPass);

    createControls();
    placeOverMainWindow(mainWindow);
    selectFile(-1);
    // The arrow keys go through the files from the start.
    lstFiles->setFocus();
}

frmGraphs::~frmGraphs() {
    // Every worker is asked to stop first, so that they end together; each is then waited for, before
    // anything they deliver to goes.
    for (auto& [id, worker] : m_workers) {
        worker->cancel();
    }
    m_workers.clear();
}

void frmGraphs::createControls() {
    lstFiles = new QListWidget;
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setTextElideMode(Qt::ElideMiddle);
    lstFiles->setSpacing(2);
    connect(lstFiles, &QListWidget::currentRowChanged, this, &frmGraphs::selectFile);

    chkDbfs = new QCheckBox(tr("Levels in &dBFS"));
    chkDbfs->setObjectName(QStringLiteral("chkDbfs"));
    connect(chkDbfs, &QCheckBox::toggled, this, [this](bool on) {
        m_view.Levels = on ? render::LevelAxis::Dbfs : render::LevelAxis::Percent;
        scheduleRedraw(true);
    });

    chkLogFrequencies = new QCheckBox(tr("&Logarithmic frequencies"));
    chkLogFrequencies->setObjectName(QStringLiteral("chkLogFrequencies"));
    connect(chkLogFrequencies, &QCheckBox::toggled, this, [this](bool on) {
        m_view.Frequencies = on ? render::FrequencyAxis::Logarithmic : render::FrequencyAxis::Linear;
        scheduleRedraw(true);
    });

    auto* fftLabel = new QLabel(tr("&FFT size:"));
    cboFftSize = new QComboBox;
    cboFftSize->setObjectName(QStringLiteral("cboFftSize"));
    for (const std::size_t size : kFftSizes) {
        cboFftSize->addItem(QString::number(size), QVariant::fromValue(static_cast<qulonglong>(size)));
    }
    cboFftSize->setCurrentIndex(
        cboFftSize->findData(QVariant::fromValue(static_cast<qulonglong>(kDefaultFft))));
    cboFftSize->setToolTip(tr("Length of the Hann window of each spectrum, in samples"));
    fftLabel->setBuddy(cboFftSize);
    connect(cboFftSize, &QComboBox::currentIndexChanged, this, &frmGraphs::fftSizeChanged);

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    cmdWhole = new QPushButton(tr("&Whole file"));
    cmdWhole->setObjectName(QStringLiteral("cmdWhole"));
    cmdWhole->setToolTip(tr("Back to the whole file (or double-click a graph)"));
    connect(cmdWhole, &QPushButton::clicked, this, &frmGraphs::showWholeFile);

    cmdSave = new QPushButton(tr("&Save picture..."));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave, &QPushButton::clicked, this, &frmGraphs::saveWithDialog);

    auto* controls = new QHBoxLayout;
    controls->addWidget(chkDbfs);
    controls->addWidget(chkLogFrequencies);
    controls->addSpacing(12);
    controls->addWidget(fftLabel);
    controls->addWidget(cboFftSize);
    controls->addSpacing(12);
    controls->addWidget(lblStatus, 1);
    controls->addWidget(cmdWhole);
    controls->addWidget(cmdSave);

    picLevels = new GraphPicture;
    picLevels->setObjectName(QStringLiteral("picLevels"));
    picSpectrogram = new GraphPicture;
    picSpectrogram->setObjectName(QStringLiteral("picSpectrogram"));
    for (GraphPicture* picture : {picLevels, picSpectrogram}) {
        connect(picture, &GraphPicture::zoomRequested, this,
                [this, picture](int x, double steps) { zoomAround(picture, x, steps); });
        connect(picture, &GraphPicture::rangeChosen, this,
                [this, picture](int fromX, int toX) { chooseRange(picture, fromX, toX); });
        connect(picture, &GraphPicture::wholeRequested, this, &frmGraphs::showWholeFile);
        connect(picture, &GraphPicture::pointerMoved, this,
                [this, picture](QPoint point) { pointerMoved(picture, point); });
        connect(picture, &GraphPicture::pointerLeft, this, &frmGraphs::pointerLeft);
        connect(picture, &GraphPicture::resized, this, [this] { scheduleRedraw(true); });
    }
    m_graphsPage = new QWidget;
    auto* pictures = new QVBoxLayout(m_graphsPage);
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->setSpacing(0);
    pictures->addWidget(picLevels, 1);
    pictures->addWidget(picSpectrogram, 1);

    lblMessage = new QLabel;
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    lblMessage->setMargin(24);

    stkGraphs = new QStackedWidget;
    stkGraphs->setObjectName(QStringLiteral("stkGraphs"));
    stkGraphs->addWidget(m_graphsPage);
    stkGraphs->addWidget(lblMessage);

    lblReadout = new QLabel;
    lblReadout->setObjectName(QStringLiteral("lblReadout"));
    lblReadout->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // One line, whatever it holds, so that the pictures above keep their height as the pointer moves.
    lblReadout->setMinimumWidth(1);
    lblReadout->setFixedHeight(lblReadout->fontMetrics().height() + 6);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addLayout(controls);
    rightLayout->addWidget(stkGraphs, 1);
    rightLayout->addWidget(lblReadout);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->addWidget(lstFiles);
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setChildrenCollapsible(false);
    splitter->setSizes({220, 780});

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(splitter);
}

void frmGraphs::placeOverMainWindow(QWidget* mainWindow) {
    const double dpi = logicalDpi(mainWindow != nullptr ? mainWindow : this);
    QSize inner = twipsSize(kOpeningWidth, kOpeningHeight, dpi);
    const QMargins frame = frameMargins(mainWindow);
    const QScreen* display = mainWindow != nullptr ? mainWindow->screen() : QGuiApplication::primaryScreen();
    if (display != nullptr) {
        const QSize room = display->availableGeometry().size().shrunkBy(frame);
        inner = inner.boundedTo(room);
    }
    resize(inner);
    const QSize outer = inner.grownBy(frame);
    if (mainWindow != nullptr) {
        move(centredOver(mainWindow->frameGeometry(), outer));
    } else if (display != nullptr) {
        move(centredOver(display->availableGeometry(), outer));
    }
}

void frmGraphs::closeEvent(QCloseEvent* event) {
    // Nothing more is computed for a window on its way out.
    for (auto& [id, worker] : m_workers) {
        worker->cancel();
    }
    QWidget::closeEvent(event);
}

// ---- The list --------------------------------------------------------------------------------------

void frmGraphs::setFiles(const QStringList& paths) {
    const QString selected = m_current >= 0 ? m_files[static_cast<std::size_t>(m_current)].path : QString();
    cancelPasses();
    if (m_survey != 0) {
        stopWorker(m_survey);
        m_survey = 0;
    }
    m_cache.clear();
    m_files.clear();
    m_current = -1;
    std::vector<std::string> localPaths;
    for (const QString& path : paths) {
        m_files.push_back({path, QFile::encodeName(path).toStdString(), {}});
        localPaths.push_back(m_files.back().localPath);
    }
    {
        const QSignalBlocker quiet(lstFiles);
        lstFiles->clear();
        for (std::size_t index = 0; index < m_files.size(); ++index) {
            lstFiles->addItem(displayName(m_files[index].path));
            updateListItem(index);
        }
    }
    if (!localPaths.empty()) {
        const std::uint64_t id = ++m_lastWorker;
        m_workers[id] = startSurvey(this, std::move(localPaths),
                                    [this, id](std::size_t index, const std::string& why, bool final) {
                                        surveyArrived(id, index, QString::fromStdString(why), final);
                                    });
        m_survey = id;
    }
    const int row = std::max(0, static_cast<int>(paths.indexOf(selected)));
    if (m_files.empty()) {
        selectFile(-1);
        return;
    }
    const QSignalBlocker quiet(lstFiles);
    lstFiles->setCurrentRow(row);
    selectFile(row);
}

QStringList frmGraphs::files() const {
    QStringList paths;
    for (const ListedFile& file : m_files) {
        paths.append(file.path);
    }
    return paths;
}

void frmGraphs::updateListItem(std::size_t index) {
    QListWidgetItem* item = lstFiles->item(static_cast<int>(index));
    const ListedFile& file = m_files[index];
    const QString name = displayName(file.path);
    if (file.reason.isEmpty()) {
        item->setText(name);
        item->setIcon(QIcon());
        item->setToolTip(QDir::toNativeSeparators(file.path));
    } else {
        // The reason on a second line, so that a failed file is told apart at a glance.
        item->setText(name + QLatin1Char('\n') + file.reason);
        item->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
        item->setToolTip(QDir::toNativeSeparators(file.path) + QLatin1Char('\n') + file.reason);
    }
}

void frmGraphs::markFailed(std::size_t index, const QString& reason, bool noGraphs) {
    if (index >= m_files.size()) {
        return;
    }
    m_files[index].reason = reason;
    m_files[index].noGraphs = noGraphs;
    updateListItem(index);
}

void frmGraphs::surveyArrived(std::uint64_t id, std::size_t index, const QString& reason, bool final) {
    if (final) {
        m_workers.erase(id);
        m_survey = id == m_survey ? 0 : m_survey;
        return;
    }
    if (id != m_survey || reason.isEmpty()) {
        return;
    }
    markFailed(index, reason, true);
    if (static_cast<int>(index) == m_current && !m_whole) {
        // The pass over it finds nothing to draw either; the reason is shown now.
        selectFile(m_current);
    }
}

// ---- The selected file -----------------------------------------------------------------------------

void frmGraphs::selectFile(int row) {
    cancelPasses();
    m_current = row >= 0 && static_cast<std::size_t>(row) < m_files.size() ? row : -1;
    m_whole.reset();
    m_wholeDone = false;
    m_detail.reset();
    m_drawn.reset();
    m_view.BeginFrame = 0;
    m_view.EndFrame = -1;
    cmdWhole->setEnabled(false);
    cmdSave->setEnabled(false);
    lblStatus->clear();
    if (m_current < 0) {
        setWindowTitle(tr("Pelarion - Graphs"));
        showMessage(m_files.empty() ? tr("No files have been analysed yet. The files of the last analysis "
                                         "(File > Open) are listed here with their graphs.")
                                    : QString());
        return;
    }
    const ListedFile& file = m_files[static_cast<std::size_t>(m_current)];
    m_view.Title = displayName(file.path).toStdString();
    setWindowTitle(tr("Pelarion - Graphs - %1").arg(displayName(file.path)));
    if (file.noGraphs) {
        showMessage(displayName(file.path) + QStringLiteral("\n\n") + file.reason);
        return;
    }
    showGraphs();
    if (const CachedGraph* hit = cached()) {
        m_whole = hit->graph;
        m_wholeDone = true;
        cmdSave->setEnabled(true);
        scheduleRedraw(true);
        return;
    }
    startWholePass();
    scheduleRedraw(true);
}

void frmGraphs::fftSizeChanged() {
    if (m_current < 0 || m_files[static_cast<std::size_t>(m_current)].noGraphs) {
        return;
    }
    // The range and the axes stay; the pictures keep the data they show until new ones come.
    cancelPasses();
    m_detail.reset();
    m_wholeDone = false;
    cmdSave->setEnabled(false);
    if (const CachedGraph* hit = cached()) {
        m_whole = hit->graph;
        m_wholeDone = true;
        cmdSave->setEnabled(true);
        startDetailPass();
        scheduleRedraw(true);
        return;
    }
    startWholePass();
    updateStatus(nullptr);
}

void frmGraphs::showMessage(const QString& text) {
    lblMessage->setText(text);
    stkGraphs->setCurrentWidget(lblMessage);
    picLevels->setPicture(QImage());
    picSpectrogram->setPicture(QImage());
    updateReadout();
}

void frmGraphs::showGraphs() {
    stkGraphs->setCurrentWidget(m_graphsPage);
}

// ---- Workers ---------------------------------------------------------------------------------------

void frmGraphs::stopWorker(std::uint64_t id) {
    // It goes from the map when its last delivery comes, which every worker sends, stopped or not; by
    // then its thread is at its end, so waiting for it there is brief.
    const auto found = m_workers.find(id);
    if (found != m_workers.end()) {
        found->second->cancel();
    }
}

void frmGraphs::cancelPasses() {
    m_detailTimer.stop();
    for (std::uint64_t* pass : {&m_wholePass, &m_detailPass}) {
        if (*pass != 0) {
            stopWorker(*pass);
            *pass = 0;
        }
    }
}

GraphOptions frmGraphs::passOptions() const {
    GraphOptions options;
    options.Columns = kPassColumns;
    options.MostSlices = kPassSlices;
    options.FftSize = static_cast<std::size_t>(cboFftSize->currentData().toULongLong());
    return options;
}

void frmGraphs::startWholePass() {
    const std::uint64_t id = ++m_lastWorker;
    m_workers[id] = startGraphPass(this, m_files[static_cast<std::size_t>(m_current)].localPath,
                                   passOptions(), [this, id](std::shared_ptr<GraphData> graph, bool final) {
                                       wholeArrived(id, std::move(graph), final);
                                   });
    m_wholePass = id;
}

void frmGraphs::wholeArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final) {
    if (final) {
        m_workers.erase(id);
    }
    if (id != m_wholePass) {
        return;
    }
    m_whole = graph;
    if (!final) {
        updateStatus(graph.get());
        scheduleRedraw(false);
        return;
    }
    m_wholePass = 0;
    m_wholeDone = true;
    updateStatus(nullptr);
    if (graph->PerChannel.empty()) {
        const QString reason = QString::fromStdString(graph->Reason);
        markFailed(static_cast<std::size_t>(m_current), reason, true);
        showMessage(displayName(m_files[static_cast<std::size_t>(m_current)].path) + QStringLiteral("\n\n") +
                    reason);
        return;
    }
    if (graph->Status == GraphStatus::Done) {
        keepInCache(graph);
    } else {
        // Read part of the way: the graphs show what came, the list and the status line say why not all.
        markFailed(static_cast<std::size_t>(m_current), QString::fromStdString(graph->Reason), false);
    }
    cmdSave->setEnabled(true);
    if (zoomed()) {
        startDetailPass();
    }
    scheduleRedraw(true);
}

void frmGraphs::startDetailPass() {
    m_detailTimer.stop();
    if (m_detailPass != 0) {
        stopWorker(m_detailPass);
        m_detailPass = 0;
    }
    // The whole file first: its pass gives the report's markers, which a range's pass does not.
    if (!zoomed() || !m_wholeDone || !m_whole || m_whole->PerChannel.empty() || m_current < 0) {
        return;
    }
    if (m_detail && m_detail->BeginFrame == m_view.BeginFrame && m_detail->EndFrame == m_view.EndFrame) {
        return;
    }
    GraphOptions options = passOptions();
    options.BeginFrame = m_view.BeginFrame;
    options.EndFrame = m_view.EndFrame;
    const std::uint64_t id = ++m_lastWorker;
    m_workers[id] = startGraphPass(this, m_files[static_cast<std::size_t>(m_current)].localPath, options,
                                   [this, id](std::shared_ptr<GraphData> graph, bool final) {
                                       detailArrived(id, std::move(graph), final);
                                   });
    m_detailPass = id;
}

void frmGraphs::detailArrived(std::uint64_t id, std::shared_ptr<GraphData> graph, bool final) {
    if (final) {
        m_workers.erase(id);
    }
    if (id != m_detailPass) {
        return;
    }
    if (!final) {
        updateStatus(graph.get());
        return;
    }
    m_detailPass = 0;
    updateStatus(nullptr);
    if (graph->Status != GraphStatus::Done || graph->PerChannel.empty()) {
        return; // the stretched whole-file data stay
    }
    // A range's pass counts no report figures; the markers are the whole file's.
    graph->Levels = m_whole->Levels;
    m_detail = std::move(graph);
    scheduleRedraw(true);
}

const frmGraphs::CachedGraph* frmGraphs::cached() const {
    const std::string& path = m_files[static_cast<std::size_t>(m_current)].localPath;
    const std::size_t fft = passOptions().FftSize;
    for (const CachedGraph& entry : m_cache) {
        if (entry.localPath == path && entry.fftSize == fft) {
            return &entry;
        }
    }
    return nullptr;
}

void frmGraphs::keepInCache(std::shared_ptr<const GraphData> graph) {
    m_cache.push_front(
        {m_files[static_cast<std::size_t>(m_current)].localPath, graph->FftSize, std::move(graph)});
    while (m_cache.size() > kCachedFiles) {
        m_cache.pop_back();
    }
}

// ---- Range -----------------------------------------------------------------------------------------

std::shared_ptr<const GraphData> frmGraphs::dataForView() const {
    if (m_detail && zoomed() && m_detail->BeginFrame <= m_view.BeginFrame &&
        m_view.EndFrame <= m_detail->EndFrame) {
        return m_detail;
    }
    return m_whole;
}

void frmGraphs::setRange(double beginFrame, double endFrame) {
    if (!m_whole || m_whole->PerChannel.empty()) {
        return;
    }
    const auto frames = static_cast<double>(m_whole->FileFrames);
    const double width = std::clamp(endFrame - beginFrame, std::min(kLeastFrames, frames), frames);
    const double begin = std::clamp(beginFrame, 0.0, frames - width);
    auto first = static_cast<std::int64_t>(std::llround(begin));
    auto end = static_cast<std::int64_t>(std::llround(begin + width));
    if (first <= 0 && end >= m_whole->FileFrames) {
        first = 0;
        end = -1;
    }
    if (first == m_view.BeginFrame && end == m_view.EndFrame) {
        return;
    }
    m_view.BeginFrame = first;
    m_view.EndFrame = end;
    cmdWhole->setEnabled(zoomed());
    if (m_detailPass != 0) {
        stopWorker(m_detailPass);
        m_detailPass = 0;
        updateStatus(nullptr);
    }
    if (zoomed()) {
        m_detailTimer.start(kDetailAfterMs);
    } else {
        m_detailTimer.stop();
    }
    scheduleRedraw(true);
}

void frmGraphs::zoomAround(GraphPicture* picture, int x, double steps) {
    if (!m_drawn || m_drawn->PerChannel.empty()) {
        return;
    }
    const render::GraphGeometry geometry(*m_drawn, m_drawnView, picture->picture().size());
    const QRect lane = geometry.Lane(0);
    const auto begin = static_cast<double>(geometry.BeginFrame());
    const auto end = static_cast<double>(geometry.EndFrame());
    // The frame under the pointer stays under it.
    const double anchor =
        std::clamp(geometry.FrameAtX(std::clamp(x, lane.left(), lane.right() + 1)), begin, end);
    const double width = (end - begin) * std::pow(kZoomPerNotch, steps);
    const double share = (anchor - begin) / (end - begin);
    setRange(anchor - share * width, anchor - share * width + width);
}

void frmGraphs::chooseRange(GraphPicture* picture, int fromX, int toX) {
    if (!m_drawn || m_drawn->PerChannel.empty()) {
        return;
    }
    const render::GraphGeometry geometry(*m_drawn, m_drawnView, picture->picture().size());
    const QRect lane = geometry.Lane(0);
    const int left = std::clamp(std::min(fromX, toX), lane.left(), lane.right() + 1);
    const int right = std::clamp(std::max(fromX, toX), lane.left(), lane.right() + 1);
    if (right <= left) {
        return;
    }
    setRange(geometry.FrameAtX(left), geometry.FrameAtX(right));
}

void frmGraphs::showWholeFile() {
    if (m_whole) {
        setRange(0.0, static_cast<double>(m_whole->FileFrames));
    }
}

// ---- Pictures and readout --------------------------------------------------------------------------

void frmGraphs::scheduleRedraw(bool soon) {
    if (soon) {
        m_redrawTimer.start(0);
        return;
    }
    if (!m_redrawTimer.isActive()) {
        const qint64 since = m_lastRedraw.isValid() ? m_lastRedraw.elapsed() : kRedrawEveryMs;
        m_redrawTimer.start(static_cast<int>(std::max<qint64>(0, kRedrawEveryMs - since)));
    }
}

void frmGraphs::redraw() {
    m_lastRedraw.start();
    m_drawn = dataForView();
    m_drawnView = m_view;
    if (!m_drawn || stkGraphs->currentWidget() != m_graphsPage) {
        picLevels->setPicture(QImage());
        picSpectrogram->setPicture(QImage());
    } else {
        picLevels->setPicture(render::DrawLevels(*m_drawn, m_drawnView, picLevels->size()));
        picSpectrogram->setPicture(render::DrawSpectrogram(*m_drawn, m_drawnView, picSpectrogram->size()));
    }
    updateReadout();
}

void frmGraphs::pointerMoved(GraphPicture* picture, QPoint point) {
    m_pointerOn = picture;
    m_pointer = point;
    updateReadout();
}

void frmGraphs::pointerLeft() {
    m_pointerOn.clear();
    updateReadout();
}

void frmGraphs::updateReadout() {
    QString text;
    if (m_drawn && !m_drawn->PerChannel.empty() && !m_pointerOn.isNull() &&
        m_pointerOn->picture().size() == m_pointerOn->size()) {
        const render::GraphGeometry geometry(*m_drawn, m_drawnView, m_pointerOn->picture().size());
        const QString separator = QStringLiteral("   ");
        if (m_pointerOn == picLevels) {
            if (const auto reading = render::ReadLevels(geometry, m_pointer)) {
                text = tr("Channel %1").arg(reading->Channel + 1) + separator +
                       secondsText(reading->Seconds) + separator +
                       tr("Level %1 = %2").arg(percentText(reading->Level), dbText(reading->LevelDb));
                if (reading->Envelope) {
                    text += separator + tr("Here: %1 to %2, RMS %3")
                                            .arg(percentText(reading->Envelope->Min),
                                                 percentText(reading->Envelope->Max),
                                                 percentText(reading->Envelope->Rms));
                }
            }
        } else if (const auto reading = render::ReadSpectrogram(geometry, m_pointer)) {
            text = tr("Channel %1").arg(reading->Channel + 1) + separator + secondsText(reading->Seconds) +
                   separator + hzText(reading->Hz);
            if (reading->Db) {
                text += separator + dbText(*reading->Db);
            }
        }
    }
    if (text.isEmpty() && m_drawn && !m_drawn->PerChannel.empty()) {
        // Away from the graphs: what is shown, and how to change it.
        const bool range = m_drawnView.EndFrame >= 0;
        const auto begin = static_cast<double>(range ? m_drawnView.BeginFrame : m_drawn->BeginFrame);
        const auto end = static_cast<double>(range ? m_drawnView.EndFrame : m_drawn->EndFrame);
        text = tr("%1 to %2 of %3")
                   .arg(secondsText(m_drawn->Seconds(begin)), secondsText(m_drawn->Seconds(end)),
                        secondsText(m_drawn->Seconds(static_cast<double>(m_drawn->FileFrames)))) +
               QStringLiteral("   ") +
               tr("Wheel: zoom in or out; drag: choose a time range; double-click: the whole file");
    }
    lblReadout->setText(text);
}

void frmGraphs::updateStatus(const GraphData* partial) {
    if (partial != nullptr && partial->RangeFrames() > 0) {
        const double share =
            static_cast<double>(partial->FramesDone) / static_cast<double>(partial->RangeFrames());
        const QString what = m_detailPass != 0 && m_wholePass == 0 ? tr("Computing the range: %1 %")
                                                                   : tr("Computing the graphs: %1 %");
        lblStatus->setText(what.arg(static_cast<int>(share * 100)));
        return;
    }
    if (m_wholePass != 0 || m_detailPass != 0) {
        lblStatus->setText(tr("Computing the graphs..."));
        return;
    }
    if (m_whole && m_whole->Status != GraphStatus::Done && !m_whole->PerChannel.empty()) {
        lblStatus->setText(QString::fromStdString(m_whole->Reason));
        return;
    }
    lblStatus->clear();
}

// ---- Save ------------------------------------------------------------------------------------------

void frmGraphs::saveWithDialog() {
    if (m_current < 0) {
        return;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    const QString name = QFileInfo(m_files[static_cast<std::size_t>(m_current)].path).completeBaseName() +
                         QStringLiteral(".png");
    QString path = QFileDialog::getSaveFileName(this, tr("Save picture"), QDir(folder).filePath(name),
                                                tr("PNG pictures (*.png)"));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".png");
    }
    savePicture(path);
}

bool frmGraphs::savePicture(const QString& path) {
    const std::shared_ptr<const GraphData> graph = dataForView();
    QString reason = tr("There are no graphs to save.");
    if (graph && !graph->PerChannel.empty() && writePicture(*graph, path, reason)) {
        return true;
    }
    QMessageBox::warning(
        this, tr("Save picture"),
        tr("The picture could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), reason),
        QMessageBox::Ok);
    return false;
}

bool frmGraphs::writePicture(const GraphData& graph, const QString& path, QString& reason) const {
    // Drawing and writing take a moment at this size: the busy pointer meanwhile, the arrow back after
    // whatever happens.
    struct BusyPointer {
        BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
        BusyPointer(const BusyPointer&) = delete;
        BusyPointer& operator=(const BusyPointer&) = delete;
    } busy;
    // The window's view at a size of its own, so that a saved picture does not depend on the window's.
    const QSize size = render::kDefaultPictureSize;
    QImage picture(size.width(), 2 * size.height(), QImage::Format_RGB32);
    picture.fill(Qt::white);
    {
        QPainter painter(&picture);
        painter.drawImage(0, 0, render::DrawLevels(graph, m_view, size));
        painter.drawImage(0, size.height(), render::DrawSpectrogram(graph, m_view, size));
    }
    return render::SavePng(picture, path, reason);
}

} // namespace pelarion::ui
