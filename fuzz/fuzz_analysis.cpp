// Feeds arbitrary bytes through the header reader, the sample scan (raw or decoded by libsndfile) and the
// statistics text, and checks that the report always ends properly, with a table or the line that says
// the samples cannot be decoded, and never shows a non-number.
#include "report/analysis_state.h"
#include "report/wav_header.h"
#include "scan/sample_stats.h"
#include "stand_ins.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A header claiming thousands of channels makes a table of thousands of lines, which under the
    // sanitizers takes a large part of a second; the tests cover that path, the fuzzer looks elsewhere.
    if (size >= 24 && (data[23] & 0x7F) != 0) {
        return -1;
    }
    // Alternates the free-memory answer so that both scans run.
    static pelarion::test::FixedPlatform platform;
    platform.Free = size % 2 == 0 ? pelarion::kFreeMemoryCap : 0;
    pelarion::AnalysisState state;
    state.System = &platform;
    pelarion::test::SilentView view;
    state.DataFile.OpenMemory(std::vector<std::uint8_t>(data, data + size));
    pelarion::ReportHeader(state, view, "fuzz.wav");
    pelarion::AnalyzeSamples(state, view);

    // Tags from the file may spell anything; the table holds only numbers.
    const std::string_view text = state.ResultText;
    const bool closed = text.size() >= 4 && text.substr(text.size() - 4) == "\r\n\r\n";
    const std::size_t table = text.rfind("Channel\tMin\t@ sec.");
    const bool undecodable = state.Format.Source == pelarion::SampleSource::Undecodable &&
                             text.find("The samples cannot be decoded: ") != std::string_view::npos;
    // The numbers of the channel lines (those that start with a digit) are never "nan" or "inf".
    bool tableClean = table != std::string_view::npos;
    for (std::size_t line = table; tableClean && line < text.size();) {
        const std::size_t end = std::min(text.find("\r\n", line), text.size());
        const std::string_view content = text.substr(line, end - line);
        if (!content.empty() && content[0] >= '0' && content[0] <= '9') {
            tableClean = content.find("nan") == std::string_view::npos &&
                         content.find("inf") == std::string_view::npos;
        }
        line = end + 2;
    }
    if (!closed || !(tableClean || undecodable) || state.DataFile.IsOpen() || state.Format.Decoder) {
        std::abort();
    }
    return 0;
}
