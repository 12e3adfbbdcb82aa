#include "text_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <utility>

namespace pelarion::ui {

namespace {

// The folders of PATH that do not depend on the current directory: empty and relative entries
// (which the shell would resolve against it) are left out.
QStringList absoluteSearchFolders() {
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

// xdg-open in an absolute folder of PATH, or an empty string.
QString findOpener() {
    const QStringList folders = absoluteSearchFolders();
    if (folders.isEmpty()) {
        return {};
    }
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"), folders);
}

} // namespace

bool openInTextViewer(const QString& filePath, QObject* context, std::function<void()> onFailure) {
    Q_ASSERT(context != nullptr);
    const auto fail = [&] {
        if (onFailure) {
            QMetaObject::invokeMethod(context, std::move(onFailure), Qt::QueuedConnection);
        }
        return false;
    };
    const QString opener = findOpener();
    if (opener.isEmpty()) {
        return fail();
    }
    const QFileInfo file(filePath);
    auto* process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({file.absoluteFilePath()});
    process->setWorkingDirectory(file.absolutePath());
    // Messages of xdg-open and the viewer go where the program's own go, as with a detached start.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // Waits only until xdg-open runs or could not be run, never for the viewer.
    if (!process->waitForStarted()) {
        delete process;
        return fail();
    }
    QObject::connect(process, &QProcess::finished, context,
                     [onFailure = std::move(onFailure)](int exitCode, QProcess::ExitStatus status) {
                         if ((status != QProcess::NormalExit || exitCode != 0) && onFailure) {
                             onFailure();
                         }
                     });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    // A widget deletes its children after its destroyed() signal but before its connections go, so an
    // opener still running is cut off from onFailure, stopped and reaped here, before QProcess's
    // destructor would do so with a warning and a last finished() signal.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    });
    return true;
}

bool openInTextViewer(const QString& filePath) {
    const QString opener = findOpener();
    if (opener.isEmpty()) {
        return false;
    }
    const QFileInfo file(filePath);
    return QProcess::startDetached(opener, {file.absoluteFilePath()}, file.absolutePath());
}

} // namespace pelarion::ui
