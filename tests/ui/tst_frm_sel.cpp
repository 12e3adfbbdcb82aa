#include "dir_list.h"
#include "drive_list.h"
#include "file_list.h"
#include "frm_sel.h"
#include "message_box_closer.h"
#include "recording_view.h"
#include "report/analysis_state.h"
#include "system_paths.h"
#include "twips.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

using pelarion::test::MessageBoxCloser;
using pelarion::ui::DirList;
using pelarion::ui::Drive;
using pelarion::ui::DriveList;
using pelarion::ui::FileList;
using pelarion::ui::frmSel;
using pelarion::ui::MountedVolume;

namespace {

bool AnyDialogVisible() {
    const auto windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [](const QWidget* w) {
        return qobject_cast<const frmSel*>(w) != nullptr && w->isVisible();
    });
}

// Records the engine's calls and whether a file selection dialog was still on the screen when the first
// text was shown.
class WatchingView final : public pelarion::ResultView {
public:
    explicit WatchingView(const pelarion::AnalysisState& state) : Recorded(state) {}

    void ShowResult() override {
        if (Recorded.Shown.empty()) {
            DialogVisibleAtFirstShow = AnyDialogVisible();
        }
        Recorded.ShowResult();
    }
    void Refresh() override { Recorded.Refresh(); }
    void PrintDiagnostic(std::string_view text) override { Recorded.PrintDiagnostic(text); }
    void SetBusy(bool flag) override { Recorded.SetBusy(flag); }

    pelarion::test::RecordingView Recorded;
    bool DialogVisibleAtFirstShow = false;
};

QStringList Names(const QListWidget* list) {
    QStringList names;
    for (int row = 0; row < list->count(); ++row) {
        names.append(list->item(row)->text());
    }
    return names;
}

int RowOf(const QListWidget* list, const QString& text) {
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? -1 : list->row(found.first());
}

QPoint RowCentre(const QListWidget* list, int row) {
    return list->visualItemRect(list->item(row)).center();
}

void ClickRow(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, RowCentre(list, row));
}

// A double-click as the system delivers it: press, release, double-click press, release.
void DoubleClickRow(QListWidget* list, int row) {
    const QPoint at = RowCentre(list, row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void OpenFolderEntry(QListWidget* dir1, const QString& name) {
    const int row = RowOf(dir1, name);
    QVERIFY2(row >= 0, qPrintable(name));
    DoubleClickRow(dir1, row);
}

std::vector<std::string> Paths(const QStringList& paths) {
    std::vector<std::string> result;
    for (const QString& path : paths) {
        result.push_back(QFile::encodeName(path).toStdString());
    }
    return result;
}

QString Canonical(const QString& path) {
    return QFileInfo(path).canonicalFilePath();
}

} // namespace

class tst_frm_sel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase() { m_main.reset(); }

    // Helpers of the dialog
    void naturalOrder_data();
    void naturalOrder();
    void browsableDrives_data();
    void browsableDrives();
    void driveRootOf_data();
    void driveRootOf();
    void joinPath_data();
    void joinPath();

    // The window
    void layout_data();
    void layout();
    void frameCaptionAndFont();
    void centredOnScreen();
    void focusAndTabOrder();
    void escapeDoesNothingEnterPressesOk();

    // The lists
    void fileListShowsVisibleWavFilesInNaturalOrder();
    void firstOpeningUsesAppFolderUntilARun();
    void choosingADriveMovesTheLists();
    void driveNotReadyLeavesDialogUsable();
    void folderThatCannotBeRead();
    void appFolderThatCannotBeRead();
    void vanishedCurrentFolder();

    // OK, double-click, Cancel
    void okAnalysesSelectionInListOrder_data();
    void okAnalysesSelectionInListOrder();
    void enterInFileListPressesOk();
    void doubleClickAnalysesThatFileAlone();
    void okWithNothingSelected_data();
    void okWithNothingSelected();
    void runOfTwoAfterRunOfFive();
    void cancelAndCloseButton_data();
    void cancelAndCloseButton();

private:
    // Opens a dialog, shown, as the main window's "&Open" does.
    frmSel* Open();
    QString MakeFolder(const QString& relative);
    QString WriteWav(const QString& folder, const QString& name);
    static FileList* File1(frmSel* dialog) { return dialog->findChild<FileList*>(QStringLiteral("File1")); }
    static DirList* Dir1(frmSel* dialog) { return dialog->findChild<DirList*>(QStringLiteral("Dir1")); }
    static DriveList* Drive1(frmSel* dialog) {
        return dialog->findChild<DriveList*>(QStringLiteral("Drive1"));
    }
    static QPushButton* Button(frmSel* dialog, const char* name) {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    static void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QString m_originalCurrent;
    // Stands in for the main window, which owns the dialog and whose frame foretells the dialog's.
    std::unique_ptr<QWidget> m_main;
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_root; // canonical path of the temporary folder
    std::unique_ptr<pelarion::AnalysisState> m_state;
    std::unique_ptr<WatchingView> m_view;
};

void tst_frm_sel::initTestCase() {
    m_originalCurrent = QDir::currentPath();
    m_main = std::make_unique<QWidget>();
    m_main->setGeometry(40, 40, 400, 300);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void tst_frm_sel::init() {
    m_temp = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temp->isValid());
    m_root = Canonical(m_temp->path());
    m_state = std::make_unique<pelarion::AnalysisState>();
    m_view = std::make_unique<WatchingView>(*m_state);
    QVERIFY(QDir::setCurrent(m_root));
}

void tst_frm_sel::cleanup() {
    DeleteClosedWindows();
    const auto leftOver = m_main->findChildren<frmSel*>();
    qDeleteAll(leftOver);
    QDir::setCurrent(m_originalCurrent);
    m_view.reset();
    m_state.reset();
    m_temp.reset();
    // Every dialog a test opened has closed and deleted itself (a test that failed half-way may have
    // left its dialog open).
    QVERIFY(leftOver.isEmpty() || QTest::currentTestFailed());
    QCOMPARE(QApplication::topLevelWidgets(), QWidgetList{m_main.get()});
}

frmSel* tst_frm_sel::Open() {
    auto* dialog = new frmSel(*m_state, *m_view, m_main.get());
    dialog->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(dialog)); }();
    return dialog;
}

