// pelarion: the window program. Main prepares the shared state, opens the main window and waits in the
// event loop until the program is ended.
#include "analysis_state.h"
#include "frm_main.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>

namespace {

int Main(int& argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pelarion/pelarion.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("pelarion"));

    pelarion::AnalysisState state;
    state.CrLf = "\r\n";
    state.AppFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    state.DecimalSeparator = QLocale::system().decimalPoint().toStdString();

    frmMain window(state);
    window.show();
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    return Main(argc, argv);
}
