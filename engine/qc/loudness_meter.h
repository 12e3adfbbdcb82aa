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
    LoudnessFigures Figures() const;
    LoudnessCurve Curve() const;

private:
    struct State;
    std::vector<State> state_;
};

} // namespace pelarion
