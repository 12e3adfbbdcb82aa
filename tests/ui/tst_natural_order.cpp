// The report tool cannot use Qt: its folder walk sorts names with the engine's natural order. These tests
// hold it to the file dialog's order (natural_sort.cpp) and listing (folder_listing.cpp).
#include "folder_listing.h"
#include "folder_walk.h"
#include "natural_order.h"
#include "natural_sort.h"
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
    void sameOrder_data();
    void sameOrder();
    void sameCaseFolding();
    void sameListing();
};

void tst_natural_order::sameOrder_data() {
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

// Sorted by either, the names come in one order, and every pair compares alike.
void tst_natural_order::sameOrder() {
    QFETCH(QStringList, names);
    QStringList byQt = names;
    pelarion::ui::sortNaturally(byQt);
    std::vector<std::string> byEngine;
    for (const QString& name : names) {
        byEngine.push_back(Utf8(name));
    }
    std::sort(byEngine.begin(), byEngine.end(), pelarion::NaturalLess);
    QCOMPARE(FromUtf8(byEngine), byQt);
    for (const QString& a : names) {
        for (const QString& b : names) {
            QVERIFY2(pelarion::ui::naturalLess(a, b) == pelarion::NaturalLess(Utf8(a), Utf8(b)),
                     qPrintable(a + QStringLiteral(" / ") + b));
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

// A folder read by the dialog and by the walk: the same subfolders and WAV files in the same order.
void tst_natural_order::sameListing() {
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
    pelarion::ui::FolderListing listing;
    QString why;
    QVERIFY(pelarion::ui::readFolder(root.path(), listing, why));
    pelarion::FolderEntries entries;
    std::string reason;
    QVERIFY(pelarion::ListFolder(Utf8(root.path()), entries, reason));
    QCOMPARE(FromUtf8(entries.Folders), listing.folders);
    QCOMPARE(FromUtf8(entries.WavFiles), listing.wavFiles);
    QCOMPARE(listing.wavFiles.size(), 6);
}

PELARION_UI_TEST_MAIN(tst_natural_order)
#include "tst_natural_order.moc"
