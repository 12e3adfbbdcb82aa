#include "folder_listing.h"

#include "natural_sort.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

namespace pelarion::ui {

bool canReadFolder(const QString& folder, QString& why) {
    if (folder.isEmpty()) {
        why = QStringLiteral("no folder given");
        return false;
    }
    // Opening the folder for listing gives the system's own reason for a failure.
    std::error_code error;
    const std::filesystem::directory_iterator probe(
        std::filesystem::path(QFile::encodeName(folder).toStdString()), error);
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
    const QDir dir(folder);
    listing.folders = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    listing.wavFiles.clear();
    for (const QString& name : dir.entryList(QDir::Files)) {
        if (name.endsWith(QLatin1String(".wav"), Qt::CaseInsensitive)) {
            listing.wavFiles.append(name);
        }
    }
    sortNaturally(listing.folders);
    sortNaturally(listing.wavFiles);
    return true;
}

QString joinPath(const QString& folder, const QString& name) {
    QString path = QDir::fromNativeSeparators(folder);
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return QDir::toNativeSeparators(path + name);
}

} // namespace pelarion::ui
