#include "graph_pass.h"

#include "clip_runs.h"
#include "decode/sample_format.h"
#include "envelope_builder.h"
#include "format/wav_format.h"
#include "graph_limits.h"
#include "io/data_file.h"
#include "io/file_error.h"
#include "scan/block_reader.h"
#include "scan/sample_counter.h"
#include "spectrum_builder.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <utility>

namespace pelarion {

namespace {

using graph::kBlockBytes;

// A file as the graph pass reads it: its bytes, its header as a value and how its samples are had.
struct GraphSource {
    DataFile File;
    std::string OpenError;
    WavFormat Format;
    // Declared after File: a decoder reading through it goes first.
    SampleFormat Samples;

    // Reads the header of the open file (an empty one has none) and opens its samples.
    void Read() {
        if (File.IsOpen() && File.Length() > 0) {
            Format = ReadWavFormat(File);
            Samples = OpenSamples(File, Format);
        }
    }
};

// Progress is reported after the first block and then after every kReportBytes of samples, as the scan's.
// Takes the delivered blocks into the counter and the builders, and tells the caller how far it got.
class Pass {
public:
    Pass(GraphData& data, bool countLevels, int validBits, std::size_t mostRuns,
         const GraphProgress& progress)
        : data_(data), envelope_(data), spectrum_(data), clips_(data, validBits, mostRuns),
          progress_(progress) {
        if (countLevels) {
            counter_.emplace(data.Coding, data.Channels);
        }
    }

    // Takes frames frames of the range; false when the caller asked to stop.
    bool Take(const std::uint8_t* samples, std::size_t frames) {
        if (counter_) {
            counter_->Count(samples, frames);
        }
        envelope_.Add(samples, frames);
        spectrum_.Add(samples, frames);
        clips_.Add(samples, frames, envelope_.BlockExtremes());
        data_.FramesDone =
            std::min(data_.RangeFrames(), data_.FramesDone + static_cast<std::int64_t>(frames));
        data_.SlicesDone = spectrum_.SlicesDone();
        const std::uint64_t frameBytes = data_.Channels * BytesPerSample(data_.Coding);
        if (progress_.Update &&
            (reported_ == 0 ||
             static_cast<std::uint64_t>(data_.FramesDone - reported_) * frameBytes >= kReportBytes)) {
            reported_ = data_.FramesDone;
            progress_.Update(data_);
        }
        return !Stopped();
    }

    // Whether the caller asked to stop.
    bool Stopped() const {
        return progress_.Cancel != nullptr && progress_.Cancel->load(std::memory_order_relaxed);
    }

