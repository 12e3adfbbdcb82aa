#include "drive_list.h"

#include "run/natural_order.h"
#include "system_paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>

namespace pelarion::ui {

namespace {

// File systems that hold no user files: kernel interfaces, memory-backed scratch space, sealed images.
bool isPseudoFileSystem(const QByteArray& type) {
    static const QSet<QByteArray> pseudo = {
        "autofs", "binfmt_misc", "bpf",      "cgroup",          "cgroup2",    "configfs",  "debugfs",
        "devpts", "devtmpfs",    "efivarfs", "fusectl",         "hugetlbfs",  "mqueue",    "nsfs",
        "proc",   "pstore",      "ramfs",    "rpc_pipefs",      "securityfs", "selinuxfs", "squashfs",
        "sysfs",  "tmpfs",       "tracefs",  "fuse.gvfsd-fuse", "fuse.portal"};
    return pseudo.contains(type);
}

// Whether `path` is `folder` or lies below it, comparing whole path components.
bool isWithin(const QString& path, const QString& folder) {
    if (path == folder) {
        return true;
    }
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

// Where removable media and other disks are mounted.
bool isMediaMount(const QString& root) {
    for (const char* folder : {"/media", "/run/media", "/mnt"}) {
        if (isWithin(root, QString::fromLatin1(folder))) {
            return true;
        }
    }
    return false;
}

} // namespace

QList<Drive> browsableDrives(const QList<MountedVolume>& mounts, const QString& homeRoot) {
    const QString systemRoot = QDir::rootPath();
    QList<Drive> drives;
    for (const MountedVolume& mount : mounts) {
        const bool wanted = mount.root == systemRoot || mount.root == homeRoot ||
                            (isMediaMount(mount.root) && !isPseudoFileSystem(mount.fileSystemType));
        if (!wanted) {
            continue;
        }
        // A folder mounted on twice shows the later mount.
        const auto same = std::find_if(drives.begin(), drives.end(),
                                       [&](const Drive& drive) { return drive.root == mount.root; });
        if (same != drives.end()) {
            same->name = mount.name;
        } else {
            drives.append({mount.root, mount.name});
        }
    }
    if (std::none_of(drives.begin(), drives.end(), [&](const Drive& d) { return d.root == systemRoot; })) {
        drives.append({systemRoot, QString()});
    }
    const auto rank = [&](const Drive& drive) {
        return drive.root == systemRoot ? 0 : drive.root == homeRoot ? 1 : 2;
    };
    std::stable_sort(drives.begin(), drives.end(), [&](const Drive& a, const Drive& b) {
        if (rank(a) != rank(b)) {
            return rank(a) < rank(b);
        }
        return NaturalLess(localPath(a.root), localPath(b.root));
    });
    return drives;
}

QList<MountedVolume> mountedVolumes() {
    QList<MountedVolume> mounts;
    for (const QStorageInfo& info : QStorageInfo::mountedVolumes()) {
        if (!info.isValid()) {
            continue;
        }
        QString name = info.name();
        if (name.isEmpty()) {
            name = QFileInfo(QString::fromLocal8Bit(info.device())).fileName();
        }
        mounts.append({info.rootPath(), info.fileSystemType(), name});
    }
    return mounts;
}

QString driveRootOf(const QString& path, const QList<Drive>& drives) {
    QString best = QDir::rootPath();
    for (const Drive& drive : drives) {
        if (isWithin(path, drive.root) && drive.root.size() > best.size()) {
            best = drive.root;
        }
    }
    return best;
}

QString driveText(const Drive& drive) {
    const QString root = QDir::toNativeSeparators(drive.root);
    return drive.name.isEmpty() ? root : root + QStringLiteral(" [") + drive.name + QLatin1Char(']');
}

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
    const QString homeRoot = QStorageInfo(QDir::homePath()).rootPath();
    for (const Drive& drive : browsableDrives(mountedVolumes(), homeRoot)) {
        addDrive(drive);
    }
}

DriveList::~DriveList() = default;

void DriveList::addDrive(const Drive& drive) {
    m_drives.append(drive);
    addItem(driveText(drive), drive.root);
}

QString DriveList::drive() const {
    return currentData().toString();
}

void DriveList::setDrive(const QString& path) {
    setCurrentIndex(findData(rootOf(path)));
}

QString DriveList::rootOf(const QString& path) const {
    return driveRootOf(path, m_drives);
}

} // namespace pelarion::ui
