// pelarion-scan-path: the report of pelarion-cli, with the scan path chosen on the command line instead
// of by the free memory and the read-below size (or, with "auto", as pelarion-cli chooses it), and on
// standard error the path the last file took and the process's peak resident memory. For measuring the
// paths side by side (compare.sh).
#include "figures/file_figures.h"
#include "io/platform.h"
#include "report/analysis_run.h"
#include "report/analysis_state.h"
#include "stand_ins.h"

#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    // whole: the whole file mapped; windows: mapped a window at a time; blocks: read block by block. Whether
    // one or two threads count a mapping is asked of the machine, as in pelarion-cli. auto: the free memory
    // and read-below size of pelarion-cli.
    const bool whole = argc >= 3 && std::strcmp(argv[1], "whole") == 0;
    const bool windows = argc >= 3 && std::strcmp(argv[1], "windows") == 0;
    const bool automatic = argc >= 3 && std::strcmp(argv[1], "auto") == 0;
    if (argc < 3 || (!whole && !windows && !automatic && std::strcmp(argv[1], "blocks") != 0)) {
        std::fputs("Usage: pelarion-scan-path whole|windows|blocks|auto FILE...\n", stderr);
        return 2;
    }
    pelarion::test::FixedPlatform memory(automatic ? pelarion::Platform::Default().FreePhysicalMemory()
                                         : whole   ? pelarion::kFreeMemoryCap
                                                   : 0);
    memory.RealClock = true; // the report shows the real calculation time
    memory.Measured = true;
    pelarion::AnalysisState state;
    state.System = &memory;
    state.ReadBelow = automatic ? pelarion::AnalysisOptions{}.ReadBelow : whole || windows ? 0 : SIZE_MAX;
    for (int i = 2; i < argc; ++i) {
        state.SelectedFiles.emplace_back(argv[i]);
    }
    state.LastFileIndex = static_cast<std::int32_t>(state.SelectedFiles.size() - 1);
    pelarion::test::SilentView view;
    pelarion::RunAnalysis(state, view);
    std::fwrite(state.ResultText.data(), 1, state.ResultText.size(), stdout);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::fprintf(stderr, "scan path: %s\n", state.ScanPath);
    std::fprintf(stderr, "peak resident memory: %ld KiB\n", usage.ru_maxrss);
    return state.FailedFiles > 0 ? 1 : 0;
}