    void Finish(GraphStatus status, std::string reason) {
        data_.Status = status;
        data_.Reason = std::move(reason);
        if (status == GraphStatus::Cancelled) {
            return; // the figures so far are not the report's, and the open column and slices stay open
        }
        envelope_.Finish();
        spectrum_.Finish();
        clips_.Finish();
        data_.SlicesDone = spectrum_.SlicesDone();
        if (counter_) {
            data_.Levels = counter_->Result().Channels;
        }
    }

private:
    GraphData& data_;
    graph::EnvelopeBuilder envelope_;
    graph::SpectrumBuilder spectrum_;
    graph::ClipRunFinder clips_;
    std::optional<SampleCounter> counter_;
    const GraphProgress& progress_;
    std::int64_t reported_ = 0;
};

// Integer PCM and IEEE float, read block by block from the range's first byte. Blocks rather than a
// mapping of the whole file: memory stays bounded, and no bus-error guard (one thread at a time) is
// needed, so passes may run beside the report's scan.
void ReadRaw(DataFile& file, const SampleFormat& format, GraphData& data, Pass& pass) {
    const std::size_t frameBytes = format.FrameBytes();
    const auto blockFrames = static_cast<std::int64_t>(std::max<std::size_t>(1, kBlockBytes / frameBytes));
    if (!file.Seek(format.DataOffset + static_cast<std::uint64_t>(data.BeginFrame) * frameBytes)) {
        pass.Finish(GraphStatus::ReadFailed, "The file could not be read completely: " + file.Error());
        return;
    }
    BlockReader blocks = BlockReader::Raw(file, frameBytes, data.RangeFrames(), blockFrames, blockFrames);
    const std::uint8_t* block = nullptr;
    for (std::size_t got = 0; (got = blocks.Next(block)) > 0 || blocks.Short();) {
        if (!pass.Take(block, got)) {
            pass.Finish(GraphStatus::Cancelled, "Cancelled");
            return;
        }
        if (blocks.Short()) {
            const std::string why = file.Error().empty() ? "the file ended early" : file.Error();
            pass.Finish(GraphStatus::ReadFailed, "The file could not be read completely: " + why);
            return;
        }
    }
    pass.Finish(GraphStatus::Done, {});
}

// Coded samples, decoded block by block as far as the report counts them; a range's leading frames are
// decoded and passed over (the decoder cannot seek).
void ReadDecoded(SampleDecoder& decoder, std::int64_t decodeFrames, GraphData& data, bool whole, Pass& pass) {
    const std::size_t frameBytes = data.Channels * BytesPerSample(data.Coding);
    BlockReader blocks = BlockReader::Decoded(decoder, frameBytes, whole ? decodeFrames : data.EndFrame);
    const std::uint8_t* block = nullptr;
    for (std::size_t got = 0; (got = blocks.Next(block)) > 0;) {
        const std::int64_t at = blocks.Done() - static_cast<std::int64_t>(got);
        // The part of this block within the range.
        const std::int64_t skip =
            std::clamp<std::int64_t>(data.BeginFrame - at, 0, static_cast<std::int64_t>(got));
        // A block wholly before the range only checks whether the caller asked to stop.
        const bool goOn = skip < static_cast<std::int64_t>(got)
                              ? pass.Take(block + static_cast<std::size_t>(skip) * frameBytes,
                                          got - static_cast<std::size_t>(skip))
                              : !pass.Stopped();
        if (!goOn) {
            pass.Finish(GraphStatus::Cancelled, "Cancelled");
            return;
        }
    }
    const std::string error = decoder.Error();
    if (!error.empty()) {
        pass.Finish(GraphStatus::ReadFailed, "The file could not be read completely: " + error);
        return;
    }
    pass.Finish(GraphStatus::Done, {});
}

// The graph pass over a file whose header has just been read.
GraphData GraphOfFile(GraphSource& source, const GraphOptions& options, const GraphProgress& progress) {
    GraphData data;
    if (!source.OpenError.empty()) {
        data.Status = GraphStatus::ReadFailed;
        data.Reason = "Cannot open the file: " + source.OpenError;
        return data;
    }
    SampleFormat& format = source.Samples;
    data.SampleRate = source.Format.StoredSampleRate();
    std::int64_t frames = 0;
    if (format.Source == SampleSource::Raw) {
        data.Coding = format.Coding;
        data.Channels = format.Channels;
        const DataFile& file = source.File;
        // As the report's scan: never more than the header announced, nor more than the file holds.
        const std::uint64_t present = std::min<std::uint64_t>(
            format.DataBytes, file.Length() - std::min(file.Length(), format.DataOffset));
        frames = static_cast<std::int64_t>(present / format.FrameBytes());
    } else if (format.Source == SampleSource::Decoded) {
        data.Coding = format.Decoder->Coding();
        data.Channels = format.Decoder->Channels();
        // A stream of unknown length (MPEG) is planned on the header's playing time; frames beyond it are
        // counted for the report's figures but not graphed.
        frames = format.DecodeFrames != INT64_MAX ? format.DecodeFrames
                                                  : std::max<std::int64_t>(source.Format.Frames, 0);
    } else if (format.Source == SampleSource::Undecodable) {
        data.Status = GraphStatus::NotDecoded;
        data.Reason = "The samples cannot be decoded: " + source.Format.UndecodableReason;
        return data;
    }
    data.FullScale = FactsOf(data.Coding).FullScale;
    data.FileFrames = frames;
    if (frames <= 0 || data.Channels == 0) {
        data.Status = GraphStatus::NoSamples;
        data.Reason = "No samples";
        return data;
    }

    data.BeginFrame = std::clamp<std::int64_t>(options.BeginFrame, 0, frames);
    data.EndFrame =
        options.EndFrame < 0 ? frames : std::clamp<std::int64_t>(options.EndFrame, data.BeginFrame, frames);
    const bool whole = data.BeginFrame == 0 && data.EndFrame == frames;
    const GraphPlan plan = PlanGraph(data.Channels, data.RangeFrames(), options);
    data.Columns = plan.Columns;
    data.Slices = plan.Slices;
    data.FftSize = plan.FftSize;
    data.Bins = plan.Bins;
    data.PerChannel.resize(plan.Channels);
    for (ChannelGraph& channel : data.PerChannel) {
        channel.Envelope.resize(plan.Columns);
        channel.Spectrum.assign(plan.Slices * plan.Bins, kSpectrumFloorDb);
    }

    // Plain samples may use fewer bits than their container (20 of 24): the header's bits then set the
    // clipping extremes. Decoded codings are full-scale in their own container.
    const int validBits = source.Format.ClipBits();
    Pass pass(data, whole, validBits, plan.ClippedRuns, progress);
    if (data.RangeFrames() == 0) {
        pass.Finish(GraphStatus::Done, {});
    } else if (format.Source == SampleSource::Raw) {
        ReadRaw(source.File, format, data, pass);
    } else {
        ReadDecoded(*format.Decoder, format.DecodeFrames, data, whole, pass);
    }
    return data;
}

// Reads the header, then graphs the samples; whatever goes wrong becomes the data's status.
GraphData Guarded(GraphSource& source, const GraphOptions& options, const GraphProgress& progress) {
    GraphData data;
    try {
        source.Read();
        data = GraphOfFile(source, options, progress);
    } catch (const std::exception& failure) {
        data = {};
        data.Status = GraphStatus::Failed;
        data.Reason = std::string("The graphs failed: ") + failure.what();
    }
    return data;
}

} // namespace

GraphData ComputeGraphData(const std::string& path, const GraphOptions& options,
                           const GraphProgress& progress) {
    GraphSource source;
    std::error_code error;
    if (!source.File.Open(path, error)) {
        source.OpenError = ErrorText(error);
    }
    return Guarded(source, options, progress);
}

GraphData ComputeGraphData(std::vector<std::uint8_t> bytes, const GraphOptions& options,
                           const GraphProgress& progress) {
    GraphSource source;
    source.File.OpenMemory(std::move(bytes));
    return Guarded(source, options, progress);
}

} // namespace pelarion
