#pragma once

#include "qc/quality_figures.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

// The weight of each channel in the loudness sum: from the extensible channel mask where there is one
// (left, right, centre 1.0; surrounds 1.41; the LFE left out), else by the usual order of that many
// channels.
std::vector<double> LoudnessWeights(std::size_t channels, std::uint32_t channelMask);

// A second-order section: y = b0 x + b1 x[-1] + b2 x[-2] - a1 y[-1] - a2 y[-2].
struct Biquad {
    double B0 = 1.0, B1 = 0.0, B2 = 0.0, A1 = 0.0, A2 = 0.0;
};

// The K-weighting of BS.1770-4 at a sample rate: the high shelf of the head, then the RLB high-pass,
// both from their analog prototypes by the bilinear transform.
struct KWeighting {
    Biquad Shelf;
    Biquad HighPass;
};
KWeighting KWeightingFor(double sampleRate);

struct LoudnessFigures {
    double IntegratedLufs = kNoLevel;
    double LoudnessRangeLu = 0.0;
    double MaxMomentaryLufs = kNoLevel;
    double MaxShortTermLufs = kNoLevel;
};

// K-weighted loudness (ITU-R BS.1770-4, EBU Tech 3341/3342) of samples fed in order, at any sample rate.
class LoudnessMeter {
public:
    LoudnessMeter(std::size_t channels, double sampleRate, std::vector<double> weights);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;

    // frames frames, one array per channel, as fractions of full scale.
    void Add(const float* const* channels, std::size_t frames);
    // Runs the filters over frames that come before the first frame this meter measures, so that it can
    // take over from another meter mid-file: nothing is measured.
    void WarmUp(const float* const* channels, std::size_t frames);
    // Appends the 100 ms steps of a meter that measured the frames right after these (this meter having
    // ended on a step's boundary).
    void Merge(const LoudnessMeter& later);
    // The frames of one 100 ms step.
    std::size_t StepFrames() const;
    LoudnessFigures Figures() const;
    LoudnessCurve Curve() const;

private:
    struct State;
    std::vector<State> state_;
};

} // namespace pelarion
