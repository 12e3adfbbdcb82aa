#include "file_dialog_answer.h"
#include "frm_about.h"
#include "frm_main.h"
#include "frm_sel.h"
#include "message_box_closer.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "twips.h"
#include "ui_test_main.h"
#include "wav_builder.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontInfo>
#include <QImage>
#include <QLineEdit>
#include <QMargins>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextOption>
#include <QTimer>
#include <QUrl>
#include <QWindow>

#include <memory>

using pelarion::test::MessageBoxCloser;
using pelarion::ui::frmAbout;
using pelarion::ui::frmMain;
using pelarion::ui::frmSel;

namespace {

QSize Twips(const QWidget& widget, double across, double down) {
    return {pelarion::ui::twipsToPixelsX(widget, across), pelarion::ui::twipsToPixelsY(widget, down)};
}

// The CR LF of the result text as the text box holds it.
QString AsShown(const std::string& resultText) {
    return QString::fromStdString(resultText).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// For each band of one line height from the top of the surface: whether anything is drawn in it.
// The surface is painted alone, without the text box that covers most of it.
QList<bool> InkedLines(QWidget* surface, int lines) {
    const int lineHeight = QFontMetrics(surface->font()).height();
    QImage image(surface->size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    surface->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    QList<bool> inked;
    for (int line = 0; line < lines; ++line) {
        bool ink = false;
        for (int y = line * lineHeight; y < (line + 1) * lineHeight && y < image.height() && !ink; ++y) {
            for (int x = 0; x < image.width() && !ink; ++x) {
                ink = qGray(image.pixel(x, y)) < 128;
            }
        }
        inked.append(ink);
    }
    return inked;
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    int Paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++Paints;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Counts the close events of the widgets it watches.
class CloseCounter : public QObject {
public:
    int Closes = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close) {
            ++Closes;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop as the program does until something ends it, and returns its exit code. Gives
// up with 99 when nothing has ended it after a long while.
int RunUntilProgramEnds(const std::function<void()>& action) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    watchdog.start(20000);
    QTimer::singleShot(0, qApp, action);
    return QCoreApplication::exec();
}

// A stand-in for the desktop's opener: it writes the path it was given into "<itself>.opened".
void WriteOpener(const QString& path) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nprintf '%s' \"$1\" > \"$0.opened\"\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

class tst_frm_main : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void twipsToPixels_data();
    void twipsToPixels();
    void loadsWithItsLook();
    void menuBarHoldsFileViewAndHelp();
    void menu_data();
    void menu();

    void opensCentredAtItsSize();
    void minimumSize_data();
    void minimumSize();
    void marginsAfterResize_data();
    void marginsAfterResize();

    void showResultReplacesTextAndGoesToStart();
    void copy_data();
    void copy();
    void copyKeepsEdits();
    void ctrlCInTextBoxCopiesWholeText();
    void ctrlXInTextBoxEndsProgram();
    void closingEndsProgramWithDialogsOpen();
    void openAndAboutShowOneWindowEach();

    void busyPointer();
    void diagnosticsAccumulate();
    void refreshPaintsAtOnce();
    void analysisRunShowsItsOutput();

    void help_data();
    void help();

    void reportGrowsByItsTail();
    void tabStopsGiveEveryFieldAColumn();
    void progressShowsOnLongRunsOnly();
    void dropStartsARun();
    void argumentsStartARun();
    void saveWritesTheBoxText();
    void saveFailureLeavesNothing();
    void saveAsksForTheFile();

private:
    QPlainTextEdit* txtOut() const { return m_window->findChild<QPlainTextEdit*>(QStringLiteral("txtOut")); }
    QWidget* surface() const { return m_window->findChild<QWidget*>(QStringLiteral("surface")); }
    QAction* action(const char* name) const { return m_window->findChild<QAction*>(QLatin1String(name)); }
    // The text box's distance from each side of the area below the menu bar.
    QMargins textBoxMargins() const {
        const QRect box = txtOut()->geometry();
        const QSize inner = surface()->size();
        return {box.left(), box.top(), inner.width() - box.right() - 1, inner.height() - box.bottom() - 1};
    }
    QMargins expectedMargins() const {
        const QSize margin = Twips(*m_window, 120, 120);
        return {margin.width(), margin.height(), margin.width(), margin.height()};
    }

    std::unique_ptr<QTemporaryDir> m_appFolder;
    std::unique_ptr<pelarion::AnalysisState> m_state;
    frmMain* m_window = nullptr;
    QString m_currentDir;
    QByteArray m_path;
};

void tst_frm_main::init() {
    m_currentDir = QDir::currentPath();
    m_path = qgetenv("PATH");
    m_appFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appFolder->isValid());
    m_state = std::make_unique<pelarion::AnalysisState>();
    m_state->AppFolder = QFile::encodeName(m_appFolder->path()).toStdString();
    QGuiApplication::clipboard()->setText(QStringLiteral("stale"));

    m_window = new frmMain(*m_state);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    txtOut()->setFocus();
}

void tst_frm_main::cleanup() {
    delete m_window;
    m_window = nullptr;
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
    while (QGuiApplication::overrideCursor() != nullptr) {
        QGuiApplication::restoreOverrideCursor();
    }
    QDir::setCurrent(m_currentDir);
    qputenv("PATH", m_path);
    m_state.reset();
    m_appFolder.reset();
}

void tst_frm_main::twipsToPixels_data() {
    QTest::addColumn<double>("twips");
    QTest::addColumn<double>("dotsPerInch");
    QTest::addColumn<int>("pixels");

    QTest::newRow("opening width at 96 dpi") << 9600.0 << 96.0 << 640;
    QTest::newRow("opening height at 96 dpi") << 7200.0 << 96.0 << 480;
    QTest::newRow("margin at 96 dpi") << 120.0 << 96.0 << 8;
    QTest::newRow("opening width at 120 dpi") << 9600.0 << 120.0 << 800;
    QTest::newRow("margin at 144 dpi") << 120.0 << 144.0 << 12;
    QTest::newRow("minimum width at 72 dpi") << 6000.0 << 72.0 << 300;
    // Rounded to the nearest pixel: 7 twips are 0.47 pixels at 96 dpi, 8 twips 0.53.
    QTest::newRow("below half a pixel") << 7.0 << 96.0 << 0;
    QTest::newRow("above half a pixel") << 8.0 << 96.0 << 1;
}

void tst_frm_main::twipsToPixels() {
    QFETCH(double, twips);
    QFETCH(double, dotsPerInch);
    QFETCH(int, pixels);
    QCOMPARE(pelarion::ui::twipsToPixels(twips, dotsPerInch), pixels);
    QVERIFY(qAbs(pelarion::ui::pixelsToTwips(pixels, dotsPerInch) - twips) <= 0.5 * 1440.0 / dotsPerInch);
}

void tst_frm_main::loadsWithItsLook() {
    QCOMPARE(m_window->objectName(), QStringLiteral("frmMain"));
    QCOMPARE(m_window->windowTitle(),
             QStringLiteral("Pelarion - statistical and spectral analysis of WAV-files"));
    QVERIFY(m_window->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(m_state->FirstOpen);

    QCOMPARE(surface()->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(surface()->palette().color(QPalette::WindowText), QColor(Qt::black));
    QVERIFY(surface()->autoFillBackground());

    QPlainTextEdit* box = txtOut();
    QCOMPARE(box->font().family(), QStringLiteral("Arial"));
    QCOMPARE(box->font().pointSizeF(), 9.75);
    QCOMPARE(box->font().weight(), QFont::Normal);
    // Arial itself or its metric-compatible stand-in, so that the text keeps Arial's widths.
    const QString shown = QFontInfo(box->font()).family();
    QVERIFY2(shown == QStringLiteral("Arial") || shown == QStringLiteral("Liberation Sans"),
             qPrintable(shown));
    QCOMPARE(box->palette().color(QPalette::Base), QColor(Qt::white));
    QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::black));
    QCOMPARE(box->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(box->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(box->frameShape(), QFrame::NoFrame);
    QVERIFY(!box->isReadOnly());
    QVERIFY(box->toPlainText().isEmpty());
    QCOMPARE(box->parentWidget(), surface());
    QCOMPARE(m_window->centralWidget(), surface());
}

void tst_frm_main::menuBarHoldsFileViewAndHelp() {
    const QList<QAction*> titles = m_window->menuBar()->actions();
    QCOMPARE(titles.size(), 3);
    QCOMPARE(titles.at(0)->text(), QStringLiteral("&File"));
    QCOMPARE(titles.at(0)->menu<QMenu*>()->objectName(), QStringLiteral("mnuFile"));
    QCOMPARE(titles.at(1)->text(), QStringLiteral("&View"));
    QCOMPARE(titles.at(1)->menu<QMenu*>()->objectName(), QStringLiteral("mnuView"));
    QCOMPARE(titles.at(2)->text(), QStringLiteral("&Help"));
    QCOMPARE(titles.at(2)->menu<QMenu*>()->objectName(), QStringLiteral("mnuHelp"));
    QCOMPARE(m_window->findChild<QMenu*>(QStringLiteral("mnuFile"))->actions().size(), 5);
    QCOMPARE(m_window->findChild<QMenu*>(QStringLiteral("mnuView"))->actions().size(), 2);
    QCOMPARE(m_window->findChild<QMenu*>(QStringLiteral("mnuHelp"))->actions().size(), 3);
}

void tst_frm_main::menu_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("caption"); // empty for a separator
    QTest::addColumn<QKeySequence>("shortcut");

    QTest::newRow("Open") << "mnuFileOpen"
                          << "mnuFile" << 0 << "&Open" << QKeySequence(Qt::CTRL | Qt::Key_O);
    QTest::newRow("Copy") << "mnuClip"
                          << "mnuFile" << 1 << "&Copy result to clipboard"
                          << QKeySequence(Qt::CTRL | Qt::Key_C);
    QTest::newRow("Save") << "mnuSave"
                          << "mnuFile" << 2 << "&Save result as..." << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("separator 1") << "mnuDummy1"
                                 << "mnuFile" << 3 << "" << QKeySequence();
    QTest::newRow("Exit") << "mnuExit"
                          << "mnuFile" << 4 << "E&xit" << QKeySequence(Qt::CTRL | Qt::Key_X);
    QTest::newRow("Graphs") << "mnuGraphs"
                            << "mnuView" << 0 << "&Graphs..." << QKeySequence(Qt::CTRL | Qt::Key_G);
    QTest::newRow("Quality") << "mnuQuality"
                             << "mnuView" << 1 << "&Quality..." << QKeySequence(Qt::CTRL | Qt::Key_L);
    QTest::newRow("Content") << "mnuHelpCont"
                             << "mnuHelp" << 0 << "&Content" << QKeySequence(Qt::Key_F1);
    QTest::newRow("separator 4") << "mnuDummy4"
                                 << "mnuHelp" << 1 << "" << QKeySequence();
    QTest::newRow("About") << "mnuAbout"
                           << "mnuHelp" << 2 << "&About" << QKeySequence();
}

void tst_frm_main::menu() {
    QFETCH(QString, name);
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, caption);
    QFETCH(QKeySequence, shortcut);

    const auto* parent = m_window->findChild<QMenu*>(menu);
    QVERIFY(parent != nullptr);
    QAction* item = parent->actions().value(position);
    QVERIFY(item != nullptr);
    QCOMPARE(item->objectName(), name);
    QCOMPARE(item->isSeparator(), caption.isEmpty());
    QCOMPARE(item->text(), caption);
    QCOMPARE(item->shortcut(), shortcut);
    QVERIFY(item->isEnabled());
    QVERIFY(item->isVisible());
    QVERIFY(!item->isCheckable());
}

void tst_frm_main::opensCentredAtItsSize() {
    const QRect outer = m_window->frameGeometry();
    QCOMPARE(outer.size(), Twips(*m_window, 9600, 7200));
    const QRect area = m_window->screen()->availableGeometry();
    QVERIFY(qAbs(outer.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(outer.center().y() - area.center().y()) <= 1);
    QCOMPARE(textBoxMargins(), expectedMargins());
}

void tst_frm_main::minimumSize_data() {
    QTest::addColumn<bool>("byWindowSystem"); // the size comes from the window system, as when dragged
    QTest::addColumn<QSize>("asked");         // outer size in twips
    QTest::addColumn<QSize>("expected");

    for (const bool system : {false, true}) {
        const QByteArray how = system ? " (window system)" : " (program)";
        QTest::newRow("narrower" + how) << system << QSize(5000, 7200) << QSize(6000, 7200);
        QTest::newRow("exactly the narrowest" + how) << system << QSize(6000, 7200) << QSize(6000, 7200);
        QTest::newRow("lower" + how) << system << QSize(9600, 4000) << QSize(9600, 4500);
        QTest::newRow("exactly the lowest" + how) << system << QSize(9600, 4500) << QSize(9600, 4500);
        QTest::newRow("both too small" + how) << system << QSize(1500, 1500) << QSize(6000, 4500);
        QTest::newRow("larger" + how) << system << QSize(10500, 8250) << QSize(10500, 8250);
    }
}

void tst_frm_main::minimumSize() {
    QFETCH(bool, byWindowSystem);
    QFETCH(QSize, asked);
    QFETCH(QSize, expected);

    const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
    const QSize inner = Twips(*m_window, asked.width(), asked.height()) - frame;
    if (byWindowSystem) {
        m_window->windowHandle()->resize(inner);
    } else {
        m_window->resize(inner);
    }
    QTRY_COMPARE(m_window->frameGeometry().size(), Twips(*m_window, expected.width(), expected.height()));
    QTRY_COMPARE(textBoxMargins(), expectedMargins());
}

void tst_frm_main::marginsAfterResize_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("wide and low") << "wide and low";
    QTest::newRow("narrow and tall") << "narrow and tall";
    QTest::newRow("maximized") << "maximized";
    QTest::newRow("maximized and restored") << "maximized and restored";
    QTest::newRow("minimized and restored") << "minimized and restored";
}

void tst_frm_main::marginsAfterResize() {
    QFETCH(QString, change);
    const QSize frame = m_window->frameGeometry().size() - m_window->geometry().size();
    QSize expectedOuter = m_window->frameGeometry().size();

    if (change == QLatin1String("wide and low")) {
        expectedOuter = Twips(*m_window, 11000, 4600);
        m_window->resize(expectedOuter - frame);
    } else if (change == QLatin1String("narrow and tall")) {
        expectedOuter = Twips(*m_window, 6100, 8800);
        m_window->resize(expectedOuter - frame);
    } else if (change == QLatin1String("maximized")) {
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        expectedOuter = m_window->screen()->availableGeometry().size();
    } else if (change == QLatin1String("maximized and restored")) {
        m_window->showMaximized();
        QTRY_VERIFY(m_window->isMaximized());
        m_window->showNormal();
        QTRY_VERIFY(!m_window->isMaximized());
    } else {
        m_window->showMinimized();
        QTRY_VERIFY(m_window->isMinimized());
        m_window->showNormal();
        QTRY_VERIFY(!m_window->isMinimized());
    }

    QTRY_COMPARE(m_window->frameGeometry().size(), expectedOuter);
    QTRY_COMPARE(textBoxMargins(), expectedMargins());
}

void tst_frm_main::showResultReplacesTextAndGoesToStart() {
    std::string text;
    for (int line = 0; line < 300; ++line) {
        text += "line " + std::to_string(line) + "\t" + std::string(400, 'x') + "\r\n";
    }
    m_state->ResultText = text;
    m_window->ShowResult();
    QPlainTextEdit* box = txtOut();
    QCOMPARE(box->toPlainText(), AsShown(text));
    QCOMPARE(box->textCursor().position(), 0);

    // The user moves to the end and types; the next text replaces everything and goes back to the start.
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("typed"));
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    box->horizontalScrollBar()->setValue(box->horizontalScrollBar()->maximum());
    QVERIFY(box->verticalScrollBar()->value() > 0);
    QVERIFY(box->horizontalScrollBar()->value() > 0);

    m_state->ResultText = text + "Calculation time = 0.01 sec.\r\n\r\n";
    m_window->ShowResult();
    QCOMPARE(box->toPlainText(), AsShown(m_state->ResultText));
    QCOMPARE(box->textCursor().position(), 0);
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    QCOMPARE(box->horizontalScrollBar()->value(), 0);
}

void tst_frm_main::copy_data() {
    QTest::addColumn<QByteArray>("resultText"); // UTF-8

    QTest::newRow("report") << QByteArray("Filename:\t/tmp/a.wav\r\nFilelength:\t0.000 MB\r\n"
                                          "Channel\tMin\t@ sec.\tMax\t@ sec.\tAvg\tRms\r\n\r\n");
    QTest::newRow("empty") << QByteArray();
    // Tag bytes above 127 show as Latin-1 characters, a no-break space among them.
    QTest::newRow("tag characters") << QByteArray("R\xC3\xA9"
                                                  "FF\r\n\xC2\xA0"
                                                  "data\r\n");
    QTest::newRow("blank lines only") << QByteArray("\r\n\r\n\r\n");
    QTest::newRow("no line end at the end") << QByteArray("first\r\nlast");
}

void tst_frm_main::copy() {
    QFETCH(QByteArray, resultText);
    m_state->ResultText = resultText.toStdString();
    m_window->ShowResult();
    action("mnuClip")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromUtf8(resultText));
}

