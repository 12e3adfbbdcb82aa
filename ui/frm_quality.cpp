#include "frm_quality.h"

#include "qc/quality_profile.h"
#include "quality_model.h"
#include "twips.h"
#include "window_placement.h"

#include <QAbstractItemView>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSizePolicy>
#include <QStandardPaths>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace pelarion::ui {

namespace {

// Opening size in twips (about 1200 x 550 pixels at 96 dpi, the width of all columns), made smaller on a
// smaller screen.
constexpr double kOpeningWidth = 18000;
constexpr double kOpeningHeight = 8250;

} // namespace

frmQuality::frmQuality(QWidget* mainWindow, std::unique_ptr<QualityJobs> jobs)
    : QWidget(mainWindow, Qt::Window), m_model(new QualityTableModel(std::move(jobs), this)),
      m_sorted(new QualitySortProxy(this)) {
    setObjectName(QStringLiteral("frmQuality"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Pelarion - Quality"));
    setWindowIcon(QIcon(QStringLiteral(":/pelarion/pelarion.png")));

    m_model->setDecimalSeparator(QLocale::system().decimalPoint());
    m_sorted->setSourceModel(m_model);
    createControls();
    connect(m_model, &QualityTableModel::progressChanged, this, &frmQuality::showProgress);
    placeOverMainWindow(*this, mainWindow, kOpeningWidth, kOpeningHeight);
    showProgress();
    tblQuality->setFocus();
}

frmQuality::~frmQuality() = default;

void frmQuality::createControls() {
    auto* profileLabel = new QLabel(tr("&Profile:"));
    cboProfile = new QComboBox;
    cboProfile->setObjectName(QStringLiteral("cboProfile"));
    cboProfile->setToolTip(tr("The delivery norm the files are judged by"));
    for (const QualityProfile& profile : QualityProfiles()) {
        cboProfile->addItem(QString::fromStdString(profile.Name));
    }
    if (cboProfile->count() == 0) {
        cboProfile->addItem(tr("(none)"));
        cboProfile->setEnabled(false);
    }
    profileLabel->setBuddy(cboProfile);
    connect(cboProfile, &QComboBox::currentIndexChanged, this, &frmQuality::chooseProfile);
    chooseProfile(cboProfile->currentIndex());

    cmdCopy = new QPushButton(tr("&Copy as TSV"));
    cmdCopy->setObjectName(QStringLiteral("cmdCopy"));
    cmdCopy->setToolTip(tr("The table, as sorted, to the clipboard as tab-separated values"));
    connect(cmdCopy, &QPushButton::clicked, this, &frmQuality::copyToClipboard);

    cmdSave = new QPushButton(tr("&Save as TSV..."));
    cmdSave->setObjectName(QStringLiteral("cmdSave"));
    connect(cmdSave, &QPushButton::clicked, this, &frmQuality::saveWithDialog);

    auto* controls = new QHBoxLayout;
    controls->addWidget(profileLabel);
    controls->addWidget(cboProfile);
    controls->addStretch(1);
    controls->addWidget(cmdCopy);
    controls->addWidget(cmdSave);

    tblQuality = new QTableView;
    tblQuality->setObjectName(QStringLiteral("tblQuality"));
    tblQuality->setModel(m_sorted);
    tblQuality->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblQuality->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tblQuality->setAlternatingRowColors(true);
    tblQuality->setWordWrap(false);
    tblQuality->setTextElideMode(Qt::ElideMiddle);
    tblQuality->verticalHeader()->hide();
    tblQuality->verticalHeader()->setDefaultSectionSize(tblQuality->fontMetrics().height() + 8);
    tblQuality->horizontalHeader()->setHighlightSections(false);
    tblQuality->horizontalHeader()->setStretchLastSection(true);
    // The run's order until a column is clicked.
    tblQuality->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    tblQuality->setSortingEnabled(true);
    fitColumns();
    connect(tblQuality, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const QString path = m_model->path(m_sorted->mapToSource(index).row());
        if (!path.isEmpty()) {
            emit graphsRequested(path);
        }
    });

    prgQuality = new QProgressBar;
    prgQuality->setObjectName(QStringLiteral("prgQuality"));
    prgQuality->setTextVisible(false);
    prgQuality->setMaximumWidth(240);

    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    lblStatus->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    lblStatus->setMinimumWidth(1);

    cmdCancel = new QPushButton(tr("Cancel"));
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setToolTip(tr("Stop measuring; the files measured so far stay"));
    connect(cmdCancel, &QPushButton::clicked, m_model, &QualityTableModel::cancel);

    auto* progress = new QHBoxLayout;
    progress->addWidget(prgQuality);
    progress->addWidget(lblStatus, 1);
    progress->addWidget(cmdCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(tblQuality, 1);
    layout->addLayout(progress);
}

void frmQuality::closeEvent(QCloseEvent* event) {
    // Nothing more is measured for a window on its way out.
    m_model->cancel();
    QWidget::closeEvent(event);
}

void frmQuality::fitColumns() {
    // The widest of the title's lines and the cells: the header's own size hint keeps room for a sort
    // arrow beside the title, which makes the table half as wide again as its figures.
    const QFontMetrics titles(tblQuality->horizontalHeader()->font());
    const int margin = 2 * tblQuality->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, tblQuality) + 8;
    for (int column = 0; column < QualityTableModel::ColumnCount; ++column) {
        int width = 0;
        const QString title = m_model->headerData(column, Qt::Horizontal).toString();
        for (const QString& line : title.split(QLatin1Char('\n'))) {
            width = std::max(width, titles.horizontalAdvance(line) + margin);
        }
        // The cells' widest, through the base, where the call is public.
        const QAbstractItemView* view = tblQuality;
        tblQuality->setColumnWidth(column, std::max(width, view->sizeHintForColumn(column)));
    }
}

void frmQuality::setFiles(const QStringList& paths) {
    m_model->setFiles(paths);
    fitColumns();
}

QStringList frmQuality::files() const {
    return m_model->files();
}

void frmQuality::chooseProfile(int index) {
    const auto profiles = QualityProfiles();
    if (index >= 0 && static_cast<std::size_t>(index) < profiles.size()) {
        m_model->setProfile(profiles[static_cast<std::size_t>(index)]);
    } else {
        m_model->setProfile(std::nullopt);
    }
}

void frmQuality::showProgress() {
    const int files = m_model->rowCount();
    prgQuality->setRange(0, std::max(files, 1));
    prgQuality->setValue(files == 0 ? 0 : m_model->finishedCount());
    lblStatus->setText(m_model->status());
    cmdCancel->setEnabled(m_model->running());
    if (!m_model->running()) {
        // The figures are all in: the columns fit them.
        fitColumns();
    }
}

// ---- Copy and save -----------------------------------------------------------------------------------

QString frmQuality::tsvText() const {
    return m_model->tsvText(m_sorted->sourceRows());
}

void frmQuality::copyToClipboard() {
    QGuiApplication::clipboard()->setText(tsvText());
}

void frmQuality::saveWithDialog() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        folder = QDir::homePath();
    }
    QString path = QFileDialog::getSaveFileName(this, tr("Save as TSV"),
                                                QDir(folder).filePath(QStringLiteral("quality.tsv")),
                                                tr("Tab-separated values (*.tsv);;All files (*)"));
    if (path.isEmpty()) {
        return;
    }
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".tsv");
    }
    saveTsv(path);
}

bool frmQuality::saveTsv(const QString& path) {
    QString reason;
    if (m_model->saveTsv(path, m_sorted->sourceRows(), reason)) {
        return true;
    }
    QMessageBox::warning(
        this, tr("Save as TSV"),
        tr("The table could not be saved to %1:\n%2").arg(QDir::toNativeSeparators(path), reason),
        QMessageBox::Ok);
    return false;
}

} // namespace pelarion::ui
