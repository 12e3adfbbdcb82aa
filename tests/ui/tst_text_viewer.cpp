#include "text_viewer.h"
#include "ui_test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <sys/types.h>

#include <cerrno>
#include <memory>
#include <signal.h>

namespace {

// A stand-in for xdg-open: notes its process id, its argument and its working folder in "<itself>.ran",
// then does what the test asks (exit 0, exit 1, kill itself, ...).
void WriteOpener(const QString& path, const QByteArray& firstLine, const QByteArray& then) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(firstLine + "\nprintf '%s\\n%s\\n%s\\n' \"$$\" \"$1\" \"$PWD\" > \"$0.ran\"\n" + then + '\n');
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// What an opener noted: process id, argument, working folder; empty when it did not run (yet).
QStringList ReadRun(const QString& openerPath) {
    QFile file(openerPath + QStringLiteral(".ran"));
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QString text = QString::fromUtf8(file.readAll());
    return text.endsWith('\n') ? text.chopped(1).split('\n') : QStringList();
}

// True once a process has ended and been reaped: a zombie still answers signal 0.
bool Gone(qint64 pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

} // namespace

class tst_text_viewer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void reportsFailure_data();
    void reportsFailure();
    void contextGoneWhileOpenerRuns_data();
    void contextGoneWhileOpenerRuns();
    void contextGoneBeforeReport();
    void detached_data();
    void detached();

private:
    // Writes the same opener into {opener}, the current folder and its subfolder bin/, sets PATH
    // ({opener}: the opener's folder, {empty}: a folder without one) and makes the help file.
    void Prepare(const QByteArray& firstLine, const QByteArray& then, QString path);
    QString OpenerIn(const QString& folder) const {
        return QDir(folder).filePath(QStringLiteral("xdg-open"));
    }

    QByteArray m_path;
    QString m_currentDir;
    std::unique_ptr<QTemporaryDir> m_openerFolder;
    std::unique_ptr<QTemporaryDir> m_emptyFolder;
    std::unique_ptr<QTemporaryDir> m_currentFolder;
    // Relative to the current folder, with a space: the opener gets it absolute, as one argument.
    const QString m_helpFile = QStringLiteral("docs/Help file.txt");
};

void tst_text_viewer::initTestCase() {
    m_path = qgetenv("PATH");
    m_currentDir = QDir::currentPath();
}

void tst_text_viewer::init() {
    m_openerFolder = std::make_unique<QTemporaryDir>();
    m_emptyFolder = std::make_unique<QTemporaryDir>();
    m_currentFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_openerFolder->isValid() && m_emptyFolder->isValid() && m_currentFolder->isValid());
}

void tst_text_viewer::cleanup() {
    qputenv("PATH", m_path);
    QDir::setCurrent(m_currentDir);
    m_openerFolder.reset();
    m_emptyFolder.reset();
    m_currentFolder.reset();
}

void tst_text_viewer::Prepare(const QByteArray& firstLine, const QByteArray& then, QString path) {
    const QDir current(m_currentFolder->path());
    QVERIFY(current.mkpath(QStringLiteral("bin")) && current.mkpath(QStringLiteral("docs")));
    WriteOpener(OpenerIn(m_openerFolder->path()), firstLine, then);
    WriteOpener(OpenerIn(current.path()), firstLine, then);
    WriteOpener(OpenerIn(current.filePath(QStringLiteral("bin"))), firstLine, then);
    QFile help(current.filePath(m_helpFile));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.write("Help\n");
    path.replace(QStringLiteral("{opener}"), m_openerFolder->path());
    path.replace(QStringLiteral("{empty}"), m_emptyFolder->path());
    qputenv("PATH", QFile::encodeName(path));
    QVERIFY(QDir::setCurrent(current.path()));
}

void tst_text_viewer::reportsFailure_data() {
    QTest::addColumn<QByteArray>("firstLine");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("failed");

    const QByteArray sh = "#!/bin/sh";
    QTest::newRow("viewer opened") << sh << QByteArray("exit 0") << "{opener}" << true << false;
    // xdg-open's codes: 1 wrong use, 3 no tool for the file's type, 4 the action failed.
    QTest::newRow("exit 1") << sh << QByteArray("exit 1") << "{opener}" << true << true;
    QTest::newRow("exit 3") << sh << QByteArray("exit 3") << "{opener}" << true << true;
    QTest::newRow("crash") << sh << QByteArray("kill -SEGV $$") << "{opener}" << true << true;
    QTest::newRow("killed") << sh << QByteArray("kill -KILL $$") << "{opener}" << true << true;
    // Executable, so found, but exec() fails: its interpreter does not exist.
    QTest::newRow("cannot start") << QByteArray("#!/nonexistent/sh") << QByteArray("exit 0") << "{opener}"
                                  << false << true;
    QTest::newRow("no opener") << sh << QByteArray("exit 0") << "{empty}" << false << true;
    QTest::newRow("only in the current folder") << sh << QByteArray("exit 0") << ".:bin" << false << true;
    // PATH names the current folder ("." and an empty entry) and its subfolder bin first.
    QTest::newRow("current folder skipped")
        << sh << QByteArray("exit 0") << ".::bin:{opener}" << true << false;
}

