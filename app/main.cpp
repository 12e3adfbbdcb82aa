// pelarion: the window program. Main prepares the shared state, opens the main window and waits in the
// event loop until the program is ended. Files (or folders) named on the command line, as a file
// manager's "Open with" passes them, are analysed as soon as the window is up.
#include "frm_main.h"
#include "report/analysis_state.h"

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

    // Qt has taken its own options out of the arguments; what is left names files. "--" ends options.
    QStringList files = QCoreApplication::arguments().mid(1);
    if (!files.isEmpty() && files.first() == QStringLiteral("--")) {
        files.removeFirst();
    }

    pelarion::ui::frmMain window(state);
    window.show();
    if (!files.isEmpty()) {
        window.analyzeLater(files);
    }
    return QApplication::exec();
}

} // namespace

int main(int argc, char** argv) {
    return Main(argc, argv);
}
