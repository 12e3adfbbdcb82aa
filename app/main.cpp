// pelarion: the window program. Main prepares the shared state, opens the main window and waits in the
// event loop until the program is ended. Files (or folders) named on the command line, as a file
// manager's "Open with" passes them, are analysed as soon as the window is up. --help and --version are
// answered before Qt starts, so they need no display.
#include "frm_main.h"
#include "pelarion_version.h"
#include "report/analysis_state.h"
#include "usage_text.h"

#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QLocale>

#include <cstdio>
#include <cstring>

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
    // Looked for up to "--", which ends the options: after it even "--help" names a file.
    for (int i = 1; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        const bool help = std::strcmp(argv[i], "--help") == 0;
        if (help || std::strcmp(argv[i], "--version") == 0) {
            const std::string_view text = help ? kUsageText : "pelarion " PELARION_VERSION "\n";
            const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
            return written && std::fflush(stdout) == 0 ? 0 : 3;
        }
    }
    return Main(argc, argv);
}
