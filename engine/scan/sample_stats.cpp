#include "scan/sample_stats.h"

#include "figures/channel_figures.h"
#include "io/file_mapping.h"
#include "io/platform.h"
#include "report/analysis_state.h"
#include "report/report_format.h"
#include "report/result_view.h"
#include "run/thread_budget.h"
#include "scan/block_reader.h"
#include "scan/sample_blocks.h"
#include "scan/sample_counter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

namespace pelarion {

namespace {

// The block-wise scan reads blocks of a whole number of 1024-frame groups, of about kBlockBytes.
constexpr std::int64_t kGroupFrames = 1024;

// Tells the view now and then how far the scan of the current file has come, and the scan whether it is
// to stop (AnalysisState::Cancel).
class ProgressReport {
public:
    ProgressReport(ResultView* view, RunProgress* progress, std::int64_t frames,
                   const std::atomic<bool>* cancel = nullptr, ThreadBudget* budget = nullptr)
        : view_(view), progress_(progress), frames_(frames), cancel_(cancel), budget_(budget) {}

    // Whether a helper thread may count part of the file: a place of the run's budget where there is one
    // (released when the returned place goes), else whether the machine has a second core.
    bool HelperAllowed(std::optional<BudgetPlace>& place) const {
        return pelarion::HelperAllowed(budget_, place);
    }

    // Asked between blocks, from any of the scan's threads.
    bool Cancelled() const { return cancel_ != nullptr && cancel_->load(std::memory_order_relaxed); }