void tst_frm_main::copyKeepsEdits() {
    m_state->ResultText = "Filename:\t/tmp/a.wav\r\nFilelength:\t1.682 MB\r\n\r\n";
    m_window->ShowResult();
    QPlainTextEdit* box = txtOut();
    box->moveCursor(QTextCursor::End);
    QTest::keyClicks(box, QStringLiteral("my note"));
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, QStringLiteral("end"));

    action("mnuClip")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("Filename:\t/tmp/a.wav\r\nFilelength:\t1.682 MB\r\n\r\nmy note\r\nend"));
    // Typing never reaches the result text.
    QCOMPARE(m_state->ResultText, std::string("Filename:\t/tmp/a.wav\r\nFilelength:\t1.682 MB\r\n\r\n"));
}

void tst_frm_main::ctrlCInTextBoxCopiesWholeText() {
    m_state->ResultText = "first line\r\nsecond line\r\n";
    m_window->ShowResult();
    QPlainTextEdit* box = txtOut();
    QTextCursor selection = box->textCursor();
    selection.setPosition(11);
    selection.setPosition(17, QTextCursor::KeepAnchor); // "second"
    box->setTextCursor(selection);
    QVERIFY(box->hasFocus());

    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("first line\r\nsecond line\r\n"));
}

void tst_frm_main::ctrlXInTextBoxEndsProgram() {
    m_state->ResultText = "keep me\r\n";
    m_window->ShowResult();
    QPlainTextEdit* box = txtOut();
    box->selectAll();
    QVERIFY(box->hasFocus());

    const int exitCode = RunUntilProgramEnds([box] { QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier); });
    QCOMPARE(exitCode, 0);
    // The key ended the program; it did not cut the selection.
    QCOMPARE(box->toPlainText(), QStringLiteral("keep me\n"));
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("stale"));
}