void tst_text_viewer::reportsFailure() {
    QFETCH(QByteArray, firstLine);
    QFETCH(QByteArray, then);
    QFETCH(QString, path);
    QFETCH(bool, started);
    QFETCH(bool, failed);
    Prepare(firstLine, then, path);

    QObject context;
    int failures = 0;
    QCOMPARE(pelarion::ui::openInTextViewer(m_helpFile, &context, [&] { ++failures; }), started);
    QCOMPARE(failures, 0); // never from within the call
    QCOMPARE(context.findChildren<QProcess*>().size(), started ? 1 : 0);

    // The process object deletes itself once the opener has ended and its end has been judged.
    QTRY_VERIFY(context.findChildren<QProcess*>().isEmpty());
    QCoreApplication::sendPostedEvents(); // a failed start is reported through the event loop
    QCOMPARE(failures, failed ? 1 : 0);

    const QStringList run = ReadRun(OpenerIn(m_openerFolder->path()));
    if (started) {
        QCOMPARE(run.size(), 3);
        QVERIFY2(Gone(run[0].toLongLong()), "the opener was not reaped");
        QCOMPARE(run[1], QDir(m_currentFolder->path()).filePath(m_helpFile));
        QCOMPARE(QFileInfo(run[2]).canonicalFilePath(),
                 QFileInfo(QFileInfo(m_helpFile).absolutePath()).canonicalFilePath());
    } else {
        QVERIFY(run.isEmpty());
    }
    QVERIFY(ReadRun(OpenerIn(m_currentFolder->path())).isEmpty());
    QVERIFY(ReadRun(OpenerIn(m_currentFolder->filePath(QStringLiteral("bin")))).isEmpty());
}

void tst_text_viewer::contextGoneWhileOpenerRuns_data() {
    QTest::addColumn<bool>("widget");
    QTest::newRow("object") << false;
    // A widget deletes its children before its connections go.
    QTest::newRow("widget") << true;
}

void tst_text_viewer::contextGoneWhileOpenerRuns() {
    QFETCH(bool, widget);
    // xdg-open may wait for the viewer; this one waits for good.
    Prepare("#!/bin/sh", "exec /bin/sleep 600", QStringLiteral("{opener}"));
    QTest::failOnWarning(QRegularExpression(QStringLiteral(".")));

    std::unique_ptr<QObject> context = widget ? std::make_unique<QWidget>() : std::make_unique<QObject>();
    int failures = 0;
    QVERIFY(pelarion::ui::openInTextViewer(m_helpFile, context.get(), [&] { ++failures; }));
    QTRY_COMPARE(ReadRun(OpenerIn(m_openerFolder->path())).size(), 3);
    const qint64 pid = ReadRun(OpenerIn(m_openerFolder->path()))[0].toLongLong();
    QVERIFY(!Gone(pid));

    context.reset();
    QVERIFY2(Gone(pid), "the opener was left running or not reaped");
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failures, 0);
}

void tst_text_viewer::contextGoneBeforeReport() {
    Prepare("#!/bin/sh", "exit 0", QStringLiteral("{empty}"));
    auto context = std::make_unique<QObject>();
    int failures = 0;
    QVERIFY(!pelarion::ui::openInTextViewer(m_helpFile, context.get(), [&] { ++failures; }));
    context.reset();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(failures, 0);
}

void tst_text_viewer::detached_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("started");
    QTest::newRow("opener on PATH") << "{opener}" << true;
    QTest::newRow("only in the current folder") << ".:bin" << false;
}

void tst_text_viewer::detached() {
    QFETCH(QString, path);
    QFETCH(bool, started);
    // Exits with an error, which the one-argument form does not hear of.
    Prepare("#!/bin/sh", "exit 3", path);

    QCOMPARE(pelarion::ui::openInTextViewer(m_helpFile), started);
    if (started) {
        QTRY_COMPARE(ReadRun(OpenerIn(m_openerFolder->path())).value(1),
                     QDir(m_currentFolder->path()).filePath(m_helpFile));
    }
    QVERIFY(ReadRun(OpenerIn(m_currentFolder->path())).isEmpty());
}

PELARION_UI_TEST_MAIN(tst_text_viewer)

#include "tst_text_viewer.moc"
