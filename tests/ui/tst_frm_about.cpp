#include "frm_about.h"
#include "pelarion_version.h"
#include "twips.h"
#include "ui_test_main.h"
#include "window_placement.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QtTest>

#include <memory>

using pelarion::ui::frmAbout;

class tst_frm_about : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void centredOver_data();
    void centredOver();

    void window();
    void controls_data();
    void controls();
    void ownIcon();
    void programPicture();

    void placedOverMainWindow_data();
    void placedOverMainWindow();
    void staysWhenMainWindowMoves();
    void withoutMainWindow();

    void keys_data();
    void keys();
    void okAndCloseButtonUnload();

private:
    frmAbout* Open();
    static QWidget* Child(QWidget* box, const QString& name) { return box->findChild<QWidget*>(name); }
    static void DeleteClosedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Stands in for the program's main window.
    std::unique_ptr<QMainWindow> m_main;
};

void tst_frm_about::init() {
    m_main = std::make_unique<QMainWindow>();
    m_main->setGeometry(100, 80, 640, 480);
    m_main->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_main.get()));
}

void tst_frm_about::cleanup() {
    DeleteClosedWindows();
    // A box that was closed has deleted itself.
    const auto leftOver = m_main->findChildren<frmAbout*>();
    qDeleteAll(leftOver);
    // (A test that failed half-way may have left its window open.)
    QVERIFY(leftOver.isEmpty() || QTest::currentTestFailed());
    m_main.reset();
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
}

frmAbout* tst_frm_about::Open() {
    auto* box = new frmAbout(m_main.get());
    box->show();
    [&] { QVERIFY(QTest::qWaitForWindowExposed(box)); }();
    return box;
}

void tst_frm_about::centredOver_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QSize>("outer");
    QTest::addColumn<QPoint>("expected");
    QTest::newRow("even") << QRect(100, 80, 640, 480) << QSize(300, 230) << QPoint(270, 205);
    // Halves are rounded down, also below zero.
    QTest::newRow("odd") << QRect(100, 80, 640, 480) << QSize(303, 231) << QPoint(268, 204);
    QTest::newRow("negative, odd") << QRect(-200, -100, 400, 300) << QSize(303, 231) << QPoint(-152, -66);
    // A box wider than the window sticks out on both sides.
    QTest::newRow("box larger") << QRect(300, 300, 200, 150) << QSize(303, 231) << QPoint(248, 259);
}

void tst_frm_about::centredOver() {
    QFETCH(QRect, area);
    QFETCH(QSize, outer);
    QFETCH(QPoint, expected);
    QCOMPARE(pelarion::ui::centredOver(area, outer), expected);
}

void tst_frm_about::window() {
    QPointer<frmAbout> box = Open();
    QCOMPARE(box->windowTitle(), QStringLiteral("About Pelarion"));
    QCOMPARE(box->size(), pelarion::ui::twipsSize(4545, 3465, pelarion::ui::logicalDpi(box)));
    QCOMPARE(box->minimumSize(), box->maximumSize());
    const Qt::WindowFlags flags = box->windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!box->isModal());
    QVERIFY(m_main->isEnabled());
    QCOMPARE(box->font().families().value(0), QStringLiteral("MS Sans Serif"));
    QCOMPARE(box->font().pointSizeF(), 8.25);
    QVERIFY(box->font().bold());
    QCOMPARE(Child(box, QStringLiteral("cmdOK"))->font(), box->font());
    box->close();
}

void tst_frm_about::controls_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<bool>("sizedToText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("points");
    QTest::newRow("txtAbout1") << "txtAbout1" << QRect(855, 240, 2835, 435) << true
                               << "Pelarion V" PELARION_VERSION << 18.0;
    QTest::newRow("Bezeichnung1") << "Bezeichnung1" << QRect(1080, 840, 2415, 495) << false
                                  << "statistical analysis of WAV-files" << 9.75;
    QTest::newRow("txtAbout2") << "txtAbout2" << QRect(2160, 1440, 285, 240) << true << "by" << 9.75;
    QTest::newRow("txtAbout3") << "txtAbout3" << QRect(1200, 1800, 2220, 240) << true
                               << "The Pelarion developers" << 9.75;
    QTest::newRow("txtAbout4") << "txtAbout4" << QRect(960, 2160, 2640, 240) << true << "pelarion.example"
                               << 9.75;
    QTest::newRow("cmdOK") << "cmdOK" << QRect(1440, 2640, 1575, 495) << false << "OK" << 8.25;
}

void tst_frm_about::controls() {
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(bool, sizedToText);
    QFETCH(QString, text);
    QFETCH(double, points);
    QPointer<frmAbout> box = Open();
    const double dpi = pelarion::ui::logicalDpi(box);
    QWidget* control = Child(box, name);
    QVERIFY(control != nullptr);
    const QRect designed = pelarion::ui::twipsRect(twips.x(), twips.y(), twips.width(), twips.height(), dpi);
    // Labels that size themselves keep their left and top edges.
    QCOMPARE(control->pos(), designed.topLeft());
    QCOMPARE(control->size(), sizedToText ? control->sizeHint() : designed.size());
    QCOMPARE(control->font().pointSizeF(), points);
    QVERIFY(control->font().bold());
    QCOMPARE(control->font().families().value(0), QStringLiteral("MS Sans Serif"));
    if (auto* label = qobject_cast<QLabel*>(control)) {
        QCOMPARE(label->text(), text);
        QVERIFY(label->alignment() & Qt::AlignHCenter);
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
        QCOMPARE(label->frameShape(), QFrame::NoFrame);
        QCOMPARE(label->wordWrap(), !sizedToText);
    } else {
        QCOMPARE(qobject_cast<QPushButton*>(control)->text(), text);
    }
    box->close();
}

