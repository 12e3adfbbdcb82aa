#include "sample_stats.h"

#include "analysis_state.h"
#include "file_mapping.h"
#include "report_format.h"
#include "result_view.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

namespace pelarion {

namespace {

// The block-wise scan reads blocks of a whole number of 1024-frame groups, about 256 KiB: few system calls,
// and a block still sits in the processor's cache when it is counted right after its read.
constexpr std::int64_t kGroupFrames = 1024;
constexpr std::size_t kBlockBytes = std::size_t{256} << 10;

struct ScanJob {
    const std::uint8_t* Data;
    std::size_t Frames;
    std::size_t Channels;
    SampleCoding Coding;
    ChannelStats* Stats;
};

void RunScanJob(void* context) {
    const auto* job = static_cast<const ScanJob*>(context);
    CountFrames(job->Data, job->Frames, job->Channels, job->Coding, 1, job->Stats);
}

// One allocation or mapping, one read of all sample bytes, then the count. Returns the frames counted.
// Sample data that is not in the read buffer already is mapped rather than read: the count then reads the
// file's pages where the system keeps them, instead of copying them into fresh memory that must first be
// paged in (which alone costs more than the whole count).
template <typename T>
std::int64_t WholeFileScan(DataFile& file, SampleBuffer<T>& buffer, SampleCoding coding, std::size_t channels,
                           std::int64_t frames, ChannelStats* stats) {
    const std::size_t frameBytes = channels * BytesPerSample(coding);
    const std::size_t bytes = static_cast<std::size_t>(frames) * frameBytes;
    if (bytes > file.Buffered()) {
        buffer.Drop();
        FileMapping mapping;
        if (file.MapAhead(bytes, mapping)) {
            ScanJob job{mapping.Data(), static_cast<std::size_t>(frames), channels, coding, stats};
            // A file that shrank after it was measured, or a page the disk cannot deliver, cuts the count
            // short with a bus error; a file that shrank within its last page lets it count zeros. Then
            // count again from what a read finds, which also reports a read error.
            if (RunGuarded(mapping.Data(), mapping.Size(), RunScanJob, &job) &&
                file.CurrentLength() >= file.Position() + bytes) {
                buffer.Adopt(std::move(mapping));
                return frames;
            }
            std::fill(stats, stats + channels, ChannelStats{});
        }
    }
    std::uint8_t* data = buffer.Allocate(bytes);
    const std::size_t got = file.Read(data, bytes);
    buffer.Shrink(got);
    const std::size_t counted = got / frameBytes;
    CountFrames(data, counted, channels, coding, 1, stats);
    return static_cast<std::int64_t>(counted);
}

// Blocks of blockFrames frames into one buffer; the last block takes the rest (up to twice as many frames),
// and a file of fewer frames is one block. Returns the frames counted.
std::int64_t BlockwiseScan(DataFile& file, SampleCoding coding, std::size_t channels, std::int64_t frames,
                           ChannelStats* stats) {
    const std::size_t frameBytes = channels * BytesPerSample(coding);
    const std::int64_t groups = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(kBlockBytes / (static_cast<std::size_t>(kGroupFrames) * frameBytes)));
    const std::int64_t blockFrames = groups * kGroupFrames;
    std::vector<std::uint8_t> block(static_cast<std::size_t>(std::min(frames, 2 * blockFrames - 1)) *
                                    frameBytes);
    std::int64_t done = 0;
    std::int64_t remaining = frames;
    while (remaining > 0) {
        const std::int64_t chunk = remaining >= 2 * blockFrames ? blockFrames : remaining;
        const std::size_t want = static_cast<std::size_t>(chunk) * frameBytes;
        const std::size_t got = file.Read(block.data(), want);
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
    const auto coding = CodingForBits(state.BitsPerSample, state.FloatSamples);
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
                scan.Frames = *coding == SampleCoding::Unsigned8
                                  ? WholeFileScan(file, state.WholeSamples8, *coding, channels, frames,
                                                  scan.Channels.data())
                                  : WholeFileScan(file, state.WholeSamples16, *coding, channels, frames,
                                                  scan.Channels.data());
                scanned = true;
            } catch (const std::bad_alloc&) {
                // The memory looked free but could not be had: the block-wise scan gives the same figures.
            }
        }
        if (!scanned) {
            scan.Frames = BlockwiseScan(file, *coding, channels, frames, scan.Channels.data());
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
