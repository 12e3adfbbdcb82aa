#pragma once

#include <QString>
#include <QStringList>

namespace pelarion::ui {

// What the dialog shows of one folder: its subfolders and its WAV files (names ending in ".wav" in any
// letter case), both in natural order. Hidden entries are left out, and so are special files (pipes,
// devices, sockets, broken links), which cannot be analysed.
struct FolderListing {
    QStringList folders;
    QStringList wavFiles;
};

// Reads a folder. When it cannot be read (gone, not a folder, no permission, a volume not ready),
// returns false and gives the system's reason in `why`.
bool readFolder(const QString& folder, FolderListing& listing, QString& why);

// Whether a folder can be opened and listed; the reason when not.
bool canReadFolder(const QString& folder, QString& why);

// The full path of an entry of a folder, with the platform's separator, which is never doubled at a
// root ("/" and "a.wav" give "/a.wav").
QString joinPath(const QString& folder, const QString& name);

} // namespace pelarion::ui