void tst_frm_main::closingEndsProgramWithDialogsOpen() {
    action("mnuFileOpen")->trigger();
    action("mnuAbout")->trigger();
    auto* dialog = m_window->findChild<frmSel*>();
    auto* about = m_window->findChild<frmAbout*>();
    QVERIFY(dialog != nullptr && about != nullptr);
    CloseCounter closes;
    dialog->installEventFilter(&closes);
    about->installEventFilter(&closes);

    frmMain* window = m_window;
    const int exitCode = RunUntilProgramEnds([window] { window->close(); });
    QCOMPARE(exitCode, 0);
    QVERIFY(!m_window->isVisible());
    // The dialogs go with the program; nothing asks them to close first.
    QCOMPARE(closes.Closes, 0);
}

void tst_frm_main::openAndAboutShowOneWindowEach() {
    QTest::keyClick(txtOut(), Qt::Key_O, Qt::ControlModifier);
    const QPointer<frmSel> dialog = m_window->findChild<frmSel*>();
    QVERIFY(!dialog.isNull());
    QTRY_VERIFY(dialog->isActiveWindow());

    action("mnuAbout")->trigger();
    const QPointer<frmAbout> about = m_window->findChild<frmAbout*>();
    QVERIFY(!about.isNull());
    QTRY_VERIFY(about->isActiveWindow());
    const QPoint aboutPosition = about->pos();

    // Asked again, each window only comes to the front.
    action("mnuFileOpen")->trigger();
    QTRY_VERIFY(dialog->isActiveWindow());
    action("mnuAbout")->trigger();
    QTRY_VERIFY(about->isActiveWindow());
    QCOMPARE(about->pos(), aboutPosition);
    QCOMPARE(m_window->findChildren<frmSel*>().size(), 1);
    QCOMPARE(m_window->findChildren<frmAbout*>().size(), 1);
    QVERIFY(dialog->isVisible() && about->isVisible());
    QVERIFY(dialog->isWindow() && about->isWindow());
}

