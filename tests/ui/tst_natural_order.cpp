// The engine's natural order and folder listing, the only ones, as the file dialog shows them: names of
// every kind in that order, its case folding held to Qt's, and the dialog's listing beside the walk's.
#include "file_list.h"
#include "run/folder_walk.h"
#include "run/natural_order.h"
#include "system_paths.h"
#include "ui_test_main.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Utf8(const QString& name) {
    return QFile::encodeName(name).toStdString();
}

QStringList FromUtf8(const std::vector<std::string>& names) {
    QStringList list;
    for (const std::string& name : names) {
        list.append(QFile::decodeName(QByteArray::fromStdString(name)));
    }
    return list;
}

} // namespace

class tst_natural_order : public QObject {
    Q_OBJECT

private slots:
    void dialogOrder_data();
    void dialogOrder();
    void sameCaseFolding();
    void dialogListsFolderLinks();
};

void tst_natural_order::dialogOrder_data() {
    QTest::addColumn<QStringList>("names");
    QTest::newRow("numbers") << QStringList{"take10.wav",  "take2.wav", "take1.wav",  "take02.wav",
                                            "take002.wav", "take",      "take 3.wav", "Take2.wav",
                                            "take2a.wav",  "take2.WAV"};
    QTest::newRow("case") << QStringList{"b", "B", "a", "A", "ab", "aB", "Ab", "AB", "_", "0", "Z", "z"};
    QTest::newRow("numbers beyond 64 bits")
        << QStringList{"n18446744073709551616", "n18446744073709551615", "n99999999999999999999999", "n1"};
    QTest::newRow("accents and other scripts")
        << QStringList{QString::fromUtf8("\xC3\xA4pfel"),
                       QString::fromUtf8("\xC3\x84pfel"),
                       "apfel",
                       "Zebra",
                       QString::fromUtf8("\xC3\xA9t\xC3\xA9"),
                       QString::fromUtf8("\xC3\x89T\xC3\x89"),
                       QString::fromUtf8("\xCE\xA3\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"),
                       QString::fromUtf8("\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1"),
                       QString::fromUtf8("\xCF\x82"),
                       QString::fromUtf8("\xD0\x90\xD0\xB1"),
                       QString::fromUtf8("\xD0\xB0\xD0\x91"),
                       QString::fromUtf8("stra\xC3\x9F"
                                         "e"),
                       QString::fromUtf8("STRA\xE1\xBA\x9E"
                                         "E"),
                       QString::fromUtf8("\xEF\xBC\xA1"),
                       QString::fromUtf8("\xEF\xBD\x81")};
    QTest::newRow("outside the basic plane")
        << QStringList{QString::fromUtf8("\xF0\x9F\x8E\xB5 1"), QString::fromUtf8("\xF0\x9F\x8E\xB5 10"),
                       QString::fromUtf8("\xF0\x9F\x8E\xB5 9"), QString::fromUtf8("\xEF\xBF\xBD"),
                       QString::fromUtf8("\xF0\x90\x90\x80"),   QString::fromUtf8("\xF0\x90\x90\xA8")};
    QTest::newRow("digits of other scripts are letters")
        << QStringList{QString::fromUtf8("a\xD9\xA3"), QString::fromUtf8("a\xD9\xA1\xD9\xA0"), "a2", "a10"};
}

// The dialog's file list shows the names (as WAV files) in the engine's order, and that order is strict:
// of two different names exactly one comes first.
void tst_natural_order::dialogOrder() {
    QFETCH(QStringList, names);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    std::vector<std::string> byEngine;
    for (const QString& name : names) {
        QFile file(QDir(folder.path()).filePath(name + QStringLiteral(".wav")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        byEngine.push_back(Utf8(name + QStringLiteral(".wav")));
    }
    std::sort(byEngine.begin(), byEngine.end(), pelarion::NaturalLess);
    pelarion::ui::FileList list;
    list.setPath(folder.path());
    QStringList shown;
    for (int row = 0; row < list.count(); ++row) {
        shown.append(list.item(row)->text());
    }
    QCOMPARE(shown, FromUtf8(byEngine));
    for (const std::string& a : byEngine) {
        for (const std::string& b : byEngine) {
            QVERIFY2(a == b || pelarion::NaturalLess(a, b) != pelarion::NaturalLess(b, a),
                     (a + " / " + b).c_str());
        }
    }
}

// The engine's folding table agrees with Qt's for every unit of the basic plane.
void tst_natural_order::sameCaseFolding() {
    int differences = 0;
    QString first;
    for (int unit = 0; unit <= 0xFFFF; ++unit) {
        const char16_t qt = QChar(static_cast<char16_t>(unit)).toCaseFolded().unicode();
        if (pelarion::FoldCase(static_cast<char16_t>(unit)) != qt) {
            if (differences++ == 0) {
                first = QString::number(unit, 16);
            }
        }
    }
    QVERIFY2(differences == 0, qPrintable(QString::number(differences) + " differences, first U+" + first));
}

// A folder as the dialog lists it and as the walk does: the same subfolders and WAV files in the same
// order, except that the dialog also offers links to folders (one goes into them by choice), which the
// walk leaves out so as never to go round in a circle.
void tst_natural_order::dialogListsFolderLinks() {
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QDir dir(root.path());
    for (const char* folder : {"Disc 10", "disc 9", "disc 10 extra", ".cache", "x.wav"}) {
        QVERIFY(dir.mkdir(QString::fromUtf8(folder)));
    }
    for (const char* file : {"b.wav", "B2.WAV", "b10.wav", "B1.wav", "\xC3\xA4.wav", "a.Wav", "a.wav.bak",
                             "notes.txt", ".hidden.wav", "z.wave"}) {
        QFile f(dir.filePath(QString::fromUtf8(file)));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("disc 9")), dir.filePath(QStringLiteral("disc 2 link"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("b.wav")), dir.filePath(QStringLiteral("b3.wav"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("gone folder"))));

    pelarion::ui::FolderListing listing;
    QString why;
    QVERIFY(pelarion::ui::readFolder(root.path(), listing, why));
    QCOMPARE(listing.folders, (QStringList{"disc 2 link", "disc 9", "Disc 10", "disc 10 extra", "x.wav"}));
    QCOMPARE(listing.wavFiles, (QStringList{"a.Wav", "b.wav", "B1.wav", "B2.WAV", "b3.wav", "b10.wav",
                                            QString::fromUtf8("\xC3\xA4.wav")}));

    pelarion::FolderEntries entries;
    std::error_code reason;
    QVERIFY(pelarion::ListFolder(Utf8(root.path()), entries, reason));
    QStringList walked = listing.folders;
    walked.removeOne(QStringLiteral("disc 2 link"));
    QCOMPARE(FromUtf8(entries.Folders), walked);
    QCOMPARE(FromUtf8(entries.WavFiles), listing.wavFiles);
}

PELARION_UI_TEST_MAIN(tst_natural_order)
#include "tst_natural_order.moc"