QString tst_frm_sel::MakeFolder(const QString& relative) {
    const QString path = m_root + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

QString tst_frm_sel::WriteWav(const QString& folder, const QString& name) {
    pelarion::test::WavBuilder wav;
    wav.Channels = 1;
    wav.Samples16({0, 1000, -2000, 0});
    const std::vector<std::uint8_t> bytes = wav.Bytes();
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    }
    return path;
}

// ---- Helpers of the dialog ----

void tst_frm_sel::naturalOrder_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("numbers by value") << QStringList{"take10.wav", "take2.wav", "take1.wav"}
                                      << QStringList{"take1.wav", "take2.wav", "take10.wav"};
    QTest::newRow("case ignored") << QStringList{"b.wav", "C.wav", "a2.WAV", "A.wav"}
                                  << QStringList{"A.wav", "a2.WAV", "b.wav", "C.wav"};
    QTest::newRow("digits before letters")
        << QStringList{"b.wav", "10.wav", "9.wav"} << QStringList{"9.wav", "10.wav", "b.wav"};
    QTest::newRow("leading zeros count by value")
        << QStringList{"x0011.wav", "x010.wav", "x9.wav"} << QStringList{"x9.wav", "x010.wav", "x0011.wav"};
    QTest::newRow("shorter name first")
        << QStringList{"take1.wav", "take.wav", "tak.wav"} << QStringList{"tak.wav", "take.wav", "take1.wav"};
    QTest::newRow("numbers beyond 64 bits")
        << QStringList{"n100000000000000000000.wav", "n99999999999999999999.wav"}
        << QStringList{"n99999999999999999999.wav", "n100000000000000000000.wav"};
    // Names equal but for case or zeros still have one order, whatever order the system lists them in.
    QTest::newRow("equal but for case") << QStringList{"a.wav", "A.wav"} << QStringList{"A.wav", "a.wav"};
    QTest::newRow("equal but for zeros")
        << QStringList{"t1.wav", "t01.wav"} << QStringList{"t01.wav", "t1.wav"};
}

// The file list shows a folder's WAV files in the natural order, whatever order the system lists them in.
void tst_frm_sel::naturalOrder() {
    QFETCH(QStringList, names);
    QFETCH(QStringList, expected);
    for (const QString& name : names) {
        WriteWav(m_root, name);
    }
    QPointer<frmSel> dialog = Open();
    QCOMPARE(Names(File1(dialog)), expected);
    dialog->close();
}