void tst_frm_main::busyPointer() {
    m_window->setCursor(Qt::CrossCursor);
    m_window->SetBusy(true);
    QVERIFY(QGuiApplication::overrideCursor() != nullptr);
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);

    m_window->SetBusy(true);
    m_window->SetBusy(false);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // The plain arrow, not the pointer the window had before.
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
}

void tst_frm_main::diagnosticsAccumulate() {
    QCOMPARE(InkedLines(surface(), 4), (QList<bool>{false, false, false, false}));

    m_window->PrintDiagnostic("WAV-file has no PCM format ( 3  instead of 1)");
    m_window->PrintDiagnostic("fmt_ChunkLen =  14 ");
    QCOMPARE(InkedLines(surface(), 4), (QList<bool>{true, true, false, false}));

    // A later analysis adds its lines below; a resize and a new result text clear nothing.
    m_window->resize(Twips(*m_window, 6000, 4500));
    m_state->ResultText = "Filename:\t/tmp/b.wav\r\n";
    m_window->ShowResult();
    m_window->PrintDiagnostic("WAVEfmX ");
    m_window->resize(Twips(*m_window, 9000, 7000));
    QCOMPARE(InkedLines(surface(), 4), (QList<bool>{true, true, true, false}));
}

void tst_frm_main::refreshPaintsAtOnce() {
    PaintCounter surfacePaints;
    PaintCounter boxPaints;
    surface()->installEventFilter(&surfacePaints);
    txtOut()->viewport()->installEventFilter(&boxPaints);

    m_state->ResultText = "Filename:\t/tmp/a.wav\r\n";
    m_window->ShowResult();
    m_window->PrintDiagnostic("fmt_ChunkLen =  14 ");
    QCOMPARE(surfacePaints.Paints, 0);
    QCOMPARE(boxPaints.Paints, 0);

    m_window->Refresh(); // no event is processed in between: the paint happens inside the call
    QVERIFY(surfacePaints.Paints > 0);
    QVERIFY(boxPaints.Paints > 0);

    // Within a frame of that paint a new line waits; the run's next call paints it once the frame is over,
    // and what is still waiting when the run ends is left to the event loop.
    const int paints = boxPaints.Paints;
    m_state->ResultText += "Filelength:\t0.000 MB\r\n";
    m_window->ShowResult();
    m_window->Refresh();
    m_window->ShowProgress({0, 1, 0.0});
    QCOMPARE(boxPaints.Paints, paints);
    QTest::qSleep(25);
    m_window->ShowProgress({0, 1, 0.5});
    QCOMPARE(boxPaints.Paints, paints + 1);
    m_window->ShowProgress({0, 1, 0.7});
    QCOMPARE(boxPaints.Paints, paints + 1); // nothing new to paint

    QTest::qSleep(25);
    m_window->Refresh();
    m_window->ShowResult();
    m_window->Refresh();
    const int waiting = boxPaints.Paints;
    m_window->SetBusy(false);
    QTRY_VERIFY(boxPaints.Paints > waiting);
}

