#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <string_view>

namespace pelarion::ui {

// Where the windows' paths meet the engine's: the engine's folder listing and natural order are the only
// ones; the windows hand them the system's bytes (UTF-8) and take QStrings back.

// A path or name as the system names it, and back.
std::string localPath(const QString& path);
QString fromLocalPath(std::string_view path);

// What the dialog shows of one folder, as the engine lists it for browsing (ListFolderToBrowse): its
// subfolders and its WAV files, both in natural order, without hidden entries and special files.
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