void tst_frm_sel::browsableDrives_data() {
    QTest::addColumn<QStringList>("mounts"); // root|type|name
    QTest::addColumn<QString>("homeRoot");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("container") << QStringList{"/|overlay|overlay",
                                              "/proc|proc|proc",
                                              "/dev|devtmpfs|udev",
                                              "/dev/shm|tmpfs|tmpfs",
                                              "/sys/fs/cgroup|cgroup2|cgroup2",
                                              "/mnt/tools|tmpfs|tools"}
                               << "/" << QStringList{"/ [overlay]"};
    QTest::newRow("desktop") << QStringList{"/|ext4|nvme0n1p2",
                                            "/boot/efi|vfat|nvme0n1p1",
                                            "/home|ext4|nvme0n1p3",
                                            "/run/user/1000|tmpfs|tmpfs",
                                            "/run/user/1000/gvfs|fuse.gvfsd-fuse|gvfsd-fuse",
                                            "/run/media/ann/STICK|vfat|STICK",
                                            "/media/ann/CAMERA|exfat|CAMERA",
                                            "/snap/core/1|squashfs|loop0",
                                            "/mnt/c|9p|C:"}
                             << "/home"
                             << QStringList{"/ [nvme0n1p2]", "/home [nvme0n1p3]",
                                            "/media/ann/CAMERA [CAMERA]", "/mnt/c [C:]",
                                            "/run/media/ann/STICK [STICK]"};
    QTest::newRow("disk mounted on /mnt itself")
        << QStringList{"/|ext4|sda1", "/mnt|ext4|sdb1"} << "/" << QStringList{"/ [sda1]", "/mnt [sdb1]"};
    QTest::newRow("home volume whatever its type")
        << QStringList{"/|ext4|sda1", "/home/ann|tmpfs|tmpfs"} << "/home/ann"
        << QStringList{"/ [sda1]", "/home/ann [tmpfs]"};
    QTest::newRow("mounted twice shows the later")
        << QStringList{"/|ext4|sda1", "/media/x|vfat|OLD", "/media/x|vfat|NEW"} << "/"
        << QStringList{"/ [sda1]", "/media/x [NEW]"};
    QTest::newRow("roots in natural order") << QStringList{"/media/d10|vfat|B", "/|ext4|", "/media/d2|vfat|A"}
                                            << "/" << QStringList{"/", "/media/d2 [A]", "/media/d10 [B]"};
    QTest::newRow("root offered even if not reported") << QStringList{} << "/" << QStringList{"/"};
}

void tst_frm_sel::browsableDrives() {
    QFETCH(QStringList, mounts);
    QFETCH(QString, homeRoot);
    QFETCH(QStringList, expected);
    QList<MountedVolume> volumes;
    for (const QString& mount : mounts) {
        const QStringList parts = mount.split(QLatin1Char('|'));
        volumes.append({parts[0], parts[1].toLatin1(), parts[2]});
    }
    QStringList texts;
    for (const Drive& drive : pelarion::ui::browsableDrives(volumes, homeRoot)) {
        texts.append(pelarion::ui::driveText(drive));
    }
    QCOMPARE(texts, expected);
}

void tst_frm_sel::driveRootOf_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::newRow("deepest root wins") << "/home/ann/sounds"
                                       << "/home";
    QTest::newRow("a drive's root") << "/media/ann/STICK"
                                    << "/media/ann/STICK";
    QTest::newRow("whole names only") << "/media/ann/STICK2/a"
                                      << "/";
    QTest::newRow("on no other drive") << "/tmp/x"
                                       << "/";
    QTest::newRow("the root") << "/"
                              << "/";
}

void tst_frm_sel::driveRootOf() {
    QFETCH(QString, path);
    QFETCH(QString, root);
    const QList<Drive> drives{{"/", ""}, {"/home", "home"}, {"/media/ann/STICK", "STICK"}};
    QCOMPARE(pelarion::ui::driveRootOf(path, drives), root);
}

void tst_frm_sel::joinPath_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("root") << "/"
                          << "a.wav"
                          << "/a.wav";
    QTest::newRow("folder") << "/srv/sounds"
                            << "a.wav"
                            << "/srv/sounds/a.wav";
    QTest::newRow("folder with separator") << "/srv/sounds/"
                                           << "a.wav"
                                           << "/srv/sounds/a.wav";
}