void tst_frm_main::analysisRunShowsItsOutput() {
    const pelarion::test::TempDir files;
    pelarion::test::WavBuilder odd;
    odd.FormatTag = 3;
    odd.Samples16({0, 1000, -1000, 500});
    const std::string path = files.Write("odd.wav", odd.Bytes());
    m_state->SelectedFiles = {path};
    m_state->LastFileIndex = 0;
    m_window->setCursor(Qt::CrossCursor);

    pelarion::RunAnalysis(*m_state, *m_window);

    QVERIFY(m_state->ResultText.starts_with("Filename:\t" + path + "\r\n"));
    QCOMPARE(txtOut()->toPlainText(), AsShown(m_state->ResultText));
    QCOMPARE(txtOut()->textCursor().position(), 0);
    QCOMPARE(InkedLines(surface(), 2), (QList<bool>{true, false})); // the format notice
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QCOMPARE(m_window->cursor().shape(), Qt::ArrowCursor);
    QVERIFY(!m_state->FirstOpen);
}

void tst_frm_main::help_data() {
    QTest::addColumn<bool>("helpFilePresent");
    QTest::addColumn<QString>("path"); // {opener}: a folder with an opener; {empty}: one without
    QTest::addColumn<bool>("opened");

    QTest::newRow("opener on PATH") << true << "{opener}" << true;
    // The current folder holds an opener of its own, also in its subfolder "bin"; PATH names both.
    QTest::newRow("current folder skipped") << true << ".::bin:{opener}" << true;
    QTest::newRow("opener only in the current folder") << true << ".:bin" << false;
    QTest::newRow("no opener") << true << "{empty}" << false;
    // The opener runs but fails: no application for text files.
    QTest::newRow("opener fails") << true << "{failing}" << false;
    QTest::newRow("help text missing") << false << "{opener}" << false;
}

