#pragma once

#include "graph_data.h"
#include "real_fft.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion::graph {

// Fills the spectrogram slices of GraphData from the range's samples, delivered block after block in frame
// order. Only the frames inside some slice's window are kept (a window's worth per channel): on a long
// range most frames lie between windows and cost nothing here.
class SpectrumBuilder {
public:
    // data's range, slices, FFT size, coding and channels are set, and PerChannel holds Slices * Bins values
    // each.
    explicit SpectrumBuilder(GraphData& data);

    // Takes frames interleaved frames that follow those taken so far; frames beyond the range are left out.
    void Add(const std::uint8_t* samples, std::size_t frames);
    // Slices computed so far.
    std::size_t SlicesDone() const { return next_; }
    // Computes the open slices, with zeros for the frames of their windows that did not come (past the end of
    // a range shorter than a window, or past the point where a pass cut short stopped; there only the slices
    // whose window's middle came).
    void Finish();

private:
    // Window of slice s, relative to the range's start: [WindowBegin(s), WindowBegin(s) + size).
    std::int64_t WindowBegin(std::size_t s) const;
    void Keep(const std::uint8_t* samples, std::int64_t from, std::int64_t to);
    void ComputeSlice(std::int64_t valid);
    // The dB a peak offset bins from a bin's centre loses there (negative), and its correction of a row.
    double PeakLoss(double offset) const;
    void LiftPeaks(float* row) const;

    GraphData& data_;
    std::size_t size_;
    std::size_t length_; // of the window within the FFT's size_ frames
    std::size_t frameBytes_;
    std::size_t sampleBytes_;
    RealFft fft_;
    std::vector<double> window_; // Hann over length_ frames, then zeros
    std::vector<double> gain_;   // per bin, on the power: makes a full-scale sine read 0 dBFS
    // The last size_ frames of each channel graphed, at position frame % size_, as fractions of full scale.
    std::vector<float> history_;
    std::int64_t taken_ = 0;
    std::size_t next_ = 0; // the first slice not yet computed
};

} // namespace pelarion::graph
