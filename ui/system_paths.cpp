#include "system_paths.h"

#include "run/folder_walk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>
#include <vector>

namespace pelarion::ui {

namespace {

QStringList fromLocalNames(const std::vector<std::string>& names) {
    QStringList list;
    list.reserve(static_cast<qsizetype>(names.size()));
    for (const std::string& name : names) {
        list.append(fromLocalPath(name));
    }
    return list;
}

} // namespace

std::string localPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

QString fromLocalPath(std::string_view path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

bool canReadFolder(const QString& folder, QString& why) {
    if (folder.isEmpty()) {
        why = QStringLiteral("no folder given");
        return false;
    }
    // Opening the folder for listing gives the system's own reason for a failure.
    std::error_code error;
    const std::filesystem::directory_iterator probe(std::filesystem::path(localPath(folder)), error);
    if (error) {
        why = QString::fromStdString(error.message());
        return false;
    }
    // Listing also needs the right to look up the entries, and showing it the right to enter it.
    if (!QFileInfo(folder).isExecutable()) {
        why = QString::fromStdString(std::make_error_code(std::errc::permission_denied).message());
        return false;
    }
    return true;
}

bool readFolder(const QString& folder, FolderListing& listing, QString& why) {
    if (!canReadFolder(folder, why)) {
        return false;
    }
    FolderEntries entries;
    std::error_code reason;
    if (!ListFolderToBrowse(localPath(folder), entries, reason)) {
        why = QString::fromStdString(reason.message());
        return false;
    }
    listing.folders = fromLocalNames(entries.Folders);
    listing.wavFiles = fromLocalNames(entries.WavFiles);
    return true;
}

QString joinPath(const QString& folder, const QString& name) {
    return QDir::toNativeSeparators(
        fromLocalPath(JoinPath(localPath(QDir::fromNativeSeparators(folder)), localPath(name))));
}

} // namespace pelarion::ui
