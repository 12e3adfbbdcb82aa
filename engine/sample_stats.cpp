#include "sample_stats.h"

#include "analysis_state.h"
#include "report_format.h"
#include "result_view.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace pelarion {

namespace {

constexpr std::int64_t kBlockFrames = 1024;

// Re-sizes a kept whole-file buffer; growing drops the old contents instead of copying them.
template <typename T> T* SizeWholeBuffer(std::vector<T>& buffer, std::size_t bytes) {
    const std::size_t elements = (bytes + sizeof(T) - 1) / sizeof(T);
    if (elements > buffer.capacity()) {
        std::vector<T>().swap(buffer);
    }
    buffer.resize(elements);
    return buffer.data();
}

// One allocation, one read of all sample bytes, then the count. Returns the frames counted.
std::int64_t WholeFileScan(AnalysisState& state, SampleCoding coding, std::size_t channels,
                           std::int64_t frames, ChannelStats* stats) {
    const std::size_t frameBytes = channels * BytesPerSample(coding);
    const std::size_t bytes = static_cast<std::size_t>(frames) * frameBytes;
    auto* buffer = coding == SampleCoding::Unsigned8
                       ? SizeWholeBuffer(state.WholeSamples8, bytes)
                       : reinterpret_cast<std::uint8_t*>(SizeWholeBuffer(state.WholeSamples16, bytes));
    const std::size_t got = state.DataFile.Read(buffer, bytes);
    const std::size_t counted = got / frameBytes;
    CountFrames(buffer, counted, channels, coding, 1, stats);
    return static_cast<std::int64_t>(counted);
}

// Blocks of 1024 frames into one small buffer; the last block takes the rest (up to 2047 frames), and
// a file of fewer than 1024 frames is one block. Returns the frames counted.
std::int64_t BlockwiseScan(AnalysisState& state, SampleCoding coding, std::size_t channels,
                           std::int64_t frames, ChannelStats* stats) {
    const std::size_t frameBytes = channels * BytesPerSample(coding);
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(frames, 2 * kBlockFrames - 1)) *
                                    frameBytes);
    std::int64_t done = 0;
    std::int64_t remaining = frames;
    while (remaining > 0) {
        const std::int64_t chunk = remaining >= 2 * kBlockFrames ? kBlockFrames : remaining;
        const std::size_t want = static_cast<std::size_t>(chunk) * frameBytes;
        const std::size_t got = state.DataFile.Read(block.data(), want);
        const std::size_t counted = got / frameBytes;
        CountFrames(block.data(), counted, channels, coding, done + 1, stats);
        done += static_cast<std::int64_t>(counted);
        if (got < want) {
            break;
        }
        remaining -= chunk;
    }
    return done;
}

} // namespace

void AnalyzeSamples(AnalysisState& state, ResultView& view) {
    if (!state.FileError.empty()) {
        return; // the file could not be opened; its report is complete
    }
    const double start = state.System->ClockSeconds();
    const std::int64_t freeMemory = state.System->FreePhysicalMemory();

    ScanResult scan;
    scan.Channels.resize(static_cast<std::size_t>(std::max<int>(state.Channels, 1)));
    const auto coding = CodingForBits(state.BitsPerSample);
    DataFile& file = state.DataFile;
    if (coding) {
        scan.FullScale = FullScale(*coding);
    }
    if (file.IsOpen() && coding && state.Channels >= 1 && state.FrameCount > 0) {
        const auto channels = static_cast<std::size_t>(state.Channels);
        const std::uint64_t frameBytes = channels * BytesPerSample(*coding);
        // Never more than the header announced, nor more than the file still holds: a header that
        // claims gigabytes in a small file allocates and reads only what is there.
        const std::uint64_t present = std::min<std::uint64_t>(
            state.SampleBytes, file.Length() - std::min(file.Length(), file.Position()));
        const auto frames = static_cast<std::int64_t>(
            std::min<std::uint64_t>(static_cast<std::uint64_t>(state.FrameCount), present / frameBytes));
        const auto bytesNeeded = static_cast<double>(frames) * static_cast<double>(frameBytes);
        const bool narrow = *coding == SampleCoding::Unsigned8 || *coding == SampleCoding::Signed16;
        bool scanned = false;
        if (narrow && bytesNeeded <= static_cast<double>(freeMemory)) {
            try {
                scan.Frames = WholeFileScan(state, *coding, channels, frames, scan.Channels.data());
                scanned = true;
            } catch (const std::bad_alloc&) {
                // The memory looked free but could not be had: the block-wise scan gives the same figures.
            }
        }
        if (!scanned) {
            scan.Frames = BlockwiseScan(state, *coding, channels, frames, scan.Channels.data());
        }
    }
    if (!file.Error().empty()) {
        ++state.FailedFiles;
        state.ResultText += "The file could not be read completely: " + file.Error() + state.CrLf;
    }
    file.Close();
    const auto seconds = static_cast<float>(state.System->ClockSeconds() - start);
    AppendStatistics(state, view, scan, seconds);
}

void AppendStatistics(AnalysisState& state, ResultView& view, const ScanResult& scan, float seconds) {
    const std::string& sep = state.DecimalSeparator;
    const std::string& crlf = state.CrLf;
    const double rate = state.SampleRate;
    const double frames = static_cast<double>(scan.Frames);
    // Times and averages without a divisor (no sample rate, no frames) are shown as zero.
    const auto time = [&](std::int64_t frame) {
        return FormatNumber(rate > 0 ? static_cast<double>(frame) / rate : 0.0, "0.000", sep);
    };
    const auto level = [&](double value) { return FormatNumber(value / scan.FullScale, "0.00%", sep); };

    std::string lines = "Channel\tMin\t@ sec.\tMax\t@ sec.\tAvg\tRms" + crlf;
    for (std::size_t c = 0; c < scan.Channels.size(); ++c) {
        const ChannelStats& s = scan.Channels[c];
        const double average = frames > 0 ? static_cast<double>(s.Sum) / frames : 0.0;
        const double rms = frames > 0 ? std::sqrt(s.SumSquares.ToDouble() / frames) : 0.0;
        lines += IntText(static_cast<std::int64_t>(c + 1)) + '\t' + level(s.MinValue) + '\t' +
                 time(s.MinFrame) + '\t' + level(s.MaxValue) + '\t' + time(s.MaxFrame) + '\t' +
                 level(average) + '\t' + level(rms) + crlf;
    }
    lines += "Calculation time = " + FormatNumber(seconds, "0.00", sep) + " sec." + crlf + crlf;
    state.ResultText += lines;
    view.ShowResult();
}

} // namespace pelarion