void tst_frm_sel::joinPath() {
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QCOMPARE(pelarion::ui::joinPath(folder, name), QDir::toNativeSeparators(expected));
}

// ---- The window ----

void tst_frm_sel::layout_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::newRow("cmdDisp") << "cmdDisp" << QRect(120, 4200, 1575, 495);
    QTest::newRow("cmdEsc") << "cmdEsc" << QRect(1920, 4200, 1455, 495);
    QTest::newRow("Drive1") << "Drive1" << QRect(120, 120, 3255, 315);
    QTest::newRow("Dir1") << "Dir1" << QRect(120, 600, 3255, 3465);
    QTest::newRow("File1") << "File1" << QRect(3600, 120, 4215, 4515);
}

void tst_frm_sel::layout() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QPointer<frmSel> dialog = Open();
    const double dpi = pelarion::ui::logicalDpi(dialog);
    QCOMPARE(dialog->size(), pelarion::ui::twipsSize(7965, 4830, dpi));
    auto* control = dialog->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(),
             pelarion::ui::twipsRect(twips.x(), twips.y(), twips.width(), twips.height(), dpi));
    dialog->close();
}

void tst_frm_sel::frameCaptionAndFont() {
    QPointer<frmSel> dialog = Open();
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Select WAV-file"));
    QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
    const Qt::WindowFlags flags = dialog->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(dialog->font().pointSizeF(), 8.25);
    QVERIFY(dialog->font().bold());
    QVERIFY(File1(dialog)->font().bold());
    QVERIFY(Button(dialog, "cmdDisp")->isDefault());
    QVERIFY(!Button(dialog, "cmdEsc")->isDefault());
    QCOMPARE(File1(dialog)->selectionMode(), QAbstractItemView::ExtendedSelection);
    dialog->close();
}

void tst_frm_sel::centredOnScreen() {
    QPointer<frmSel> dialog = Open();
    const QRect screen = dialog->screen()->availableGeometry();
    const QPoint offset = dialog->frameGeometry().center() - screen.center();
    QVERIFY2(qAbs(offset.x()) <= 1 && qAbs(offset.y()) <= 1,
             qPrintable(QStringLiteral("off by %1, %2").arg(offset.x()).arg(offset.y())));
    dialog->close();
}

void tst_frm_sel::focusAndTabOrder() {
    WriteWav(m_root, QStringLiteral("a.wav"));
    QPointer<frmSel> dialog = Open();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    QCOMPARE(QApplication::focusWidget(), Button(dialog, "cmdDisp"));
    QStringList order;
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"cmdEsc", "Drive1", "Dir1", "File1", "cmdDisp"}));
    dialog->close();
}

void tst_frm_sel::escapeDoesNothingEnterPressesOk() {
    WriteWav(m_root, QStringLiteral("a.wav"));
    m_state->LastFileIndex = 3;
    MessageBoxCloser closer;
    QPointer<frmSel> dialog = Open();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));

    for (QWidget* target : {static_cast<QWidget*>(Button(dialog, "cmdDisp")),
                            static_cast<QWidget*>(File1(dialog)), static_cast<QWidget*>(Dir1(dialog))}) {
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(dialog->isVisible());
    }
    QCOMPARE(m_state->LastFileIndex, 3); // Escape is not Cancel

    // Enter on OK with nothing selected: OK's message box, and the dialog stays.
    Button(dialog, "cmdDisp")->setFocus();
    QTest::keyClick(Button(dialog, "cmdDisp"), Qt::Key_Return);
    QCOMPARE(closer.Boxes().size(), 1);
    QVERIFY(dialog->isVisible());
    dialog->close();
}

// ---- The lists ----

