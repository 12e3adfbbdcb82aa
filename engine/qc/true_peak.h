#pragma once

#include <cstddef>
#include <vector>

namespace pelarion {

// The oversampling factor the true-peak meter uses at a sample rate.
int TruePeakOversampling(double sampleRate);

// The true peak of each channel of samples fed in order: the largest magnitude of the oversampled signal
// (ITU-R BS.1770-4, Annex 2), and at least the largest sample.
class TruePeakMeter {
public:
    TruePeakMeter(std::size_t channels, double sampleRate);
    ~TruePeakMeter();
    TruePeakMeter(TruePeakMeter&&) noexcept;
    TruePeakMeter& operator=(TruePeakMeter&&) noexcept;

    // frames frames, one array per channel, as fractions of full scale.
    void Add(const float* const* channels, std::size_t frames);
    // Takes frames that come before the first frame this meter measures (the interpolator's history):
    // nothing is measured.
    void WarmUp(const float* const* channels, std::size_t frames);
    // Takes in the peaks of a meter over other frames of the same channels.
    void Merge(const TruePeakMeter& other);
    // Per channel, as a fraction of full scale.
    std::vector<double> Peaks() const;

private:
    struct State;
    std::vector<State> state_;
};

} // namespace pelarion
