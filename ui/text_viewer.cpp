#include "text_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace pelarion {

namespace {

// The folders of PATH that do not depend on the current directory: empty and relative entries
// (which the shell would resolve against it) are left out.
QStringList AbsoluteSearchFolders() {
    QString path = qEnvironmentVariable("PATH");
    if (!qEnvironmentVariableIsSet("PATH")) {
        path = QStringLiteral("/usr/local/bin:/usr/bin:/bin");
    }
    QStringList folders;
    const QStringList entries = path.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        if (QDir::isAbsolutePath(entry)) {
            folders.append(QDir::cleanPath(entry));
        }
    }
    return folders;
}

} // namespace

bool OpenInTextViewer(const QString& filePath) {
    const QStringList folders = AbsoluteSearchFolders();
    if (folders.isEmpty()) {
        return false;
    }
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"), folders);
    if (opener.isEmpty()) {
        return false;
    }
    const QFileInfo file(filePath);
    return QProcess::startDetached(opener, {file.absoluteFilePath()}, file.absolutePath());
}

} // namespace pelarion