void tst_frm_main::help() {
    QFETCH(bool, helpFilePresent);
    QFETCH(QString, path);
    QFETCH(bool, opened);

    QTemporaryDir openerFolder;
    QTemporaryDir emptyFolder;
    QTemporaryDir currentFolder;
    QTemporaryDir failingFolder;
    QVERIFY(openerFolder.isValid() && emptyFolder.isValid() && currentFolder.isValid() &&
            failingFolder.isValid());
    {
        QFile failing(failingFolder.filePath(QStringLiteral("xdg-open")));
        QVERIFY(failing.open(QIODevice::WriteOnly));
        failing.write("#!/bin/sh\nexit 3\n");
        failing.close();
        QVERIFY(failing.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    WriteOpener(openerFolder.filePath(QStringLiteral("xdg-open")));
    WriteOpener(currentFolder.filePath(QStringLiteral("xdg-open")));
    QVERIFY(QDir(currentFolder.path()).mkdir(QStringLiteral("bin")));
    WriteOpener(currentFolder.filePath(QStringLiteral("bin/xdg-open")));
    const QString helpFile = QDir(m_appFolder->path()).filePath(QStringLiteral("Pelarion.txt"));
    if (helpFilePresent) {
        QFile file(helpFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("Help\n");
    }
    path.replace(QStringLiteral("{opener}"), openerFolder.path());
    path.replace(QStringLiteral("{empty}"), emptyFolder.path());
    path.replace(QStringLiteral("{failing}"), failingFolder.path());
    qputenv("PATH", QFile::encodeName(path));
    // The file dialog leaves the current folder wherever the user went.
    QVERIFY(QDir::setCurrent(currentFolder.path()));

    MessageBoxCloser closer;
    QTest::keyClick(txtOut(), Qt::Key_F1);

    const QString openedBy = openerFolder.filePath(QStringLiteral("xdg-open.opened"));
    if (opened) {
        QTRY_VERIFY(QFile::exists(openedBy));
        QTRY_COMPARE(ReadAll(openedBy), helpFile);
        QVERIFY(closer.Boxes().isEmpty());
    } else {
        QTRY_COMPARE(closer.Boxes().size(), 1);
        const pelarion::test::MessageBoxRecord& box = closer.Boxes().first();
        QCOMPARE(box.Text, QStringLiteral("Notepad or Pelarion.txt not found"));
        QCOMPARE(box.Title, QStringLiteral("Warning"));
        QCOMPARE(box.Icon, QMessageBox::Information);
        QCOMPARE(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!QFile::exists(openedBy));
    }
    QVERIFY(!QFile::exists(currentFolder.filePath(QStringLiteral("xdg-open.opened"))));
    QVERIFY(!QFile::exists(currentFolder.filePath(QStringLiteral("bin/xdg-open.opened"))));
    QDir::setCurrent(m_currentDir);
}

// Within a run each file's lines are added to what the box shows; nothing shown is taken away and put
// back. The box ends with exactly the result text, also when a new run's first lines are longer than
// the whole report of the run before.
void tst_frm_main::reportGrowsByItsTail() {
    const pelarion::test::TempDir files;
    std::vector<std::string> many;
    for (int i = 0; i < 30; ++i) {
        pelarion::test::WavBuilder b;
        b.Samples16({static_cast<std::int16_t>(i * 100), -5});
        many.push_back(files.Write("take" + std::to_string(i) + ".wav", b.Bytes()));
    }
    const std::string longName(150, 'n');
    const struct {
        std::vector<std::string> paths;
    } runs[] = {
        {many}, {{many[0]}}, {{files.Write("gone.wav", {}) + "x"}}, {{files.Write(longName + ".wav", {})}}};
    QTextDocument* document = txtOut()->document();
    int removedDuringRuns = 0;
    bool running = false;
    connect(document, &QTextDocument::contentsChange, this,
            [&](int, int removed, int) { removedDuringRuns += running && removed > 0 ? 1 : 0; });
    for (const auto& run : runs) {
        m_state->SelectedFiles = run.paths;
        m_state->LastFileIndex = static_cast<std::int32_t>(run.paths.size()) - 1;
        // The first show of a run replaces the box; the later ones only add.
        running = false;
        bool first = true;
        QMetaObject::Connection watch = connect(document, &QTextDocument::contentsChange, this, [&] {
            if (first) {
                first = false;
                running = true;
            }
        });
        pelarion::RunAnalysis(*m_state, *m_window);
        disconnect(watch);
        QCOMPARE(txtOut()->toPlainText(), AsShown(m_state->ResultText));
        QCOMPARE(txtOut()->textCursor().position(), 0);
        QCOMPARE(txtOut()->verticalScrollBar()->value(), 0);
    }
    QCOMPARE(removedDuringRuns, 0);

    // Typing into the box, then a new run: the run's text replaces the typing.
    txtOut()->moveCursor(QTextCursor::End);
    QTest::keyClicks(txtOut(), QStringLiteral("note"));
    m_state->SelectedFiles = {many[1], many[2]};
    m_state->LastFileIndex = 1;
    pelarion::RunAnalysis(*m_state, *m_window);
    QCOMPARE(txtOut()->toPlainText(), AsShown(m_state->ResultText));
}

void tst_frm_main::tabStopsGiveEveryFieldAColumn() {
    // Header values start beyond the longest label; table columns are as wide as the widest figure, so
    // that the whole table fits the window as it opens.
    const QFontMetricsF metrics(txtOut()->font());
    const QList<QTextOption::Tab> stops = txtOut()->document()->defaultTextOption().tabs();
    QVERIFY(stops.size() >= 7);
    for (const char* label :
         {"Filelength:", "Nr of channels:", "Sample frequ.:", "Resolution:", "Length of file:", "Channel"}) {
        QVERIFY2(stops[0].position > metrics.horizontalAdvance(QLatin1String(label)) + 4, label);
    }
    for (int column = 1; column < 7; ++column) {
        for (const char* figure : {"-100.00%", "@ sec.", "Max", "100.00%", "1234.567"}) {
            QVERIFY2(stops[column].position - stops[column - 1].position >
                         metrics.horizontalAdvance(QLatin1String(figure)) + 4,
                     figure);
        }
    }
    QVERIFY(stops[6].position + metrics.horizontalAdvance(QStringLiteral("100.00%")) <
            txtOut()->viewport()->width());
}
// A run that takes more than about half a second shows how far it has come, below the result box, and
// the window looks as before once it is over.
void tst_frm_main::progressShowsOnLongRunsOnly() {
    const QRect boxBefore = txtOut()->geometry();
    auto* bar = m_window->findChild<QProgressBar*>(QStringLiteral("progress"));
    QVERIFY(bar != nullptr);
    m_window->SetBusy(true);
    m_window->ShowProgress({0, 3, 0.0});
    QVERIFY(m_window->statusBar()->isHidden());
    QTest::qWait(600);
    m_window->ShowProgress({1, 3, 0.5});
    QVERIFY(m_window->statusBar()->isVisible());
    QCOMPARE(bar->text(), QStringLiteral("File 2 of 3, 50 % of it"));
    QCOMPARE(bar->value(), 1500);
    QCOMPARE(bar->maximum(), 3000);
    m_window->SetBusy(false);
    QVERIFY(m_window->statusBar()->isHidden());
    QTRY_COMPARE(txtOut()->geometry(), boxBefore);
}

namespace {

// Sends a drag over the window and drops it; returns whether the window took the drag.
bool DropOn(QWidget* window, const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint centre = window->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window, &drop);
    return drop.isAccepted();
}

} // namespace

// WAV files and folders dropped on the window are analysed as if chosen in the file dialog: folders
// give their WAV files in the dialog's order; anything else is ignored.
void tst_frm_main::dropStartsARun() {
    const pelarion::test::TempDir files;
    const std::vector<std::uint8_t> wav = pelarion::test::WavBuilder{}.Bytes();
    const std::string single = files.Write("single.WAV", wav);
    QVERIFY(QDir(QString::fromStdString(files.Path().string())).mkpath(QStringLiteral("takes/sub")));
    for (const char* name :
         {"takes/take10.wav", "takes/take2.wav", "takes/notes.txt", "takes/sub/deep.wav"}) {
        files.Write(name, wav);
    }
    const std::string note = files.Write("readme.txt", {'x'});
    const auto url = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path));
    };
    const std::string takes = (files.Path() / "takes").string();

    // Nothing analysable: the drag is declined and nothing runs.
    QVERIFY(!DropOn(m_window, {url(note), QUrl(QStringLiteral("https://example.org/a.wav"))}));
    QTest::qWait(50);
    QVERIFY(m_state->ResultText.empty());

    QVERIFY(DropOn(m_window, {url(single), url(note), url(takes)}));
    QTRY_VERIFY(!m_state->ResultText.empty());
    QCOMPARE(m_state->SelectedFiles,
             (std::vector<std::string>{single, takes + "/take2.wav", takes + "/take10.wav"}));
    QCOMPARE(m_state->LastFileIndex, 2);
    QCOMPARE(txtOut()->toPlainText(), AsShown(m_state->ResultText));
    QVERIFY(!txtOut()->acceptDrops() && !txtOut()->viewport()->acceptDrops());
}

