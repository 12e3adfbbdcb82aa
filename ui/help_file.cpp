#include "help_file.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace pelarion::ui {

QString findHelpFile(const QString& appFolder) {
    if (QDir::isAbsolutePath(appFolder)) {
        // Cleaned before the check, so that the path returned is the one found.
        const QString candidates[] = {
            QDir::cleanPath(appFolder + QStringLiteral("/Pelarion.txt")),
            QDir::cleanPath(appFolder + QStringLiteral("/../share/pelarion/Pelarion.txt")),
        };
        for (const QString& candidate : candidates) {
            if (QFileInfo(candidate).isFile()) {
                return candidate;
            }
        }
    }
    // locate() takes only a file, not a folder of that name; it returns an empty string when there is none.
    return QDir::cleanPath(
        QStandardPaths::locate(QStandardPaths::GenericDataLocation, QStringLiteral("pelarion/Pelarion.txt")));
}

} // namespace pelarion::ui
