// Placeholder until the meter is written: it keeps the build whole and measures nothing.
#include "qc/true_peak.h"

namespace pelarion {

struct TruePeakMeter::State {};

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

} // namespace pelarion
