#include "help_file.h"
#include "ui_test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class tst_help_file : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findHelpFile_data();
    void findHelpFile();

private:
    QTemporaryDir m_root;
    QString m_currentDir;
};

void tst_help_file::init() {
    QVERIFY(m_root.isValid());
    m_currentDir = QDir::currentPath();
    // The data folders searched last are folders of the test, not the machine's.
    qputenv("XDG_DATA_HOME", QFile::encodeName(m_root.filePath(QStringLiteral("home"))));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(m_root.filePath(QStringLiteral("data"))));
}

void tst_help_file::cleanup() {
    QDir::setCurrent(m_currentDir);
    qunsetenv("XDG_DATA_HOME");
    qunsetenv("XDG_DATA_DIRS");
    QVERIFY(QDir(m_root.path()).removeRecursively());
    QVERIFY(QDir().mkpath(m_root.path()));
}

void tst_help_file::findHelpFile_data() {
    // Paths below the test's folder: bin/ holds the program, share/ is the install tree beside it,
    // home/ and data/ are XDG_DATA_HOME and XDG_DATA_DIRS.
    QTest::addColumn<QStringList>("layout"); // files; a trailing slash makes a folder of that name
    QTest::addColumn<QString>("appFolder");  // {root}: the test's folder
    QTest::addColumn<QString>("expected");   // empty: none found

    const QString bin = QStringLiteral("bin/Pelarion.txt");
    const QString share = QStringLiteral("share/pelarion/Pelarion.txt");
    const QString home = QStringLiteral("home/pelarion/Pelarion.txt");
    const QString data = QStringLiteral("data/pelarion/Pelarion.txt");
    const QString current = QStringLiteral("Pelarion.txt");
    const QString app = QStringLiteral("{root}/bin");

    QTest::newRow("beside the program") << QStringList{bin, share, home, data} << app << bin;
    QTest::newRow("install tree") << QStringList{share, home, data} << app << share;
    QTest::newRow("data home") << QStringList{home, data} << app << home;
    QTest::newRow("data folders") << QStringList{data} << app << data;
    QTest::newRow("nowhere") << QStringList{} << app << QString();
    QTest::newRow("folders of that name")
        << QStringList{bin + '/', share + '/', home + '/', data + '/'} << app << QString();
    // The path returned is cleaned, without "..", "." or a trailing slash.
    QTest::newRow("program folder not clean") << QStringList{share} << "{root}/lib/.././bin/" << share;
    // A relative or empty folder would be looked up in the current folder, which is never searched.
    QTest::newRow("relative program folder") << QStringList{bin, share, current} << "bin" << QString();
    QTest::newRow("empty program folder") << QStringList{bin, share, current} << "" << QString();
    QTest::newRow("relative, data folders") << QStringList{bin, data} << "bin" << data;
}

void tst_help_file::findHelpFile() {
    QFETCH(QStringList, layout);
    QFETCH(QString, appFolder);
    QFETCH(QString, expected);

    const QDir root(m_root.path());
    QVERIFY(root.mkpath(QStringLiteral("bin")));
    for (const QString& path : layout) {
        if (path.endsWith('/')) {
            QVERIFY(root.mkpath(path));
            continue;
        }
        QVERIFY(root.mkpath(QFileInfo(path).path()));
        QFile file(root.filePath(path));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Help\n");
    }
    QVERIFY(QDir::setCurrent(root.path()));
    appFolder.replace(QStringLiteral("{root}"), root.path());

    QCOMPARE(pelarion::ui::findHelpFile(appFolder), expected.isEmpty() ? QString() : root.filePath(expected));
}

PELARION_UI_TEST_MAIN(tst_help_file)

#include "tst_help_file.moc"