void tst_frm_sel::fileListShowsVisibleWavFilesInNaturalOrder() {
    for (const char* name :
         {"take10.Wav", "a.wav", "B.WAV", "take2.wav", ".hidden.wav", "notes.txt", "song.wav.bak", "wav"}) {
        WriteWav(m_root, QString::fromLatin1(name));
    }
    MakeFolder(QStringLiteral("x.wav"));
    MakeFolder(QStringLiteral("sub10"));
    MakeFolder(QStringLiteral("sub9"));
    MakeFolder(QStringLiteral(".git"));
    QVERIFY(QFile::link(m_root + QStringLiteral("/a.wav"), m_root + QStringLiteral("/link.wav")));
    QVERIFY(QFile::link(m_root + QStringLiteral("/missing"), m_root + QStringLiteral("/broken.wav")));
    QCOMPARE(::mkfifo(QFile::encodeName(m_root + QStringLiteral("/pipe.wav")).constData(), 0600), 0);

    QPointer<frmSel> dialog = Open();
    QCOMPARE(Names(File1(dialog)), (QStringList{"a.wav", "B.WAV", "link.wav", "take2.wav", "take10.Wav"}));
    QVERIFY(File1(dialog)->selectedItems().isEmpty());

    // The directory list: the chain from the drive's root down to the folder, then its subfolders.
    DirList* dir1 = Dir1(dialog);
    QCOMPARE(dir1->path(), m_root);
    const QString root = Drive1(dialog)->rootOf(m_root);
    QCOMPARE(Drive1(dialog)->drive(), root);
    QCOMPARE(dir1->item(0)->text(), QDir::toNativeSeparators(root));
    QCOMPARE(DirList::entryPath(dir1->item(0)), root);
    QCOMPARE(DirList::entryPath(dir1->currentItem()), m_root);
    const int shown = dir1->currentRow();
    QStringList subfolders = Names(dir1).mid(shown + 1);
    QCOMPARE(subfolders, (QStringList{"sub9", "sub10", "x.wav"}));
    dialog->close();
}

void tst_frm_sel::firstOpeningUsesAppFolderUntilARun() {
    const QString app = MakeFolder(QStringLiteral("app"));
    const QString other = MakeFolder(QStringLiteral("app/other"));
    const QString elsewhere = MakeFolder(QStringLiteral("elsewhere"));
    WriteWav(app, QStringLiteral("app.wav"));
    WriteWav(other, QStringLiteral("other.wav"));
    QVERIFY(QDir::setCurrent(elsewhere));
    m_state->AppFolder = QFile::encodeName(app).toStdString();
    m_state->FirstOpen = true;

    // First opening: the program's folder, whatever the current directory was.
    QPointer<frmSel> dialog = Open();
    QCOMPARE(Dir1(dialog)->path(), app);
    QCOMPARE(File1(dialog)->path(), app);
    QCOMPARE(Names(File1(dialog)), QStringList{"app.wav"});
    QCOMPARE(QDir::currentPath(), app);

    // Browsing keeps the current directory at the folder shown.
    OpenFolderEntry(Dir1(dialog), QStringLiteral("other"));
    QCOMPARE(Dir1(dialog)->path(), other);
    QCOMPARE(Names(File1(dialog)), QStringList{"other.wav"});
    QCOMPARE(QDir::currentPath(), other);

    // Cancel before any run: back in the program's folder next time.
    QTest::mouseClick(Button(dialog, "cmdEsc"), Qt::LeftButton);
    DeleteClosedWindows();
    QVERIFY(dialog.isNull());
    dialog = Open();
    QCOMPARE(Dir1(dialog)->path(), app);

    // After a run the dialog opens where it was last.
    OpenFolderEntry(Dir1(dialog), QStringLiteral("other"));
    ClickRow(File1(dialog), 0);
    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);
    QVERIFY(!m_state->FirstOpen);
    DeleteClosedWindows();
    dialog = Open();
    QCOMPARE(Dir1(dialog)->path(), other);
    QCOMPARE(Names(File1(dialog)), QStringList{"other.wav"});

    // ... also when it was closed by its close button after browsing.
    OpenFolderEntry(Dir1(dialog), QStringLiteral("app"));
    dialog->close();
    DeleteClosedWindows();
    QVERIFY(dialog.isNull());
    dialog = Open();
    QCOMPARE(Dir1(dialog)->path(), app);
    dialog->close();
}

