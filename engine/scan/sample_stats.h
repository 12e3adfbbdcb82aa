#pragma once

#include "figures/channel_figures.h"
#include "scan/sample_buffer.h"
#include "scan/sample_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

namespace pelarion {

class DataFile;
class Platform;
class ResultView;
struct AnalysisState;
struct RunProgress;
struct SampleFormat;
class ThreadBudget;

// What a scan keeps from one file to the next, and where it reports.
struct ScanContext {
    // The whole-file buffers of 8-bit and 16-bit samples, kept from one whole-file scan to the next (none:
    // a buffer of the scan's own).
    SampleBuffer<std::uint8_t>* WholeSamples8 = nullptr;
    SampleBuffer<std::int16_t>* WholeSamples16 = nullptr;
    // Sample data shorter than this is read rather than mapped.
    std::size_t ReadBelow = 0;
    // Sample data beyond this is not held whole: it is mapped a window at a time (or read block by block).
    std::int64_t FreeMemory = 0;
    // Whether a mapping's pages are in the page cache (none: Platform::Default()).
    const Platform* System = nullptr;
    // Progress goes to the view now and then (none: no progress); the scan stops between blocks once
    // Cancel is set.
    ResultView* View = nullptr;
    RunProgress* Progress = nullptr;
    const std::atomic<bool>* Cancel = nullptr;
    // Decoded samples: the frames progress counts against.
    std::int64_t DecodedFrames = 0;
    // The run's budget of busy threads: a helper for a large file only where it has a place free (none:
    // a helper wherever the machine has a second core).
    ThreadBudget* Budget = nullptr;
};

// What a scan found.
struct SampleScan {
    ScanResult Levels;
    // Why the scan stopped short of the samples there are; empty when it did not. The code where the
    // reason has one (the file's read error, a cancel), none for a decoder's complaint.
    std::string ReadError;
    std::error_code ReadCode;
    // Notices of the scan (a "fact" count that did not hold), and then the frames the playing time counts
    // (else -1).
    std::vector<std::string> Notices;
    std::int64_t Frames = -1;
    // How the samples were had, in words ("mapped, 2 threads", "read in blocks", ...), for measurements;
    // empty when there were none to have.
    const char* Path = "";
};

// Counts the samples as format says: raw samples in one piece (mapped or read) where the free memory holds
// them, else mapped a window at a time or read block by block; decoded ones block by block. Leaves the file
// and the decoder open.
SampleScan ScanSamples(DataFile& file, SampleFormat& format, const ScanContext& context);

// Counts the samples of the current file as AnalyzeHeader's SampleFormat says, closes DataFile and appends
// the statistics table; for samples that cannot be decoded, a line that says so in its place.
void AnalyzeSamples(AnalysisState& state, ResultView& view);

// The report's lines after a file's header lines.
struct SamplesReport {
    // The samples cannot be decoded: the only line, after which the report ends.
    std::string DecodeError;
    // The samples were not all read: a line ahead of the table.
    std::string ReadError;
    std::vector<ChannelFigures> Channels;
    float Seconds = 0.0F;
};

// The statistics table, the NaN lines, the calculation time and the blank line that ends a file's report
// (or the line that the samples cannot be decoded and the blank line).
std::string SamplesText(const SamplesReport& report, const std::string& decimalSeparator,
                        const std::string& crlf);

} // namespace pelarion
