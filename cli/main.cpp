// pelarion-cli: the analysis report of the given WAV files on standard output, exactly as the main
// window shows it (CR LF line ends); diagnostic lines go to standard error.
#include "analysis_run.h"
#include "analysis_state.h"
#include "result_view.h"

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr std::string_view kUsage =
    "Usage: pelarion-cli [--help] [--version] FILE...\n"
    "Writes the statistical analysis of each WAV file to standard output.\n"
    "Exit status: 0 on success, 1 when a file could not be opened, read or\n"
    "decoded, 2 on a usage error.\n";

// Prints the report once at the end; diagnostics go out as they come.
class StreamView final : public pelarion::ResultView {
public:
    void ShowResult() override {}
    void Refresh() override {}
    void PrintDiagnostic(std::string_view text) override { std::cerr << text << '\n'; }
    void SetBusy(bool) override {}
};

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    const auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_NUMERIC, "");
    pelarion::AnalysisState state;
    const char* point = std::localeconv()->decimal_point;
    state.DecimalSeparator = point != nullptr && *point != '\0' ? point : ".";

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (!optionsEnded && arg == "--version") {
            std::cout << "pelarion-cli 0.90\n";
            return 0;
        } else if (!optionsEnded && arg.size() > 1 && arg.front() == '-') {
            std::cerr << "pelarion-cli: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            state.SelectedFiles.push_back(AbsolutePath(std::string(arg)));
        }
    }
    if (state.SelectedFiles.empty()) {
        std::cerr << "pelarion-cli: no file given\n" << kUsage;
        return 2;
    }
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size() - 1);

    StreamView view;
    pelarion::RunAnalysis(state, view);
    std::fwrite(state.ResultText.data(), 1, state.ResultText.size(), stdout);
    if (std::fflush(stdout) != 0) {
        return 1;
    }
    return state.FailedFiles > 0 ? 1 : 0;
}
