#include "frm_about.h"

frmAbout::frmAbout(QWidget* mainWindow) : QDialog(mainWindow) {
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Pelarion"));
}

frmAbout::~frmAbout() = default;