void tst_frm_sel::choosingADriveMovesTheLists() {
    const QString start = MakeFolder(QStringLiteral("start"));
    const QString volume = MakeFolder(QStringLiteral("volume"));
    const QString sub = MakeFolder(QStringLiteral("volume/sub"));
    WriteWav(volume, QStringLiteral("x.wav"));
    WriteWav(sub, QStringLiteral("y.wav"));
    QVERIFY(QDir::setCurrent(start));

    QPointer<frmSel> dialog = Open();
    DriveList* drive1 = Drive1(dialog);
    const QString systemDrive = drive1->drive();
    drive1->addDrive({volume, QStringLiteral("VOL")});

    // Another drive: its root, as the current directory lies on another drive.
    drive1->setCurrentIndex(drive1->findData(volume));
    QCOMPARE(Dir1(dialog)->path(), volume);
    QCOMPARE(Dir1(dialog)->item(0)->text(), QDir::toNativeSeparators(volume));
    QCOMPARE(Names(File1(dialog)), QStringList{"x.wav"});
    QCOMPARE(QDir::currentPath(), volume);

    OpenFolderEntry(Dir1(dialog), QStringLiteral("sub"));
    QCOMPARE(Dir1(dialog)->path(), sub);
    QCOMPARE(drive1->drive(), volume);
    QCOMPARE(DirList::entryPath(Dir1(dialog)->item(0)), volume);

    // Back to the system drive: its root.
    drive1->setCurrentIndex(drive1->findData(systemDrive));
    QCOMPARE(Dir1(dialog)->path(), systemDrive);
    QCOMPARE(File1(dialog)->path(), systemDrive);
    QCOMPARE(QDir::currentPath(), systemDrive);
    dialog->close();
}

void tst_frm_sel::driveNotReadyLeavesDialogUsable() {
    WriteWav(m_root, QStringLiteral("a.wav"));
    const QString missing = m_root + QStringLiteral("/unplugged");
    MessageBoxCloser closer;
    QPointer<frmSel> dialog = Open();
    DriveList* drive1 = Drive1(dialog);
    const QString before = drive1->drive();
    drive1->addDrive({missing, QStringLiteral("STICK")});

    drive1->setCurrentIndex(drive1->findData(missing));
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes()[0].Icon, QMessageBox::Warning);
    QVERIFY2(closer.Boxes()[0].Text.contains(QDir::toNativeSeparators(missing)),
             qPrintable(closer.Boxes()[0].Text));
    QCOMPARE(drive1->drive(), before);
    QCOMPARE(Dir1(dialog)->path(), m_root);
    QCOMPARE(QDir::currentPath(), m_root);

    // Still usable.
    ClickRow(File1(dialog), 0);
    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);
    QCOMPARE(m_state->SelectedFiles, Paths({m_root + QStringLiteral("/a.wav")}));
}

void tst_frm_sel::folderThatCannotBeRead() {
    WriteWav(m_root, QStringLiteral("a.wav"));
    const QString gone = MakeFolder(QStringLiteral("gone"));
    MessageBoxCloser closer;
    QPointer<frmSel> dialog = Open();
    QVERIFY(QDir(gone).removeRecursively());

    OpenFolderEntry(Dir1(dialog), QStringLiteral("gone"));
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes()[0].Icon, QMessageBox::Warning);
    QVERIFY2(closer.Boxes()[0].Text.contains(QDir::toNativeSeparators(gone)),
             qPrintable(closer.Boxes()[0].Text));
    QCOMPARE(Dir1(dialog)->path(), m_root);
    QCOMPARE(Names(File1(dialog)), QStringList{"a.wav"});
    QCOMPARE(QDir::currentPath(), m_root);
    QVERIFY(dialog->isVisible());
    dialog->close();
}

void tst_frm_sel::appFolderThatCannotBeRead() {
    m_state->AppFolder = QFile::encodeName(m_root + QStringLiteral("/moved")).toStdString();
    m_state->FirstOpen = true;
    MessageBoxCloser closer;
    QPointer<frmSel> dialog = Open();
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(Dir1(dialog)->path(), m_root);
    QCOMPARE(QDir::currentPath(), m_root);
    dialog->close();
}

void tst_frm_sel::vanishedCurrentFolder() {
    // The folder last shown has been deleted since: a new dialog opens where it can.
    const QString gone = MakeFolder(QStringLiteral("gone"));
    QVERIFY(QDir::setCurrent(gone));
    QVERIFY(QDir(gone).removeRecursively());
    QPointer<frmSel> dialog = Open();
    const QString shown = Dir1(dialog)->path();
    QVERIFY(!shown.isEmpty());
    QVERIFY(QFileInfo(shown).isDir());
    QCOMPARE(QDir::currentPath(), shown);
    QCOMPARE(File1(dialog)->path(), shown);
    dialog->close();
}

