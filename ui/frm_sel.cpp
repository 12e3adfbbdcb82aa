#include "frm_sel.h"

#include "dialog_font.h"
#include "dir_list.h"
#include "drive_list.h"
#include "file_list.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "system_paths.h"
#include "twips.h"
#include "window_placement.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>

#include <string>
#include <vector>

namespace pelarion::ui {

namespace {

// The folder a new dialog starts in: the process's current directory, or, when that has gone or can no
// longer be read, the nearest folder above it that can, else the home folder.
QString startFolder() {
    QString why;
    QString folder = QDir::currentPath();
    while (!folder.isEmpty()) {
        if (canReadFolder(folder, why)) {
            return folder;
        }
        if (QDir(folder).isRoot()) {
            break;
        }
        folder = QDir::cleanPath(folder + QStringLiteral("/.."));
    }
    return canReadFolder(QDir::homePath(), why) ? QDir::homePath() : QDir::rootPath();
}

} // namespace

frmSel::frmSel(AnalysisState& state, ResultView& view, QWidget* parent)
    : QDialog(parent), m_state(state), m_view(view) {
    setObjectName(QStringLiteral("frmSel"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Select WAV-file"));
    // Fixed frame: a close button, no minimize or maximize button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8.25, true));

    // Laid out for, and centred on, the screen of the main window.
    QWidget* mainWindow = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    const double dpi = logicalDpi(mainWindow != nullptr ? mainWindow : this);
    setFixedSize(twipsSize(7965, 4830, dpi));

    cmdDisp = new QPushButton(QStringLiteral("OK"), this);
    cmdDisp->setObjectName(QStringLiteral("cmdDisp"));
    cmdDisp->setGeometry(twipsRect(120, 4200, 1575, 495, dpi));
    cmdDisp->setDefault(true);

    cmdEsc = new QPushButton(QStringLiteral("Cancel"), this);
    cmdEsc->setObjectName(QStringLiteral("cmdEsc"));
    cmdEsc->setGeometry(twipsRect(1920, 4200, 1455, 495, dpi));

    Drive1 = new DriveList(this);
    Drive1->setObjectName(QStringLiteral("Drive1"));
    Drive1->setGeometry(twipsRect(120, 120, 3255, 315, dpi));

    Dir1 = new DirList(this);
    Dir1->setObjectName(QStringLiteral("Dir1"));
    Dir1->setGeometry(twipsRect(120, 600, 3255, 3465, dpi));

    File1 = new FileList(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(twipsRect(3600, 120, 4215, 4515, dpi));

    setTabOrder(cmdDisp, cmdEsc);
    setTabOrder(cmdEsc, Drive1);
    setTabOrder(Drive1, Dir1);
    setTabOrder(Dir1, File1);

    // The lists start from the process's current directory.
    const QString start = startFolder();
    Drive1->setDrive(start);
    QString why;
    Dir1->setPath(start, Drive1->rootOf(start), why);
    File1->setPath(start);
    QDir::setCurrent(start);

    connect(Drive1, &QComboBox::currentIndexChanged, this, &frmSel::Drive1_Change);
    connect(Dir1, &QListWidget::itemDoubleClicked, this, &frmSel::openDir1Entry);
    connect(File1, &QListWidget::itemDoubleClicked, this, &frmSel::File1_DblClick);
    connect(cmdDisp, &QPushButton::clicked, this, &frmSel::cmdDisp_Click);
    connect(cmdEsc, &QPushButton::clicked, this, &frmSel::cmdEsc_Click);

    Form_Load();

    // The frame the dialog will get is foreseen from the main window's.
    const QSize outer = size().grownBy(frameMargins(mainWindow));
    if (const QScreen* home = mainWindow != nullptr ? mainWindow->screen() : screen(); home != nullptr) {
        move(centredOver(home->availableGeometry(), outer));
    }
    cmdDisp->setFocus();
}

frmSel::~frmSel() = default;

void frmSel::keyPressEvent(QKeyEvent* event) {
    // Cancel is not bound to Escape, and the dialog has no other use for it.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmSel::Form_Load() {
    if (!m_state.FirstOpen || m_state.AppFolder.empty()) {
        return;
    }
    const QString appFolder = QDir::cleanPath(QFile::decodeName(m_state.AppFolder.c_str()));
    Drive1->setDrive(appFolder); // runs Drive1_Change when the drive changes
    setDir1Path(appFolder);
}

void frmSel::Drive1_Change() {
    const QString root = Drive1->drive();
    // The drive's current directory: the process's one if it lies on that drive, else the drive's root.
    const QString current = QDir::currentPath();
    QString why;
    const QString folder = Drive1->rootOf(current) == root && canReadFolder(current, why) ? current : root;
    const bool ready = canReadFolder(folder, why);
    if (!ready) {
        showFailure(
            QStringLiteral("The drive %1 is not ready: %2.").arg(QDir::toNativeSeparators(root), why));
    }
    if (ready && setDir1Path(folder)) {
        QDir::setCurrent(Dir1->path());
        return;
    }
    // The drive list goes back to the drive of the folder still shown.
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(Dir1->path());
}

void frmSel::Dir1_Change() {
    File1->setPath(Dir1->path());
    QDir::setCurrent(Dir1->path());
    // A folder can hold the mount point of another volume; the drive list follows onto it.
    const QSignalBlocker quiet(Drive1);
    Drive1->setDrive(Dir1->path());
}

void frmSel::openDir1Entry(QListWidgetItem* item) {
    setDir1Path(DirList::entryPath(item));
}

void frmSel::File1_DblClick() {
    cmdDisp_Click();
}

void frmSel::cmdDisp_Click() {
    std::vector<std::string> chosen;
    for (int row = 0; row < File1->count(); ++row) {
        if (File1->item(row)->isSelected()) {
            chosen.push_back(QFile::encodeName(File1->fullPath(row)).toStdString());
        }
    }
    if (chosen.empty()) {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Message"),
                        QStringLiteral("You must at least select 1 valid file!"), QMessageBox::Ok, this);
        box.exec();
        return;
    }
    // The dialog goes before the analysis starts. Closing it schedules its deletion, so only locals are
    // used from here on.
    AnalysisState& state = m_state;
    ResultView& view = m_view;
    state.SelectedFiles = std::move(chosen);
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size()) - 1;
    close();
    RunAnalysis(state, view);
}

void frmSel::cmdEsc_Click() {
    m_state.LastFileIndex = 0;
    close();
}

bool frmSel::setDir1Path(const QString& folder) {
    if (folder.isEmpty() || folder == Dir1->path()) {
        return true;
    }
    QString why;
    if (!Dir1->setPath(folder, Drive1->rootOf(folder), why)) {
        showFailure(
            QStringLiteral("The folder %1 cannot be read: %2.").arg(QDir::toNativeSeparators(folder), why));
        return false;
    }
    Dir1_Change();
    return true;
}

void frmSel::showFailure(const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Warning"), text, QMessageBox::Ok, this);
    box.exec();
}

} // namespace pelarion::ui
