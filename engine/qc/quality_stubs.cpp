// Placeholders until the meters are written: they keep the build whole and measure nothing.
#include "qc/loudness_meter.h"
#include "qc/quality_pass.h"
#include "qc/sample_habits.h"
#include "qc/true_peak.h"

namespace pelarion {

struct LoudnessMeter::State {};
struct TruePeakMeter::State {};

std::vector<double> LoudnessWeights(std::size_t channels, std::uint32_t) {
    return std::vector<double>(channels, 1.0);
}
LoudnessMeter::LoudnessMeter(std::size_t, double, std::vector<double>) {}
LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;
void LoudnessMeter::Add(const float* const*, std::size_t) {}
LoudnessFigures LoudnessMeter::Figures() const {
    return {};
}
LoudnessCurve LoudnessMeter::Curve() const {
    return {};
}

int TruePeakOversampling(double) {
    return 4;
}
TruePeakMeter::TruePeakMeter(std::size_t, double) {}
TruePeakMeter::~TruePeakMeter() = default;
TruePeakMeter::TruePeakMeter(TruePeakMeter&&) noexcept = default;
TruePeakMeter& TruePeakMeter::operator=(TruePeakMeter&&) noexcept = default;
void TruePeakMeter::Add(const float* const*, std::size_t) {}
std::vector<double> TruePeakMeter::Peaks() const {
    return {};
}

SampleHabits::SampleHabits(SampleCoding coding, std::size_t channels, int validBits, double silenceDbfs,
                           std::size_t keepRuns)
    : coding_(coding), channels_(channels), validBits_(validBits), silenceDbfs_(silenceDbfs),
      keepRuns_(keepRuns) {}
void SampleHabits::Add(const std::uint8_t*, std::size_t frames) {
    frames_ += static_cast<std::int64_t>(frames);
}
void SampleHabits::Merge(const SampleHabits& later) {
    frames_ += later.frames_;
}
void SampleHabits::Fill(FileQuality&, double) const {}

FileQuality MeasureQuality(DataFile&, const WavFormat&, const QualityOptions&, const QualityRun&) {
    return {};
}

} // namespace pelarion