// ---- OK, double-click, Cancel ----

void tst_frm_sel::okAnalysesSelectionInListOrder_data() {
    // Clicks on the file list [a, b, c9, c10]: "2" a click on row 2, "S2" with Shift, "C2" with Ctrl,
    // "Down" Shift and the arrow key.
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a click selects one") << QStringList{"1", "3"} << QStringList{"c10.wav"};
    QTest::newRow("Shift extends") << QStringList{"3", "S1"} << QStringList{"b.wav", "c9.wav", "c10.wav"};
    QTest::newRow("Ctrl adds") << QStringList{"0", "C2", "C3"} << QStringList{"a.wav", "c9.wav", "c10.wav"};
    QTest::newRow("Ctrl removes") << QStringList{"0", "S3", "C2"} << QStringList{"a.wav", "b.wav", "c10.wav"};
    QTest::newRow("Shift and arrow") << QStringList{"1", "Down", "Down"}
                                     << QStringList{"b.wav", "c9.wav", "c10.wav"};
}

void tst_frm_sel::okAnalysesSelectionInListOrder() {
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    for (const char* name : {"c10.wav", "b.wav", "a.wav", "c9.wav"}) {
        WriteWav(m_root, QString::fromLatin1(name));
    }
    QPointer<frmSel> dialog = Open();
    QListWidget* file1 = File1(dialog);
    for (const QString& click : clicks) {
        if (click == QLatin1String("Down")) {
            QTest::keyClick(file1, Qt::Key_Down, Qt::ShiftModifier);
        } else if (click.startsWith(QLatin1Char('S'))) {
            ClickRow(file1, click.mid(1).toInt(), Qt::ShiftModifier);
        } else if (click.startsWith(QLatin1Char('C'))) {
            ClickRow(file1, click.mid(1).toInt(), Qt::ControlModifier);
        } else {
            ClickRow(file1, click.toInt());
        }
    }
    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);

    QStringList paths;
    for (const QString& name : expected) {
        paths.append(m_root + QLatin1Char('/') + name);
    }
    QCOMPARE(m_state->SelectedFiles, Paths(paths));
    QCOMPARE(m_state->LastFileIndex, static_cast<std::int32_t>(expected.size()) - 1);
    // The dialog had gone before the first report was shown, and deletes itself.
    QVERIFY(!m_view->Recorded.Shown.empty());
    QVERIFY(!m_view->DialogVisibleAtFirstShow);
    // Every chosen file was analysed, in the list's order.
    qsizetype at = 0;
    const QString result = QString::fromStdString(m_state->ResultText);
    for (const QString& path : paths) {
        const qsizetype found = result.indexOf(path, at);
        QVERIFY2(found >= at, qPrintable(path));
        at = found + path.size();
    }
    DeleteClosedWindows();
    QVERIFY(dialog.isNull());
}

void tst_frm_sel::enterInFileListPressesOk() {
    WriteWav(m_root, QStringLiteral("a.wav"));
    WriteWav(m_root, QStringLiteral("b.wav"));
    QPointer<frmSel> dialog = Open();
    ClickRow(File1(dialog), 1);
    File1(dialog)->setFocus();
    QTest::keyClick(File1(dialog), Qt::Key_Return);
    QCOMPARE(m_state->SelectedFiles, Paths({m_root + QStringLiteral("/b.wav")}));
    QVERIFY(!dialog->isVisible());
}

void tst_frm_sel::doubleClickAnalysesThatFileAlone() {
    for (const char* name : {"a.wav", "b.wav", "c.wav"}) {
        WriteWav(m_root, QString::fromLatin1(name));
    }
    QPointer<frmSel> dialog = Open();
    ClickRow(File1(dialog), 0);
    ClickRow(File1(dialog), 1, Qt::ShiftModifier);
    DoubleClickRow(File1(dialog), 2);
    QCOMPARE(m_state->SelectedFiles, Paths({m_root + QStringLiteral("/c.wav")}));
    QCOMPARE(m_state->LastFileIndex, 0);
    QVERIFY(!m_view->DialogVisibleAtFirstShow);
    QCOMPARE(m_view->Recorded.BusyCalls, (std::vector<bool>{true, false}));
    DeleteClosedWindows();
    QVERIFY(dialog.isNull());
}

