#pragma once

#include "qc/quality_figures.h"
#include "scan/channel_stats.h"
#include "scan/sample_counter.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pelarion {

// What the graph pass computes, and over which frames. Frames are counted from 0 here (the report's
// positions count from 1: its frame p is frame p - 1 of the graphs).
struct GraphOptions {
    // Envelope columns over the range; fewer when the range has fewer frames.
    std::size_t Columns = 4096;
    // Spectrogram slices at most: fewer for a range shorter than MostSlices quarter-windows, and fewer
    // when many channels or a long window would pass the memory limit.
    std::size_t MostSlices = 1024;
    // Length of the Hann window and of the FFT, in frames (kSmallestFft to kLargestFft).
    std::size_t FftSize = 2048;
    // The range [BeginFrame, EndFrame) to graph, for a zoomed view; EndFrame < 0 means to the end.
    // The report's extremes (GraphData::Levels) are given only for the whole file.
    std::int64_t BeginFrame = 0;
    std::int64_t EndFrame = -1;
};

inline constexpr std::size_t kSmallestFft = 16;
inline constexpr std::size_t kLargestFft = 65536;
// The graph pass holds at most this much, whatever the file's size: the graph data, the read block, the
// FFT's window history and buffers.
inline constexpr std::uint64_t kGraphMemoryLimit = std::uint64_t{64} << 20;
// Spectrum magnitudes below this (silence, a window of zeros) are stored as it.
inline constexpr float kSpectrumFloorDb = -200.0F;

// The counts one pass works with, fixed before the first sample: memory never grows with the file.
struct GraphPlan {
    std::size_t Channels = 0; // channels graphed (a file with very many has only its first ones graphed)
    std::size_t Columns = 0;
    std::size_t Slices = 0;
    std::size_t FftSize = 0;
    std::size_t Bins = 0;        // FftSize / 2 + 1, from 0 Hz to half the sample rate
    std::size_t ClippedRuns = 0; // runs of clipped samples kept per channel at most
    std::uint64_t Bytes = 0;     // what the pass holds with these counts
};

// The counts for a range of frames frames in a file of channels channels, within kGraphMemoryLimit.
GraphPlan PlanGraph(std::size_t channels, std::int64_t frames, const GraphOptions& options);

// Lowest and highest sample, and the RMS, of one envelope column, as fractions of full scale. A column
// without a finite sample (all NaN or infinite, or not reached yet) is empty.
struct EnvelopeColumn {
    float Min = 1.0F;
    float Max = -1.0F;
    float Rms = 0.0F;

    bool Empty() const { return Min > Max; }
};

// The graphs of one channel.
struct ChannelGraph {
    std::vector<EnvelopeColumn> Envelope; // GraphData::Columns entries
    std::vector<float> Spectrum;          // GraphData::Slices rows of GraphData::Bins values, dBFS
    // The runs of at least kClipRunSamples clipped samples (ClipRuleOf) in the range, in frame order, frames
    // counted from 0. Runs that meet in an envelope column are joined into one (so a run may hold unclipped
    // frames between its parts); at most GraphPlan::ClippedRuns are kept, the first ones.
    std::vector<ClippedRun> ClippedRuns;
    const float* Slice(std::size_t s, std::size_t bins) const { return Spectrum.data() + s * bins; }
};

enum class GraphStatus {
    Done,       // every frame of the range was taken in
    Cancelled,  // stopped through the cancel flag; the data hold what was taken in until then
    ReadFailed, // the file could not be opened, or a read failed part-way (the data hold what came)
    NotDecoded, // coded samples that nothing here decodes: no data
    NoSamples,  // no samples to graph (not a WAV file, no "data", no channels): no data
    Failed,     // an unexpected error (memory could not be had): no data
};

// The level and spectrum data of one file, or of a range of it, with the report's extremes.
struct GraphData {
    GraphStatus Status = GraphStatus::NoSamples;
    // Why there are no (or not all) graphs, in the report's words; empty when Status is Done.
    std::string Reason;

    std::uint32_t SampleRate = 0; // as the file stores it, unsigned
    std::size_t Channels = 0;     // channels of the file; PerChannel may hold fewer (see GraphPlan)
    SampleCoding Coding = SampleCoding::Signed16; // as delivered (decoded samples: the decoder's)
    double FullScale = 32768.0;                   // of the counted values, as in the report
    std::int64_t FileFrames = 0;                  // frames of the whole file, as the pass planned
    std::int64_t BeginFrame = 0;                  // the range graphed
    std::int64_t EndFrame = 0;
    std::int64_t FramesDone = 0; // frames of the range taken in so far (for partial data and progress)

    std::size_t Columns = 0;
    std::size_t Slices = 0;
    std::size_t FftSize = 0;
    std::size_t Bins = 0;
    std::size_t SlicesDone = 0; // slices computed so far: the spectrum rows from SlicesDone on are empty

    std::vector<ChannelGraph> PerChannel;
    // The report's figures per channel (from the same counter as the report, so equal to its lines), for
    // the markers; empty for a range, whose caller keeps those of the whole file.
    std::vector<ChannelLevels> Levels;

    std::int64_t RangeFrames() const { return EndFrame - BeginFrame; }
    // First frame of envelope column c (c == Columns gives EndFrame); columns split the range evenly.
    std::int64_t ColumnBegin(std::size_t c) const;
    // The column that holds frame (which must lie in the range).
    std::size_t ColumnOf(std::int64_t frame) const;
    // Spectrogram slice s stands for the frames [SliceBegin(s), SliceBegin(s + 1)), the middle of which is
    // SliceCentre(s). Its window of FftSize frames from SliceWindowBegin(s) is centred there too, except near
    // the range's ends: there it is moved inside, so that no window sees a false click at an edge (a range
    // shorter than a window gets a window as long as itself, from its start).
    std::int64_t SliceBegin(std::size_t s) const;
    std::int64_t SliceCentre(std::size_t s) const;
    std::int64_t SliceWindowBegin(std::size_t s) const;
    // The frames a slice's window weighs: FftSize, or the whole range where it is shorter than that (the
    // window is then as long as the range, and the FFT pads it with zeros).
    std::size_t WindowFrames() const;
    std::size_t SliceOf(std::int64_t frame) const;
    // Centre frequency of bin k.
    double BinHz(std::size_t k) const;
    // Seconds from the start of the file to the start of frame (a sample rate of 0 counts as 1 Hz).
    double Seconds(double frame) const;
    // The bytes the data hold.
    std::uint64_t Bytes() const;
};

} // namespace pelarion
