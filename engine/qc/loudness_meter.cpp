// Placeholder until the meter is written: it keeps the build whole and measures nothing.
#include "qc/loudness_meter.h"

namespace pelarion {

struct LoudnessMeter::State {};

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

} // namespace pelarion