void tst_frm_sel::okWithNothingSelected_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("clicks"); // rows clicked with Ctrl
    QTest::newRow("empty file list") << QStringList{} << QStringList{};
    QTest::newRow("none selected") << QStringList{"a.wav", "b.wav"} << QStringList{};
    QTest::newRow("selected and deselected") << QStringList{"a.wav", "b.wav"} << QStringList{"1", "1"};
}

void tst_frm_sel::okWithNothingSelected() {
    QFETCH(QStringList, files);
    QFETCH(QStringList, clicks);
    for (const QString& name : files) {
        WriteWav(m_root, name);
    }
    m_state->SelectedFiles = {"/earlier/one.wav", "/earlier/two.wav"};
    m_state->LastFileIndex = 1;
    m_state->ResultText = "earlier report";
    MessageBoxCloser closer;
    QPointer<frmSel> dialog = Open();
    for (const QString& row : clicks) {
        ClickRow(File1(dialog), row.toInt(), Qt::ControlModifier);
    }

    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);
    QCOMPARE(closer.Boxes().size(), 1);
    QCOMPARE(closer.Boxes()[0].Title, QStringLiteral("Message"));
    QCOMPARE(closer.Boxes()[0].Text, QStringLiteral("You must at least select 1 valid file!"));
    QCOMPARE(closer.Boxes()[0].Icon, QMessageBox::Information);

    QVERIFY(dialog->isVisible());
    QCOMPARE(Names(File1(dialog)), files);
    QCOMPARE(Dir1(dialog)->path(), m_root);
    QCOMPARE(m_state->SelectedFiles, (std::vector<std::string>{"/earlier/one.wav", "/earlier/two.wav"}));
    QCOMPARE(m_state->LastFileIndex, 1);
    QCOMPARE(m_state->ResultText, std::string("earlier report"));
    QVERIFY(m_view->Recorded.Calls.empty());
    dialog->close();
}

void tst_frm_sel::runOfTwoAfterRunOfFive() {
    for (const char* name : {"1.wav", "2.wav", "3.wav", "4.wav", "5.wav"}) {
        WriteWav(m_root, QString::fromLatin1(name));
    }
    QPointer<frmSel> dialog = Open();
    ClickRow(File1(dialog), 0);
    ClickRow(File1(dialog), 4, Qt::ShiftModifier);
    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);
    QCOMPARE(m_state->SelectedFiles.size(), std::size_t{5});
    DeleteClosedWindows();

    dialog = Open();
    ClickRow(File1(dialog), 1);
    ClickRow(File1(dialog), 3, Qt::ControlModifier);
    QTest::mouseClick(Button(dialog, "cmdDisp"), Qt::LeftButton);
    QCOMPARE(m_state->SelectedFiles,
             Paths({m_root + QStringLiteral("/2.wav"), m_root + QStringLiteral("/4.wav")}));
    QCOMPARE(m_state->LastFileIndex, 1);
    const QString result = QString::fromStdString(m_state->ResultText);
    QVERIFY(!result.contains(QStringLiteral("1.wav")));
    QVERIFY(!result.contains(QStringLiteral("5.wav")));
}

void tst_frm_sel::cancelAndCloseButton_data() {
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<int>("lastFileIndex");
    QTest::newRow("Cancel") << true << 0;
    QTest::newRow("close button") << false << 2;
}

void tst_frm_sel::cancelAndCloseButton() {
    QFETCH(bool, cancel);
    QFETCH(int, lastFileIndex);
    WriteWav(m_root, QStringLiteral("a.wav"));
    const std::vector<std::string> earlier{"/x/1.wav", "/x/2.wav", "/x/3.wav"};
    m_state->SelectedFiles = earlier;
    m_state->LastFileIndex = 2;
    QPointer<frmSel> dialog = Open();
    ClickRow(File1(dialog), 0);
    if (cancel) {
        QTest::mouseClick(Button(dialog, "cmdEsc"), Qt::LeftButton);
    } else {
        dialog->close();
    }
    QVERIFY(!dialog->isVisible());
    QCOMPARE(m_state->LastFileIndex, lastFileIndex);
    QCOMPARE(m_state->SelectedFiles, earlier);
    QVERIFY(m_view->Recorded.Calls.empty());
    DeleteClosedWindows();
    QVERIFY(dialog.isNull());
}

PELARION_UI_TEST_MAIN(tst_frm_sel)

#include "tst_frm_sel.moc"