// Files named on the command line (relative to the current folder) are analysed once the window is up.
void tst_frm_main::argumentsStartARun() {
    const pelarion::test::TempDir files;
    const std::string a = files.Write("a.wav", pelarion::test::WavBuilder{}.Bytes());
    QVERIFY(QDir::setCurrent(QString::fromStdString(files.Path().string())));
    m_window->analyzeLater({QStringLiteral("a.wav"), QStringLiteral("missing.wav")});
    QVERIFY(m_state->ResultText.empty());
    QTRY_VERIFY(!m_state->ResultText.empty());
    QCOMPARE(m_state->SelectedFiles, (std::vector<std::string>{a, (files.Path() / "missing.wav").string()}));
    QVERIFY(m_state->ResultText.find("Cannot open the file: ") != std::string::npos);

    // At the program's start the window is not on the screen yet: the run waits for it, so that the
    // window shows the report growing rather than staying blank until the run is over.
    m_state->ResultText.clear();
    {
        frmMain starting(*m_state);
        starting.analyzeLater({QStringLiteral("a.wav")});
        QTest::qWait(50);
        QVERIFY(m_state->ResultText.empty());
        starting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&starting));
        QTRY_VERIFY(!m_state->ResultText.empty());
        QCOMPARE(m_state->SelectedFiles, std::vector<std::string>{a});
    }
    QDir::setCurrent(m_currentDir);
}

