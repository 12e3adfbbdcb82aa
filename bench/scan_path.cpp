// pelarion-scan-path: the report of pelarion-cli, with the scan path chosen on the command line instead
// of by the free memory, and the process's peak resident memory on standard error. For measuring both
// paths side by side (compare.sh).
#include "io/platform.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "stand_ins.h"

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 3 || (std::strcmp(argv[1], "whole") != 0 && std::strcmp(argv[1], "blocks") != 0)) {
        std::fputs("Usage: pelarion-scan-path whole|blocks FILE...\n", stderr);
        return 2;
    }
    pelarion::test::FixedPlatform memory(std::strcmp(argv[1], "whole") == 0 ? pelarion::kFreeMemoryCap : 0);
    memory.RealClock = true; // the report shows the real calculation time
    pelarion::AnalysisState state;
    state.System = &memory;
    for (int i = 2; i < argc; ++i) {
        state.SelectedFiles.emplace_back(argv[i]);
    }
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size() - 1);
    pelarion::test::SilentView view;
    pelarion::RunAnalysis(state, view);
    std::fwrite(state.ResultText.data(), 1, state.ResultText.size(), stdout);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "peak resident memory: %ld KiB\n", usage.ru_maxrss);
    return state.FailedFiles > 0 ? 1 : 0;
}
