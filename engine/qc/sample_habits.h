#pragma once

#include "qc/quality_figures.h"
#include "scan/sample_coding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

// The figures of a channel that come from the samples as stored, exactly: clipping and its runs, the bits
// in use, whether floats are integers, leading and trailing silence; and for two channels the sums of
// the correlation. Fed raw blocks (the kernels' little-endian coding) in frame order; two of them over
// consecutive parts of a file merge into the figures of the whole.
class SampleHabits {
public:
    // validBits: the bits the header says the samples hold (the clipping extreme of a left-justified
    // coding); silenceDbfs: the silence threshold.
    SampleHabits(SampleCoding coding, std::size_t channels, int validBits, double silenceDbfs,
                 std::size_t keepRuns);

    void Add(const std::uint8_t* block, std::size_t frames);
    // Appends what an accumulator over the frames right after these found.
    void Merge(const SampleHabits& later);

    // Fills the clipping, bit, silence fields of channels (one per channel, times over sampleRate) and
    // the correlation and runs of quality.
    void Fill(FileQuality& quality, double sampleRate) const;

private:
    SampleCoding coding_;
    std::size_t channels_;
    int validBits_;
    double silenceDbfs_;
    std::size_t keepRuns_;
    std::int64_t frames_ = 0;
};

} // namespace pelarion
