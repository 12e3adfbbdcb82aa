#include "text_viewer.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <utility>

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

// xdg-open in an absolute folder of PATH, or an empty string.
QString FindOpener() {
    const QStringList folders = AbsoluteSearchFolders();
    if (folders.isEmpty()) {
        return {};
    }
    return QStandardPaths::findExecutable(QStringLiteral("xdg-open"), folders);
}

} // namespace

bool OpenInTextViewer(const QString& filePath, QObject* context, std::function<void()> onFailure) {
    const auto fail = [&] {
        if (onFailure) {
            QMetaObject::invokeMethod(context, std::move(onFailure), Qt::QueuedConnection);
        }
        return false;
    };
    const QString opener = FindOpener();
    if (opener.isEmpty()) {
        return fail();
    }
    const QFileInfo file(filePath);
    auto* process = new QProcess(context);
    process->setProgram(opener);
    process->setArguments({file.absoluteFilePath()});
    process->setWorkingDirectory(file.absolutePath());
    // What xdg-open or the viewer writes goes where the program's own messages go, as with a detached start.
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    process->start();
    // Returns as soon as the opener runs (or could not be run); it does not wait for the viewer.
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
    // The context's children go after its destroyed() signal: an opener still running is stopped and
    // reaped here, without a report, rather than by QProcess's destructor with a warning.
    QObject::connect(context, &QObject::destroyed, process, [process] {
        process->disconnect();
        process->kill();
        process->waitForFinished();
    });
    return true;
}

bool OpenInTextViewer(const QString& filePath) {
    const QString opener = FindOpener();
    if (opener.isEmpty()) {
        return false;
    }
    const QFileInfo file(filePath);
    return QProcess::startDetached(opener, {file.absoluteFilePath()}, file.absolutePath());
}

} // namespace pelarion
