// Placeholder until the accumulator is written: it keeps the build whole and measures nothing.
#include "qc/sample_habits.h"

namespace pelarion {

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

} // namespace pelarion
