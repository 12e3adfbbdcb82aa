#include "frm_graphs.h"

#include "graph_model.h"
#include "graph_picture.h"
#include "graph_pictures.h"
#include "twips.h"
#include "window_placement.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace pelarion::ui {

namespace {

// Opening size in twips (about 1000 x 750 pixels at 96 dpi), made smaller on a smaller screen.
constexpr double kOpeningWidth = 15000;
constexpr double kOpeningHeight = 11250;

// While data fill in, the pictures are drawn at most this often: each drawing takes a few hundredths of
// a second, which would otherwise keep the window from the user's input.
constexpr qint64 kRedrawEveryMs = 200;

QString displayName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

frmGraphs::frmGraphs(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Window), m_model(std::make_unique<GraphModel>()) {
    setObjectName(QStringLiteral("frmGraphs"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Pelarion - Graphs"));
    setWindowIcon(QIcon(QStringLiteral(":/pelarion/pelarion.png")));

    m_redrawTimer.setSingleShot(true);
    connect(&m_redrawTimer, &QTimer::timeout, this, &frmGraphs::redraw);

    createControls();
    createActions();
    connect(m_model.get(), &GraphModel::filesChanged, this, &frmGraphs::showFiles);
    connect(m_model.get(), &GraphModel::fileChanged, this, &frmGraphs::updateListItem);
    connect(m_model.get(), &GraphModel::stateChanged, this, &frmGraphs::showState);
    connect(m_model.get(), &GraphModel::redrawNeeded, this, &frmGraphs::scheduleRedraw);
    placeOverMainWindow(*this, mainWindow, kOpeningWidth, kOpeningHeight);
    showState();
    // The arrow keys go through the files from the start.
    lstFiles->setFocus();
}

// The model goes first (waiting for its workers), while the controls it reports to are still there.
frmGraphs::~frmGraphs() = default;

void frmGraphs::createControls() {
    lstFiles = new QListWidget;
    lstFiles->setObjectName(QStringLiteral("lstFiles"));
    lstFiles->setTextElideMode(Qt::ElideMiddle);
    lstFiles->setSpacing(2);
    connect(lstFiles, &QListWidget::currentRowChanged, m_model.get(), &GraphModel::select);

    chkDbfs = new QCheckBox(tr("Levels in &dBFS"));
    chkDbfs->setObjectName(QStringLiteral("chkDbfs"));
    connect(chkDbfs, &QCheckBox::toggled, this, [this](bool on) {
        m_model->setLevelAxis(on ? render::LevelAxis::Dbfs : render::LevelAxis::Percent);
    });

    chkLogFrequencies = new QCheckBox(tr("&Logarithmic frequencies"));
    chkLogFrequencies->setObjectName(QStringLiteral("chkLogFrequencies"));
    connect(chkLogFrequencies, &QCheckBox::toggled, this, [this](bool on) {
        m_model->setFrequencyAxis(on ? render::FrequencyAxis::Logarithmic : render::FrequencyAxis::Linear);
    });

    auto* fftLabel = new QLabel(tr("&FFT size:"));
    cboFftSize = new QComboBox;
    cboFftSize->setObjectName(QStringLiteral("cboFftSize"));
    for (const std::size_t size : GraphModel::kFftSizes) {
        cboFftSize->addItem(QString::number(size), QVariant::fromValue(static_cast<qulonglong>(size)));
    }
    cboFftSize->setCurrentIndex(
        cboFftSize->findData(QVariant::fromValue(static_cast<qulonglong>(GraphModel::kDefaultFftSize))));
    cboFftSize->setToolTip(tr("Length of the Hann window of each spectrum, in samples"));
    fftLabel->setBuddy(cboFftSize);
    connect(cboFftSize, &QComboBox::currentIndexChanged, this, [this] {
        m_model->setFftSize(static_cast<std::size_t>(cboFftSize->currentData().toULongLong()));
    });

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    // The status comes and goes with the passes: its length must never lay the pictures out anew.
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblStatus->setMinimumWidth(1);

    cmdWhole = new QPushButton(tr("&Whole file"));
    cmdWhole->setObjectName(QStringLiteral("cmdWhole"));
    cmdWhole->setToolTip(tr("Back to the whole file (or double-click a graph)"));
    connect(cmdWhole, &QPushButton::clicked, m_model.get(), &GraphModel::showWholeFile);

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
    picLoudness = new GraphPicture;
    picLoudness->setObjectName(QStringLiteral("picLoudness"));
    for (GraphPicture* picture : {picLevels, picSpectrogram, picLoudness}) {
        // The model counts in the picture's pixels, the widget in its own.
        const auto pictureX = [picture](int x) { return picture->toPicturePixels(QPoint(x, 0)).x(); };
        connect(picture, &GraphPicture::zoomRequested, this, [this, picture, pictureX](int x, double steps) {
            m_model->zoomAround(picture->picture().size(), pictureX(x), steps);
        });
        connect(picture, &GraphPicture::rangeChosen, this, [this, picture, pictureX](int fromX, int toX) {
            m_model->chooseRange(picture->picture().size(), pictureX(fromX), pictureX(toX));
        });
        connect(picture, &GraphPicture::wholeRequested, m_model.get(), &GraphModel::showWholeFile);
        connect(picture, &GraphPicture::pointerMoved, this,
                [this, picture](QPoint point) { pointerMoved(picture, point); });
        connect(picture, &GraphPicture::pointerLeft, this, &frmGraphs::pointerLeft);
        connect(picture, &GraphPicture::resized, this, [this] { scheduleRedraw(true); });
    }
    m_graphsPage = new QWidget;
    auto* pictures = new QVBoxLayout(m_graphsPage);
    pictures->setContentsMargins(0, 0, 0, 0);
    pictures->setSpacing(0);
    // The loudness has one lane, the others one per channel.
    pictures->addWidget(picLevels, 3);
    pictures->addWidget(picSpectrogram, 3);
    pictures->addWidget(picLoudness, 2);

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
    lblReadout->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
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

void frmGraphs::createActions() {
    // Shortcuts of the whole window, whichever control has the focus.
    const auto addKeys = [this](const char* name, const QString& text, const QList<QKeySequence>& keys,
                                auto slot) {
        auto* action = new QAction(text, this);
        action->setObjectName(QLatin1String(name));
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
    };
    addKeys("actClose", tr("Close"), {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)},
            [this] { close(); });
    addKeys("actZoomIn", tr("Zoom in"),
            {QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal), QKeySequence(QKeySequence::ZoomIn)},
            [this] { zoomByKey(1.0); });
    addKeys("actZoomOut", tr("Zoom out"), {QKeySequence(Qt::Key_Minus), QKeySequence(QKeySequence::ZoomOut)},
            [this] { zoomByKey(-1.0); });
    addKeys("actEarlier", tr("Earlier"), {QKeySequence(Qt::Key_Left)}, [this] { m_model->pan(-1); });
    addKeys("actLater", tr("Later"), {QKeySequence(Qt::Key_Right)}, [this] { m_model->pan(1); });
    addKeys("actWholeFile", tr("Whole file"), {QKeySequence(Qt::Key_Home)},
            [this] { m_model->showWholeFile(); });
}

void frmGraphs::zoomByKey(double steps) {
    if (!m_pointerOn.isNull() && m_pointerOn->pictureFits()) {
        m_model->zoomAround(m_pointerOn->picture().size(), m_pointerOn->toPicturePixels(m_pointer).x(),
                            steps);
    } else {
        m_model->zoomAroundMiddle(steps);
    }
}

void frmGraphs::closeEvent(QCloseEvent* event) {
    // Nothing more is computed for a window on its way out.
    m_model->cancelAll();
    QWidget::closeEvent(event);
}

// ---- The list --------------------------------------------------------------------------------------

void frmGraphs::setFiles(const QStringList& paths) {
    m_model->setFiles(paths);
}

QStringList frmGraphs::files() const {
    return m_model->files();
}

void frmGraphs::selectFile(const QString& path) {
    const int row = static_cast<int>(m_model->files().indexOf(path));
    if (row >= 0) {
        lstFiles->setCurrentRow(row);
    }
}

void frmGraphs::showFiles() {
    const QSignalBlocker quiet(lstFiles);
    lstFiles->clear();
    for (int index = 0; index < static_cast<int>(m_model->listed().size()); ++index) {
        lstFiles->addItem(QString());
        updateListItem(index);
    }
    lstFiles->setCurrentRow(m_model->current());
}

void frmGraphs::updateListItem(int index) {
    QListWidgetItem* item = lstFiles->item(index);
    const GraphModel::ListedFile& file = m_model->listed()[static_cast<std::size_t>(index)];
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

// ---- The selected file -----------------------------------------------------------------------------

const GraphData* frmGraphs::shownData() const {
    return m_model->shownData();
}

const render::GraphView& frmGraphs::shownView() const {
    return m_model->shownView();
}

bool frmGraphs::wholeFileDone() const {
    return m_model->wholeFileDone();
}

void frmGraphs::showState() {
    setWindowTitle(m_model->title());
    cmdWhole->setEnabled(m_model->zoomed());
    cmdSave->setEnabled(m_model->canSave());
    lblStatus->setText(m_model->status());
    if (m_model->showsMessage()) {
        lblMessage->setText(m_model->message());
        stkGraphs->setCurrentWidget(lblMessage);
        for (GraphPicture* picture : {picLevels, picSpectrogram, picLoudness}) {
            picture->setPicture(QImage());
        }
    } else {
        stkGraphs->setCurrentWidget(m_graphsPage);
    }
    updateReadout();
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
    // All three pictures lie on one screen: the window's ratio.
    const double ratio = devicePixelRatioF();
    m_model->markShown(ratio);
    const GraphData* shown = m_model->shownData();
    if (shown == nullptr || m_model->showsMessage()) {
        for (GraphPicture* picture : {picLevels, picSpectrogram, picLoudness}) {
            picture->setPicture(QImage());
        }
    } else {
        const render::GraphView& view = m_model->shownView();
        const auto show = [ratio](GraphPicture* picture, QImage image) {
            image.setDevicePixelRatio(ratio);
            picture->setPicture(image);
        };
        show(picLevels, render::DrawLevels(*shown, view, picLevels->pixelSize()));
        show(picSpectrogram, render::DrawSpectrogram(*shown, view, picSpectrogram->pixelSize()));
        show(picLoudness,
             render::DrawLoudness(*shown, *m_model->shownLoudness(), view, picLoudness->pixelSize()));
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
    std::optional<GraphModel::Pointer> pointer;
    // A picture not yet drawn again at its widget's size is read as if the pointer were away.
    if (!m_pointerOn.isNull() && m_pointerOn->pictureFits()) {
        const GraphModel::Picture on = m_pointerOn == picLevels        ? GraphModel::Picture::Levels
                                       : m_pointerOn == picSpectrogram ? GraphModel::Picture::Spectrogram
                                                                       : GraphModel::Picture::Loudness;
        pointer =
            GraphModel::Pointer{on, m_pointerOn->picture().size(), m_pointerOn->toPicturePixels(m_pointer)};
    }
    lblReadout->setText(m_model->readout(pointer));
}

// ---- Save ------------------------------------------------------------------------------------------

void frmGraphs::saveWithDialog() {
    if (m_model->current() < 0) {
        return;
    }
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    QString path = QFileDialog::getSaveFileName(this, tr("Save picture"),
                                                QDir(folder).filePath(m_model->pictureFileName()),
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
    QString reason;
    {
        // Drawing and writing take a moment at this size: the busy pointer meanwhile, the arrow back after
        // whatever happens.
        struct BusyPointer {
            BusyPointer() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
            BusyPointer(const BusyPointer&) = delete;
            BusyPointer& operator=(const BusyPointer&) = delete;
        } busy;
        if (m_model->savePicture(path, reason)) {
            return true;
        }
    }
    QMessageBox::warning(
        this, tr("Save picture"),
        tr("The picture could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), reason),
        QMessageBox::Ok);
    return false;
}

} // namespace pelarion::ui
