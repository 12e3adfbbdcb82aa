// pelarion-bench-window: how long the real main window takes to show the complete report of N one-second
// 16-bit stereo 44.1 kHz WAV files, from the start of the run as the file dialog starts it. The window
// system comes from the environment (QT_QPA_PLATFORM=offscreen, or xcb on an X server), so the same
// program measures both. Every run's text, in the engine and in the result box, is checked against what
// pelarion-cli prints for the same files.
//
//   pelarion-bench-window [--reps R] [--cli PATH] [N...]      (default: 3 runs each of N = 1000 and 2000)
//
// Prints one line per N: median, fastest and slowest run until RunAnalysis returns, the median until the
// event loop has also handled what the run left pending (the last paint), the report's size and the
// check. Exit status 1 when a report differs from pelarion-cli's.
#include "frm_main.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "wav_builder.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <QTextDocument>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;

// One second of a tone whose pitch and level change from file to file, with a little noise on the right
// channel, so that each file has figures of its own.
std::vector<std::uint8_t> OneSecondWav(int index) {
    const double hz = 110.0 + 37.0 * (index % 50);
    const double level = 0.2 + 0.7 * ((index * 7) % 11) / 10.0;
    // The sine by rotation of a unit vector, one step per frame: no sin() per sample.
    const double step = 2.0 * std::numbers::pi * hz / kRate;
    const double stepCos = std::cos(step);
    const double stepSin = std::sin(step);
    double x = 1.0;
    double y = 0.0;
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(index);
    std::vector<std::int16_t> samples;
    samples.reserve(2 * kRate);
    for (int frame = 0; frame < kRate; ++frame) {
        const double tone = level * 32767.0 * y;
        const double nextX = x * stepCos - y * stepSin;
        y = x * stepSin + y * stepCos;
        x = nextX;
        noise = noise * 1664525u + 1013904223u; // LCG: repeatable noise
        const double hiss = static_cast<double>(static_cast<std::int32_t>(noise >> 20) - 2048);
        samples.push_back(static_cast<std::int16_t>(std::lround(tone)));
        samples.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround(0.9 * tone + hiss), -32768L, 32767L)));
    }
    pelarion::test::WavBuilder wav;
    wav.Samples16(samples);
    return wav.Bytes();
}

// Writes the files under names like those of a field recordist, numbered so the file list sorts them in
// the order written; returns their full paths in that order.
std::vector<std::string> WriteFiles(const pelarion::test::TempDir& dir, int count) {
    static constexpr std::array kPlaces = {"harbour", "market",       "forest edge",  "train station",
                                           "kitchen", "rain on roof", "street corner"};
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char name[96];
        std::snprintf(name, sizeof name, "Field recording %04d - %s.wav", i + 1,
                      kPlaces[static_cast<std::size_t>(i) % kPlaces.size()]);
        paths.push_back(dir.Write(name, OneSecondWav(i)));
    }
    return paths;
}

// The report with LF line ends (the box keeps paragraphs, not CR LF) and the calculation times masked,
// since their digits differ between runs.
QString Comparable(QString text) {
    static const QRegularExpression time(QStringLiteral("Calculation time = \\S* sec\\."));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar::ParagraphSeparator, u'\n');
    text.replace(time, QStringLiteral("Calculation time = # sec."));
    return text;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 != 0 ? values[mid] : (values[mid - 1] + values[mid]) / 2.0;
}

struct Row {
    int files = 0;
    double cliSeconds = 0;
    std::vector<double> run;  // until RunAnalysis returns
    std::vector<double> idle; // until the event loop has handled what the run left
    qsizetype reportBytes = 0;
    bool same = true;
};

// Runs pelarion-cli on the files; returns its report and how long it took.
QString CliReport(const QString& cli, const std::vector<std::string>& files, double& seconds) {
    QStringList args;
    for (const auto& file : files) {
        args << QFile::decodeName(QByteArray::fromStdString(file));
    }
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(cli, args);
    process.waitForFinished(-1);
    seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "pelarion-cli failed (%s)\n", qPrintable(process.errorString()));
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