void tst_frm_about::ownIcon() {
    // A 32 x 32 picture in at most 16 colours, shown as the box's icon.
    const QImage picture(QStringLiteral(":/about-icon.png"));
    QCOMPARE(picture.size(), QSize(32, 32));
    QSet<QRgb> colours;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(picture.pixel(x, y)) != 0) {
                colours.insert(picture.pixel(x, y));
            }
        }
    }
    QVERIFY(colours.size() <= 16);

    QPointer<frmAbout> box = Open();
    const QImage icon =
        box->windowIcon().pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(icon, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    // ... different from the program's icon.
    const QImage program(QStringLiteral(":/pelarion.png"));
    if (!program.isNull()) {
        QVERIFY(program.convertToFormat(QImage::Format_ARGB32_Premultiplied) != icon);
    }
    box->close();
}

void tst_frm_about::programPicture() {
    // The picture box shows the program's icon and takes its size; it comes after OK in the focus order.
    QPointer<frmAbout> box = Open();
    auto* bild1 = box->findChild<QLabel*>(QStringLiteral("Bild1"));
    QVERIFY(bild1 != nullptr);
    const QPixmap shown = bild1->pixmap();
    QVERIFY(!shown.isNull());
    QCOMPARE(bild1->size(), shown.deviceIndependentSize().toSize());
    QCOMPARE(bild1->pos(),
             pelarion::ui::twipsRect(240, 240, 480, 480, pelarion::ui::logicalDpi(box)).topLeft());
    const QImage programIcon(QStringLiteral(":/pelarion/pelarion.png"));
    QVERIFY(!programIcon.isNull());
    QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
             programIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    QCOMPARE(Child(box, QStringLiteral("cmdOK"))->nextInFocusChain(), bild1);
    box->close();
}

void tst_frm_about::placedOverMainWindow_data() {
    QTest::addColumn<QRect>("mainWindow"); // geometry of the main window's inner area
    QTest::newRow("on the screen") << QRect(100, 80, 640, 480);
    QTest::newRow("odd sizes") << QRect(101, 79, 601, 443);
    // Near an edge part of the box lies off the screen: it is not pulled back.
    QTest::newRow("beyond right and bottom") << QRect(1000, 700, 400, 300);
    QTest::newRow("beyond left and top") << QRect(-300, -250, 400, 300);
    QTest::newRow("smaller than the box") << QRect(300, 300, 200, 150);
}

void tst_frm_about::placedOverMainWindow() {
    QFETCH(QRect, mainWindow);
    m_main->setGeometry(mainWindow);
    QCoreApplication::processEvents();
    // The box is placed by where the main window is when the box is loaded.
    const QRect mainFrame = m_main->frameGeometry();
    QPointer<frmAbout> box = Open();
    const QRect boxFrame = box->frameGeometry();
    QCOMPARE(boxFrame.topLeft(), pelarion::ui::centredOver(mainFrame, boxFrame.size()));
    QVERIFY(qAbs(boxFrame.center().x() - mainFrame.center().x()) <= 1);
    QVERIFY(qAbs(boxFrame.center().y() - mainFrame.center().y()) <= 1);
    box->close();
}

void tst_frm_about::staysWhenMainWindowMoves() {
    QPointer<frmAbout> box = Open();
    const QPoint placed = box->pos();
    m_main->move(m_main->pos() + QPoint(150, 90));
    QCOMPARE(box->pos(), placed);
    // A second "&About" only brings it to the front.
    box->show();
    box->raise();
    box->activateWindow();
    QCOMPARE(box->pos(), placed);
    box->close();
}

void tst_frm_about::withoutMainWindow() {
    QPointer<frmAbout> box = new frmAbout();
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    const QPoint offset = box->frameGeometry().center() - box->screen()->availableGeometry().center();
    QVERIFY(qAbs(offset.x()) <= 3 && qAbs(offset.y()) <= 3);
    box->close();
    DeleteClosedWindows();
    QVERIFY(box.isNull());
}

void tst_frm_about::keys_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Enter on OK") << "cmdOK" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on OK") << "cmdOK" << int(Qt::Key_Enter) << true;
    QTest::newRow("Space on OK") << "cmdOK" << int(Qt::Key_Space) << true;
    QTest::newRow("Escape on OK") << "cmdOK" << int(Qt::Key_Escape) << false;
    // No default button: Enter elsewhere does not press OK.
    QTest::newRow("Enter on the picture") << "Bild1" << int(Qt::Key_Return) << false;
    QTest::newRow("Escape on the picture") << "Bild1" << int(Qt::Key_Escape) << false;
}

void tst_frm_about::keys() {
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QPointer<frmAbout> box = Open();
    box->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(box));
    QCOMPARE(QApplication::focusWidget(), Child(box, QStringLiteral("cmdOK")));
    if (focus != QLatin1String("cmdOK")) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), Child(box, focus));
    }
    QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(key));
    DeleteClosedWindows();
    QCOMPARE(box.isNull(), closes);
    if (!closes) {
        QVERIFY(box->isVisible());
        box->close();
    }
}

void tst_frm_about::okAndCloseButtonUnload() {
    QPointer<frmAbout> box = Open();
    QTest::mouseClick(Child(box, QStringLiteral("cmdOK")), Qt::LeftButton);
    DeleteClosedWindows();
    QVERIFY(box.isNull());

    box = Open();
    box->close();
    DeleteClosedWindows();
    QVERIFY(box.isNull());
}

PELARION_UI_TEST_MAIN(tst_frm_about)

#include "tst_frm_about.moc"