// Save writes what the clipboard would get: the box's text with the user's edits, UTF-8, CR LF.
void tst_frm_main::saveWritesTheBoxText() {
    QTemporaryDir folder;
    m_state->ResultText = "Filename:\t/home/user/Music/Ang\xC3\xA9lique.wav\r\nFilelength:\t0.001 MB\r\n\r\n";
    m_window->ShowResult();
    txtOut()->moveCursor(QTextCursor::End);
    QTest::keyClicks(txtOut(), QStringLiteral("checked"));
    const QString path = folder.filePath(QStringLiteral("report.txt"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older, longer report that is replaced as a whole");
    old.close();

    QVERIFY(m_window->saveResultAs(path));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(),
             QByteArray("Filename:\t/home/user/Music/Ang\xC3\xA9lique.wav\r\nFilelength:\t0.001 "
                        "MB\r\n\r\nchecked"));
    action("mnuClip")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text().toUtf8(),
             QByteArray("Filename:\t/home/user/Music/Ang\xC3\xA9lique.wav\r\n"
                        "Filelength:\t0.001 MB\r\n\r\nchecked"));
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("report.txt")});
}

// A save that fails says why and leaves no file behind: no half report, no temporary file.
void tst_frm_main::saveFailureLeavesNothing() {
    QTemporaryDir folder;
    m_state->ResultText = "Filename:\t/tmp/a.wav\r\n\r\n";
    m_window->ShowResult();
    QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("taken")));
    const struct {
        QString path;
    } rows[] = {{folder.filePath(QStringLiteral("taken"))},
                {folder.filePath(QStringLiteral("no/such/folder/r.txt"))}};
    for (const auto& row : rows) {
        MessageBoxCloser closer;
        QVERIFY(!m_window->saveResultAs(row.path));
        QCOMPARE(closer.Boxes().size(), 1);
        QCOMPARE(closer.Boxes().first().Icon, QMessageBox::Warning);
        QVERIFY2(closer.Boxes().first().Text.startsWith(QStringLiteral("The result could not be saved to ")),
                 qPrintable(closer.Boxes().first().Text));
        QVERIFY(QFileInfo(folder.filePath(QStringLiteral("taken"))).isDir());
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("taken")});
    }
}

// Ctrl+S asks for the file in a save dialog and writes it there.
void tst_frm_main::saveAsksForTheFile() {
    QTemporaryDir folder;
    m_state->ResultText = "Filename:\t/tmp/a.wav\r\n\r\n";
    m_window->ShowResult();
    const QString path = folder.filePath(QStringLiteral("chosen.txt"));
    const pelarion::test::FileDialogAnswer answer(path);
    QTest::keyClick(txtOut(), Qt::Key_S, Qt::ControlModifier);
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QByteArray("Filename:\t/tmp/a.wav\r\n\r\n"));
}

PELARION_UI_TEST_MAIN(tst_frm_main)

#include "tst_frm_main.moc"