Row Measure(pelarion::AnalysisState& state, const std::vector<std::string>& files, int reps,
            const QString& cli) {
    Row row;
    row.files = static_cast<int>(files.size());
    const QString expected = Comparable(CliReport(cli, files, row.cliSeconds));

    // A fresh window per N, shown and exposed as at the program's start.
    auto window = std::make_unique<pelarion::ui::frmMain>(state);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        std::fprintf(stderr, "the main window was not exposed\n");
    }
    QCoreApplication::processEvents();
    const auto* box = window->findChild<QPlainTextEdit*>(QStringLiteral("txtOut"));

    for (int rep = 0; rep < reps; ++rep) {
        // As the dialog's OK does.
        state.SelectedFiles = files;
        state.LastFileIndex = row.files - 1;
        QElapsedTimer timer;
        timer.start();
        pelarion::RunAnalysis(state, *window);
        const auto run = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        QCoreApplication::processEvents();
        const auto idle = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        row.run.push_back(run);
        row.idle.push_back(idle);

        row.reportBytes = static_cast<qsizetype>(state.ResultText.size());
        const bool engineSame = Comparable(QString::fromStdString(state.ResultText)) == expected;
        const bool boxSame = box != nullptr && Comparable(box->document()->toRawText()) == expected;
        row.same = row.same && engineSame && boxSame;
        std::fprintf(stderr, "  %d files, run %d: %.3f s (idle %.3f s)%s%s\n", row.files, rep + 1, run, idle,
                     engineSame ? "" : ", engine text differs from pelarion-cli",
                     boxSame ? "" : ", result box differs from pelarion-cli");
    }
    return row;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);

    int reps = 3;
    QString cli = QStringLiteral(PELARION_CLI_PATH);
    std::vector<int> counts;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QStringLiteral("--reps") && i + 1 < args.size()) {
            reps = std::max(1, args[++i].toInt());
        } else if (args[i] == QStringLiteral("--cli") && i + 1 < args.size()) {
            cli = args[++i];
        } else if (const int n = args[i].toInt(); n > 0) {
            counts.push_back(n);
        } else {
            std::fprintf(stderr, "usage: pelarion-bench-window [--reps R] [--cli PATH] [N...]\n");
            return 2;
        }
    }
    if (counts.empty()) {
        counts = {1000, 2000};
    }

    // As app/main.cpp sets it up.
    pelarion::AnalysisState state;
    state.CrLf = "\r\n";
    state.AppFolder = QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    state.DecimalSeparator = QLocale::system().decimalPoint().toStdString();

    const pelarion::test::TempDir dir;
    const std::vector<std::string> all = WriteFiles(dir, *std::max_element(counts.begin(), counts.end()));

    std::vector<Row> rows;
    for (const int n : counts) {
        rows.push_back(Measure(state, {all.begin(), all.begin() + n}, reps, cli));
    }

    const QString platform = QGuiApplication::platformName();
    std::printf("%-10s %6s %5s %9s %8s %8s %9s %8s %12s  %s\n", "platform", "files", "runs", "median s",
                "min s", "max s", "idle s", "cli s", "report bytes", "check");
    bool allSame = true;
    for (const Row& row : rows) {
        const auto [low, high] = std::minmax_element(row.run.begin(), row.run.end());
        std::printf("%-10s %6d %5zu %9.3f %8.3f %8.3f %9.3f %8.3f %12lld  %s\n", qPrintable(platform),
                    row.files, row.run.size(), Median(row.run), *low, *high, Median(row.idle), row.cliSeconds,
                    static_cast<long long>(row.reportBytes), row.same ? "same as pelarion-cli" : "DIFFERS");
        allSame = allSame && row.same;
    }
    // The growth from N to 2N files: 2.0 when the cost per file stays the same.
    for (const Row& base : rows) {
        for (const Row& twice : rows) {
            if (twice.files == 2 * base.files) {
                std::printf("ratio %d/%d files (medians): %.2f\n", twice.files, base.files,
                            Median(twice.run) / Median(base.run));
            }
        }
    }
    return allSame ? 0 : 1;
}
