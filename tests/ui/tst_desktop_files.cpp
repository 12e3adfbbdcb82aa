#include "ui_test_main.h"

#include <QFile>
#include <QImage>
#include <QSet>
#include <QtTest>

// The files the desktop reads: the icon at each size of the theme and the desktop entry.
class tst_desktop_files : public QObject {
    Q_OBJECT

private slots:
    void icon_data();
    void icon();
    void desktopEntry();
};

namespace {

QString Resource(const QString& name) {
    return QStringLiteral(PELARION_RESOURCES_DIR "/") + name;
}

} // namespace

void tst_desktop_files::icon_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("size");
    // 32 px is the original, also built into the program as its window icon.
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file =
            size == 32 ? QStringLiteral("pelarion.png") : QStringLiteral("icons/pelarion-%1.png").arg(size);
        QTest::addRow("%d px", size) << file << size;
    }
}

void tst_desktop_files::icon() {
    QFETCH(QString, file);
    QFETCH(int, size);

    const QImage image(Resource(file));
    QVERIFY2(!image.isNull(), qPrintable(file));
    QCOMPARE(image.size(), QSize(size, size));
    // Drawn in the 16 VGA colours at every size: a smoothed or blurred scaling would bring in others.
    const QList<QRgb> vga = {0xff000000, 0xff800000, 0xff008000, 0xff808000, 0xff000080, 0xff800080,
                             0xff008080, 0xffc0c0c0, 0xff808080, 0xffff0000, 0xff00ff00, 0xffffff00,
                             0xff0000ff, 0xffff00ff, 0xff00ffff, 0xffffffff};
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const QRgb pixel = argb.pixel(x, y);
            if (qAlpha(pixel) != 0) {
                QVERIFY2(qAlpha(pixel) == 255 && vga.contains(pixel), qPrintable(QString::number(pixel, 16)));
                colours.insert(pixel);
            }
        }
    }
    QVERIFY(colours.size() >= 8);
    // A tile with rounded corners: transparent in each corner, the black outline in the middle of each
    // edge, navy in the middle of the picture's upper half (above the wave's zero line).
    const int last = size - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)}) {
        QCOMPARE(qAlpha(argb.pixel(corner)), 0);
    }
    for (const QPoint edge : {QPoint(size / 2, 0), QPoint(0, size / 2), QPoint(last, size / 2)}) {
        QCOMPARE(argb.pixel(edge), QRgb(0xff000000));
    }
    QCOMPARE(argb.pixel(size / 2, size / 8), QRgb(0xff000080));
}

void tst_desktop_files::desktopEntry() {
    QFile file(Resource(QStringLiteral("pelarion.desktop")));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.value(0), QStringLiteral("[Desktop Entry]"));
    // The file manager hands over every chosen file (%F); the icon is the one installed by that name.
    for (const QString& line : {QStringLiteral("Type=Application"), QStringLiteral("Exec=pelarion %F"),
                                QStringLiteral("Icon=pelarion"), QStringLiteral("Terminal=false"),
                                QStringLiteral("MimeType=audio/x-wav;audio/wav;audio/vnd.wave;")}) {
        QVERIFY2(lines.contains(line), qPrintable(line));
    }
}

PELARION_UI_TEST_MAIN(tst_desktop_files)

#include "tst_desktop_files.moc"
