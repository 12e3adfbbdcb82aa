// Placeholder until the profiles are written: no profile is known yet, every file passes.
#include "qc/quality_profile.h"

namespace pelarion {

std::span<const QualityProfile> QualityProfiles() {
    return {};
}
std::optional<QualityProfile> ProfileNamed(std::string_view) {
    return std::nullopt;
}
QualityVerdict JudgeQuality(const FileQuality&, const QualityProfile&) {
    return {};
}

} // namespace pelarion
