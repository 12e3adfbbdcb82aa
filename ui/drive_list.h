#pragma once

#include <QByteArray>
#include <QComboBox>
#include <QList>
#include <QString>

namespace pelarion::ui {

// A volume as the system mounts it.
struct MountedVolume {
    QString root;              // the folder it is mounted on
    QByteArray fileSystemType; // "ext4", "vfat", "tmpfs", ...
    QString name;              // its label, or else the name of its device; may be empty
};

// A volume that the drive list offers.
struct Drive {
    QString root;
    QString name;
};

// The volumes a user browses: the root file system, the volume of the home folder, and what is mounted
// under /media, /run/media or /mnt (removable media, other disks); not the system's pseudo file systems.
// The root file system comes first, then the home volume, then the rest in natural order of their roots.
QList<Drive> browsableDrives(const QList<MountedVolume>& mounts, const QString& homeRoot);

// The volumes mounted now, as the system reports them.
QList<MountedVolume> mountedVolumes();

// The drive that holds a path: the one with the deepest root that contains it. The root file system
// holds every path that no other offered volume holds.
QString driveRootOf(const QString& path, const QList<Drive>& drives);

// How the list shows a drive: its root, then its name in brackets ("/media/ann/STICK [STICK]").
QString driveText(const Drive& drive);

// The drive list of the file selection dialog: one drive is chosen at a time. Every change of the chosen
// drive, by the user or by setDrive(), is announced by currentIndexChanged.
class DriveList : public QComboBox {
    Q_OBJECT
public:
    // Offers the browsable volumes mounted now.
    explicit DriveList(QWidget* parent = nullptr);
    ~DriveList() override;

    // Offers one more drive (the list above is read once, when the dialog opens).
    void addDrive(const Drive& drive);

    // The root of the chosen drive.
    QString drive() const;
    // Chooses the drive that holds the path.
    void setDrive(const QString& path);
    // The root of the offered drive that holds the path.
    QString rootOf(const QString& path) const;

private:
    QList<Drive> m_drives;
};

} // namespace pelarion::ui
