#include "frm_about.h"

#include "dialog_font.h"
#include "pelarion_version.h"
#include "twips.h"
#include "window_placement.h"

#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>

// The box's own pictures live in the window library, which the linker would otherwise leave out.
// Q_INIT_RESOURCE names a function of the global namespace, so this stays outside pelarion::ui.
static void loadAboutResources() {
    Q_INIT_RESOURCE(about_resources);
}

namespace pelarion::ui {

namespace {

// A label centred in its own width, in the box's colours.
QLabel* addLabel(QWidget* box, const char* name, const QString& text, double pointSize) {
    auto* label = new QLabel(text, box);
    label->setObjectName(QString::fromLatin1(name));
    label->setFont(dialogFont(pointSize, true));
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return label;
}

// Keeps a label's left and top edges and fits its size to its text.
void placeSizedToText(QLabel* label, double left, double top, double dpi) {
    label->move(twipsToPixels(left, dpi), twipsToPixels(top, dpi));
    label->adjustSize();
}

// The program's icon: its picture in the resources, else whatever icon the main window shows.
QPixmap programPicture(const QWidget* mainWindow) {
    QPixmap picture(QStringLiteral(":/pelarion/pelarion.png"));
    if (picture.isNull() && mainWindow != nullptr) {
        picture = mainWindow->windowIcon().pixmap(32, 32);
    }
    return picture;
}

} // namespace

frmAbout::frmAbout(QWidget* mainWindow) : QDialog(mainWindow) {
    loadAboutResources();
    setObjectName(QStringLiteral("frmAbout"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("About Pelarion"));
    setWindowIcon(QIcon(QStringLiteral(":/about-icon.png")));
    // Fixed frame: a close button, no minimize or maximize button, no resizing.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFont(dialogFont(8.25, true));

    const double dpi = logicalDpi(mainWindow != nullptr ? mainWindow : this);
    setFixedSize(twipsSize(4545, 3465, dpi));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(1440, 2640, 1575, 495, dpi));

    // The picture box sizes itself to its picture and takes the focus after OK.
    Bild1 = new QLabel(this);
    Bild1->setObjectName(QStringLiteral("Bild1"));
    Bild1->setFocusPolicy(Qt::StrongFocus);
    Bild1->setGeometry(twipsRect(240, 240, 480, 480, dpi));
    if (const QPixmap picture = programPicture(mainWindow); !picture.isNull()) {
        Bild1->setPixmap(picture);
        Bild1->resize(picture.deviceIndependentSize().toSize());
    }

    txtAbout1 = addLabel(this, "txtAbout1", QStringLiteral("Pelarion V" PELARION_VERSION), 18);
    placeSizedToText(txtAbout1, 855, 240, dpi);

    // The description keeps its size and wraps at word boundaries.
    Bezeichnung1 = addLabel(this, "Bezeichnung1", QStringLiteral("statistical analysis of WAV-files"), 9.75);
    Bezeichnung1->setWordWrap(true);
    Bezeichnung1->setGeometry(twipsRect(1080, 840, 2415, 495, dpi));

    txtAbout2 = addLabel(this, "txtAbout2", QStringLiteral("by"), 9.75);
    placeSizedToText(txtAbout2, 2160, 1440, dpi);
    txtAbout3 = addLabel(this, "txtAbout3", QStringLiteral("The Pelarion developers"), 9.75);
    placeSizedToText(txtAbout3, 1200, 1800, dpi);
    txtAbout4 = addLabel(this, "txtAbout4", QStringLiteral("pelarion.example"), 9.75);
    placeSizedToText(txtAbout4, 960, 2160, dpi);

    setTabOrder(cmdOK, Bild1);
    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    Form_Load(mainWindow);
    cmdOK->setFocus();
}

frmAbout::~frmAbout() = default;

void frmAbout::keyPressEvent(QKeyEvent* event) {
    // The box has neither a default nor a cancel button: Enter presses OK only while OK has the focus
    // (the button takes it itself), and Escape does nothing.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void frmAbout::Form_Load(const QWidget* mainWindow) {
    // Centred over the main window's outer frame, wherever it stands; the box's own frame is foreseen
    // from the main window's.
    const QSize outer = size().grownBy(frameMargins(mainWindow));
    if (mainWindow != nullptr) {
        move(centredOver(mainWindow->frameGeometry(), outer));
    } else if (const QScreen* screen = QGuiApplication::primaryScreen(); screen != nullptr) {
        move(centredOver(screen->availableGeometry(), outer));
    }
}

void frmAbout::cmdOK_Click() {
    close();
}

} // namespace pelarion::ui