    // Reports the frames done after the first block (so that a view which paints at most once a frame
    // shows the file's header early in a long scan) and then whenever enough bytes have been counted since
    // the last report.
    void Counted(std::int64_t done, std::size_t frameBytes) {
        if (view_ == nullptr || progress_ == nullptr || frames_ <= 0 || done <= 0 ||
            (reported_ > 0 && static_cast<std::uint64_t>(done - reported_) * frameBytes < kReportBytes)) {
            return;
        }
        reported_ = done;
        progress_->FileDone = std::min(1.0, static_cast<double>(done) / static_cast<double>(frames_));
        view_->ShowProgress(*progress_);
    }

private:
    ResultView* view_;
    RunProgress* progress_;
    std::int64_t frames_;
    const std::atomic<bool>* cancel_;
    ThreadBudget* budget_;
    std::int64_t reported_ = 0;
};

// How the raw samples of a file are had. Measured on a 2-core virtual machine (virtio disk that reads
// 2 to 3 GB/s, read-ahead 8 MiB), files of 250 MiB and 3 GiB, whole processes against `cat`:
// - Not in the page cache, one thread that reads a mapping from start to end lets the kernel read ahead in
//   one stream: 80 ms for 250 MiB and 1.0 s for 3 GiB (the reading alone), against 90 ms and 1.1 to 1.2 s
//   for `cat` and for 256 KiB or 1 MiB reads. Two threads that fault in a half each make the disk serve two
//   places at once: 100 to 110 ms and 1.1 to 1.4 s (the whole process 1.2 to 1.4 times `cat`).
// - In the page cache, a mapping counted by two threads takes 0.3 to 0.6 times as long as `cat` (a file
//   just written, in small pages, gains most: each thread faults in its own half); block-wise reads 1.2 to
//   1.4 times (every byte copied once more). A 3 GiB file read block by block took 1.4 to 1.6 times `cat`,
//   mapped in windows by two threads 0.3 to 0.6 times.
// So a mapping of at least kParallelBytes is counted by two threads when its pages are resident (probed
// with mincore, which touches none), else by one. Beyond the free memory the sample data is mapped a
// window at a time, so cached files of any size are counted at memory speed, and only a file that is to be
// read rather than mapped (AnalysisOptions::ReadBelow) is read block by block.
enum class RawPath { ReadWhole, MapWhole, MapWindows, ReadBlocks };

RawPath ChooseRawPath(double bytes, std::size_t buffered, std::size_t readBelow, std::int64_t freeMemory) {
    const bool map = bytes > static_cast<double>(buffered) && bytes >= static_cast<double>(readBelow);
    if (bytes <= static_cast<double>(freeMemory)) {
        return map ? RawPath::MapWhole : RawPath::ReadWhole;
    }
    return map ? RawPath::MapWindows : RawPath::ReadBlocks;
}

// Below this a mapping is counted by one thread: a second one costs more to start than it saves.
constexpr std::size_t kParallelBytes = std::size_t{32} << 20;
// The window of sample data beyond the free memory: a whole number of float blocks of about the free memory,
// from 1 MiB to 256 MiB (a mapping and an unmapping per window cost nothing beside counting it).
constexpr std::int64_t kLeastWindowBytes = std::int64_t{1} << 20;
constexpr std::int64_t kMostWindowBytes = std::int64_t{256} << 20;

bool CountedByTwoThreads(const FileMapping& mapping, const Platform& platform) {
    return mapping.Size() >= kParallelBytes && platform.PagesResident(mapping.Data(), mapping.Size());
}

struct ScanJob {
    SampleCounter* Counter;
    const std::uint8_t* Data;
    std::size_t Frames;
    // Where to report: the view (the main thread), or a list of the frames counted after each slice (the
    // helper thread, whose reports the main thread passes on afterwards, so that the view sees the same
    // steps whatever the timing).
    ProgressReport* Progress;
    std::vector<std::int64_t>* Steps;
    // Asked between slices by either thread.
    const ProgressReport* Stop;
};

// The first slice of a count: one block, so that progress is reported early; then slices of the report size.
std::size_t SliceFrames(std::size_t frameBytes, bool first) {
    return std::max<std::size_t>(1, (first ? kBlockBytes : kReportBytes) / frameBytes);
}

// Counts the mapped samples in slices, reporting progress between them.
void RunScanJob(void* context) {
    const auto* job = static_cast<const ScanJob*>(context);
    const std::size_t frameBytes = job->Counter->FrameBytes();
    for (std::size_t done = 0; done < job->Frames && !job->Stop->Cancelled();) {
        const std::size_t count = std::min(SliceFrames(frameBytes, done == 0), job->Frames - done);
        job->Counter->Count(job->Data + done * frameBytes, count);
        done += count;
        if (job->Progress != nullptr) {
            job->Progress->Counted(job->Counter->Frames(), frameBytes);
        } else {
            job->Steps->push_back(job->Counter->Frames()); // reserved: no allocation here
        }
    }
}

// Counts a file in two halves: the helper thread runs countLater (the frames from split on, into a counter
// of its own that starts at split + 1, its progress steps into a list), while the calling thread runs
// countFirst (the frames before split, into counter). Once both are done and keep() agrees, the later
// counter is merged into counter and its steps are passed on in order, so that the view sees the steps of
// one thread whatever the timing. False, with nothing counted, where no thread could be had.
template <typename CountFirst, typename CountLater, typename Keep>
bool CountInHalves(SampleCounter& counter, std::int64_t split, std::size_t stepsExpected,
                   ProgressReport& progress, CountFirst countFirst, CountLater countLater, Keep keep) {
    SampleCounter later(counter.Coding(), counter.Channels(), split + 1);
    std::vector<std::int64_t> steps;
    steps.reserve(stepsExpected + 2); // the helper thread allocates nothing as it goes
    std::optional<std::thread> helper;
    try {
        helper.emplace([&] { countLater(later, steps); });
    } catch (const std::system_error&) {
        return false; // no thread to be had
    }
    countFirst();
    helper->join();
    if (keep()) {
        counter.Merge(later);
        for (const std::int64_t step : steps) {
            progress.Counted(split + step, counter.FrameBytes());
        }
    }
    return true;
}

// Counts frames mapped frames, which follow those counter holds, into counter; false when a bus error cut
// the count short. A large mapping of resident pages goes to two threads, the second half from a float
// block's start (so that float sums keep their order: the mapping starts at one), and the second counter
// is merged into the first.
bool CountMapped(const FileMapping& mapping, std::size_t frames, SampleCounter& counter,
                 ProgressReport& progress, const Platform& platform, bool& twoThreads) {
    const std::size_t frameBytes = counter.FrameBytes();
    const auto blockFrames = static_cast<std::size_t>(kFloatBlockFrames);
    std::optional<BudgetPlace> helperPlace;
    const std::size_t split = CountedByTwoThreads(mapping, platform) && progress.HelperAllowed(helperPlace)
                                  ? frames / 2 / blockFrames * blockFrames
                                  : 0;
    if (split > 0) {
        bool complete = false;
        bool laterComplete = false;
        const bool halves = CountInHalves(
            counter, counter.Frames() + static_cast<std::int64_t>(split),
            (frames - split) / SliceFrames(frameBytes, false), progress,
            [&] {
                ScanJob job{&counter, mapping.Data(), split, &progress, nullptr, &progress};
                complete = RunGuarded(job.Data, split * frameBytes, RunScanJob, &job);
            },
            [&](SampleCounter& later, std::vector<std::int64_t>& steps) {
                ScanJob job{&later,   mapping.Data() + split * frameBytes, frames - split, nullptr, &steps,
                            &progress};
                laterComplete = RunGuarded(job.Data, job.Frames * frameBytes, RunScanJob, &job);
            },
            // A cancelled count keeps the first half's figures for what was counted; the file is not
            // complete.
            [&] { return complete && laterComplete && !progress.Cancelled(); });
        if (halves) {
            twoThreads = true;
            return complete && laterComplete;
        }
    }
    ScanJob job{&counter, mapping.Data(), frames, &progress, nullptr, &progress};
    return RunGuarded(job.Data, mapping.Size(), RunScanJob, &job);
}

// One allocation or mapping, one read of all sample bytes, then the count.
// Sample data that is not in the read buffer already is mapped rather than read: the count then reads the
// file's pages where the system keeps them, instead of copying them into fresh memory that must first be
// paged in (which alone costs more than the whole count).
template <typename T>
void WholeFileScan(DataFile& file, SampleBuffer<T>& buffer, std::int64_t frames, SampleCounter& counter,
                   ProgressReport& progress, bool map, const Platform& platform, const char*& path) {
    const std::size_t bytes = static_cast<std::size_t>(frames) * counter.FrameBytes();
    if (map) {
        buffer.Drop();
        FileMapping mapping;
        if (file.MapAhead(bytes, mapping)) {
            // A file that shrank after it was measured, or a page the disk cannot deliver, cuts the count
            // short with a bus error; a file that shrank within its last page lets it count zeros. Then
            // count again from what a read finds: it ends where the file now ends, and the byte source
            // reports that as the read error "file shrank while read" (or the disk's error), so the figures
            // are those of the frames before the cut, as the block-wise scan gives them.
            bool twoThreads = false;
            if (CountMapped(mapping, static_cast<std::size_t>(frames), counter, progress, platform,
                            twoThreads) &&
                file.CurrentLength() >= file.Position() + bytes) {
                buffer.Adopt(std::move(mapping));
                path = twoThreads ? "mapped, 2 threads" : "mapped, 1 thread";
                return;
            }
            counter.Restart();
        }
    }
    path = "read whole";
    std::uint8_t* data = buffer.Allocate(bytes);
    const std::size_t got = file.Read(data, bytes);
    buffer.Shrink(got);
    counter.Count(data, got / counter.FrameBytes());
}

// Blocks of blockFrames frames into one buffer; the last block takes the rest (up to twice as many frames),
// and a file of fewer frames is one block.
void BlockwiseScan(DataFile& file, std::int64_t frames, SampleCounter& counter, ProgressReport& progress) {
    const std::size_t frameBytes = counter.FrameBytes();
    const std::int64_t groups = std::max<std::int64_t>(
        1, static_cast<std::int64_t>(kBlockBytes / (static_cast<std::size_t>(kGroupFrames) * frameBytes)));
    const std::int64_t blockFrames = groups * kGroupFrames;
    // A file that shrank since it was measured, or a failed read, ends the blocks short: Error() says which.
    BlockReader blocks = BlockReader::Raw(file, frameBytes, frames, blockFrames, 2 * blockFrames - 1);
    const std::uint8_t* data = nullptr;
    while (!progress.Cancelled()) {
        const std::size_t got = blocks.Next(data);
        if (got == 0) {
            break;
        }
        counter.Count(data, got);
        progress.Counted(counter.Frames(), frameBytes);
    }
}

// Sample data beyond the free memory, mapped a window at a time (each unmapped before the next, each within
// the free memory) and counted as one mapping would be. False, with the count to be restarted, where a window
// could not be mapped or a bus error cut it short; then count again from what the block-wise reads find, as
// WholeFileScan does.
bool WindowedScan(const DataFile& file, std::int64_t frames, SampleCounter& counter, ProgressReport& progress,
                  std::int64_t freeMemory, const Platform& platform, const char*& path) {
    const std::size_t frameBytes = counter.FrameBytes();
    const auto blockFrames = static_cast<std::size_t>(kFloatBlockFrames);
    const auto windowBytes =
        static_cast<std::size_t>(std::clamp(freeMemory, kLeastWindowBytes, kMostWindowBytes));
    const std::size_t windowFrames =
        std::max<std::size_t>(1, windowBytes / frameBytes / blockFrames) * blockFrames;
    const auto total = static_cast<std::size_t>(frames);
    bool twoThreads = false;
    for (std::size_t done = 0; done < total && !progress.Cancelled();) {
        const std::size_t count = std::min(windowFrames, total - done);
        FileMapping window;
        if (!file.MapAhead(count * frameBytes, window, std::uint64_t{done} * frameBytes) ||
            !CountMapped(window, count, counter, progress, platform, twoThreads)) {
            return false;
        }
        done += count;
    }
    path = twoThreads ? "mapped in windows, 2 threads" : "mapped in windows, 1 thread";
    return file.CurrentLength() >= file.Position() + total * frameBytes;
}

// Integer PCM and IEEE float, straight from the file: in one piece when the free memory holds the sample
// data (the whole-file buffers keep 8-bit and 16-bit samples), else a window or a block at a time
// (ChooseRawPath).
ScanResult ScanRaw(DataFile& file, const SampleFormat& format, const ScanContext& context,
                   const char*& path) {
    SampleCounter counter(format.Coding, format.Channels);
    if (file.Position() != format.DataOffset) {
        file.Seek(format.DataOffset);
    }
    // Never more than the header announced, nor more than the file holds: a header that claims
    // gigabytes in a small file allocates and reads only what is there.
    const std::uint64_t present =
        std::min<std::uint64_t>(format.DataBytes, file.Length() - std::min(file.Length(), format.DataOffset));
    const auto frames = static_cast<std::int64_t>(present / format.FrameBytes());
    const auto bytesNeeded = static_cast<double>(frames) * static_cast<double>(format.FrameBytes());
    ProgressReport progress(context.View, context.Progress, frames, context.Cancel, context.Budget);
    const Platform& platform = context.System != nullptr ? *context.System : Platform::Default();
    const RawPath chosen = ChooseRawPath(bytesNeeded, file.Buffered(), context.ReadBelow, context.FreeMemory);
    const bool kept = (format.Coding == SampleCoding::Unsigned8 && context.WholeSamples8 != nullptr) ||
                      (format.Coding == SampleCoding::Signed16 && context.WholeSamples16 != nullptr);
    const auto bytes = static_cast<std::size_t>(frames) * format.FrameBytes();
    if (chosen == RawPath::ReadWhole && !kept) {
        // A small file's samples are read into its read buffer, after the header bytes there, and counted
        // where they lie, without a copy.
        if (const std::uint8_t* data = file.Peek(bytes)) {
            path = "read whole";
            counter.Count(data, static_cast<std::size_t>(frames));
            file.Skip(bytes);
            return counter.Result();
        }
    }
    if (chosen == RawPath::MapWhole || chosen == RawPath::ReadWhole) {
        const bool map = chosen == RawPath::MapWhole;
        try {
            if (format.Coding == SampleCoding::Unsigned8 && context.WholeSamples8 != nullptr) {
                WholeFileScan(file, *context.WholeSamples8, frames, counter, progress, map, platform, path);
            } else if (format.Coding == SampleCoding::Signed16 && context.WholeSamples16 != nullptr) {
                WholeFileScan(file, *context.WholeSamples16, frames, counter, progress, map, platform, path);
            } else {
                // Wider samples are not kept: their buffer goes with the scan.
                SampleBuffer<std::uint8_t> samples;
                WholeFileScan(file, samples, frames, counter, progress, map, platform, path);
            }
            return counter.Result();
        } catch (const std::bad_alloc&) {
            // The memory looked free but could not be had: the block-wise scan gives the same figures.
            counter.Restart();
        }
    } else if (chosen == RawPath::MapWindows) {
        if (WindowedScan(file, frames, counter, progress, context.FreeMemory, platform, path)) {
            return counter.Result();
        }
        counter.Restart();
    }
    path = "read in blocks";
    BlockwiseScan(file, frames, counter, progress);
    return counter.Result();
}

// Decoding costs far more than counting: decoded sample data of at least this many bytes, in a coding that
// decodes alike from any frame, is decoded by two threads, each with a decoder of its own over its half.
constexpr std::int64_t kParallelDecodedBytes = std::int64_t{4} << 20;

// Decodes until counter holds frames frames (or the decoder ends), block by block,
// reporting progress to the view or, on the helper thread, into steps.
void DecodeInto(SampleDecoder& decoder, std::int64_t frames, SampleCounter& counter, ProgressReport* progress,
                std::vector<std::int64_t>* steps, const ProgressReport& stop) {
    BlockReader blocks = BlockReader::Decoded(decoder, counter.FrameBytes(), frames - counter.Frames());
    const std::uint8_t* data = nullptr;
    while (!stop.Cancelled()) {
        const std::size_t got = blocks.Next(data);
        if (got == 0) {
            break;
        }
        counter.Count(data, got);
        if (progress != nullptr) {
            progress->Counted(counter.Frames(), counter.FrameBytes());
        } else {
            steps->push_back(counter.Frames()); // reserved
        }
    }
}

// A coded format, decoded block by block: memory stays bounded whatever the file's length. laterError gets
// the complaint of the second half's decoder, if any. padFrames >= 0: frames is a "fact" count the decoder
// could not check; decoding goes on to the end, and the count holds only if at most padFrames follow it
// (else frames becomes all the frames decoded).
ScanResult ScanDecoded(const DataFile& file, SampleDecoder& decoder, std::int64_t& frames,
                       std::int64_t padFrames, ProgressReport& progress, std::string& laterError) {
    SampleCounter counter(decoder.Coding(), decoder.Channels());
    const auto frameBytes = static_cast<std::int64_t>(counter.FrameBytes());
    // The second half from a float block's start, so that float sums keep their order.
    std::optional<BudgetPlace> helperPlace;
    const std::int64_t split = decoder.Splittable() && frames > 0 &&
                                       frames * frameBytes >= kParallelDecodedBytes &&
                                       progress.HelperAllowed(helperPlace)
                                   ? frames / 2 / kFloatBlockFrames * kFloatBlockFrames
                                   : 0;
    DataFile twin;
    std::unique_ptr<SampleDecoder> second;
    if (split > 0 && file.OpenTwin(twin)) {
        std::string error;
        second = SampleDecoder::Open(twin, error);
        if (second && (second->Coding() != decoder.Coding() || second->Channels() != decoder.Channels() ||
                       !second->Seek(split))) {
            second.reset();
        }
    }
    // Where the first half stops short, so would a decode from the start: the second half is left out.
    bool merged = false;
    if (second &&
        CountInHalves(
            counter, split,
            static_cast<std::size_t>((frames - split) * frameBytes / static_cast<std::int64_t>(kBlockBytes)),
            progress, [&] { DecodeInto(decoder, split, counter, &progress, nullptr, progress); },
            [&](SampleCounter& later, std::vector<std::int64_t>& steps) {
                DecodeInto(*second, frames - split, later, nullptr, &steps, progress);
            },
            [&] {
                merged = counter.Frames() == split;
                return merged;
            })) {
        if (merged) {
            laterError = !twin.Error().empty() ? twin.Error() : second->Error();
        }
        return counter.Result();
    }
    DecodeInto(decoder, frames, counter, &progress, nullptr, progress);
    if (padFrames >= 0 && counter.Frames() == frames) {
        const SampleCounter atFact = counter;
        DecodeInto(decoder, INT64_MAX, counter, &progress, nullptr, progress);
        if (counter.Frames() - frames <= padFrames) {
            return atFact.Result();
        }
        frames = counter.Frames();
    }
    return counter.Result();
}

} // namespace

SampleScan ScanSamples(DataFile& file, SampleFormat& format, const ScanContext& context) {
    SampleScan scan;
    if (format.Source == SampleSource::Raw && file.IsOpen()) {
        scan.Levels = ScanRaw(file, format, context, scan.Path);
    } else if (format.Source == SampleSource::Decoded) {
        ProgressReport progress(context.View, context.Progress, context.DecodedFrames, context.Cancel,
                                context.Budget);
        std::string laterError;
        scan.Path = "decoded";
        const std::int64_t fact = format.DecodeFrames;
        scan.Levels =
            ScanDecoded(file, *format.Decoder, format.DecodeFrames, format.PadFrames, progress, laterError);
        if (format.DecodeFrames != fact) {
            scan.Notices.push_back(FactChunkNotice(fact, format.DecodeFrames));
            scan.Frames = format.DecodeFrames;
        }
        if (file.Error().empty()) {
            scan.ReadError = !format.Decoder->Error().empty() ? format.Decoder->Error() : laterError;
        }
    }
    if (file.ErrorCode()) {
        scan.ReadCode = file.ErrorCode();
    } else if (context.Cancel != nullptr && context.Cancel->load() && scan.ReadError.empty()) {
        // Stopped between blocks (or just after the last): the figures count only part of the samples.
        scan.ReadCode = std::make_error_code(std::errc::operation_canceled);
    }
    if (scan.ReadCode) {
        scan.ReadError = ErrorText(scan.ReadCode);
    }
    return scan;
}

std::string SamplesText(const SamplesReport& report, const std::string& decimalSeparator,
                        const std::string& crlf) {
    if (!report.DecodeError.empty()) {
        // No levels from coded bytes: the report says so and ends.
        return "The samples cannot be decoded: " + report.DecodeError + crlf + crlf;
    }
    std::string lines;
    if (!report.ReadError.empty()) {
        lines += "The file could not be read completely: " + report.ReadError + crlf;
    }
    const std::string& sep = decimalSeparator;
    const auto time = [&](double seconds) { return FormatNumber(seconds, "0.000", sep); };
    const auto level = [&](double fraction) { return FormatNumber(fraction, "0.00%", sep); };
    lines += "Channel\tMin\t@ sec.\tMax\t@ sec.\tAvg\tRms" + crlf;
    std::string leftOut;
    for (std::size_t c = 0; c < report.Channels.size(); ++c) {
        const ChannelFigures& s = report.Channels[c];
        const std::string channel = IntText(static_cast<std::int64_t>(c + 1));
        lines += channel + '\t' + level(s.Min) + '\t' + time(s.MinSeconds) + '\t' + level(s.Max) + '\t' +
                 time(s.MaxSeconds) + '\t' + level(s.Average) + '\t' + level(s.Rms) + crlf;
        if (s.NonFinite > 0) {
            leftOut += "Channel " + channel + ": " + IntText(s.NonFinite) +
                       " samples NaN or infinite, left out" + crlf;
        }
    }
    lines += leftOut;
    lines += "Calculation time = " + FormatNumber(report.Seconds, "0.00", sep) + " sec." + crlf + crlf;
    return lines;
}

void AnalyzeSamples(AnalysisState& state, ResultView& view) {
    FileOutcome& outcome = state.Outcome;
    if (!outcome.OpenError.empty()) {
        return; // the file could not be opened; its report is complete
    }
    const double start = state.System->ClockSeconds();
    DataFile& file = state.DataFile;
    SampleFormat& format = state.Format;
    ScanContext context;
    context.WholeSamples8 = &state.WholeSamples8;
    context.WholeSamples16 = &state.WholeSamples16;
    context.ReadBelow = state.ReadBelow;
    context.FreeMemory = state.System->FreePhysicalMemory();
    context.System = state.System;
    context.View = &view;
    context.Progress = &state.Progress;
    context.Cancel = state.Cancel;
    context.DecodedFrames = state.FrameCount;
    SampleScan sampleScan = ScanSamples(file, format, context);
    for (const std::string& notice : sampleScan.Notices) {
        view.PrintDiagnostic(notice);
    }
    if (sampleScan.Frames >= 0) {
        state.FrameCount = sampleScan.Frames;
    }
    state.ScanPath = sampleScan.Path;
    if (outcome.ReadError.empty()) {
        outcome.ReadError = sampleScan.ReadError;
    }
    format.Decoder.reset();
    file.Close();

    SamplesReport report;
    if (format.Source == SampleSource::Undecodable) {
        report.DecodeError = outcome.DecodeError;
        state.ResultText += SamplesText(report, state.DecimalSeparator, state.CrLf);
        view.ShowResult();
        return;
    }
    ScanResult& scan = sampleScan.Levels;
    // A line per channel where samples were counted; else the one or two lines of zeros of a file
    // without samples, whatever its header claims.
    if (scan.Frames == 0) {
        scan.Channels.assign(state.Channels == 2 ? 2 : 1, ChannelLevels{});
    }
    state.Levels = scan;
    report.ReadError = outcome.ReadError;
    report.Channels = FiguresOf(scan, state.StoredSampleRate);
    report.Seconds = static_cast<float>(state.System->ClockSeconds() - start);
    state.ResultText += SamplesText(report, state.DecimalSeparator, state.CrLf);
    view.ShowResult();
}

} // namespace pelarion
