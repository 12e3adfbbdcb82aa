#pragma once

#include "qc/quality_figures.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelarion {

// A delivery norm a file is judged by: a loudness target with its tolerance, a true-peak ceiling, and
// whether clipped runs fail a file.
struct QualityProfile {
    std::string Name;
    double TargetLufs = -23.0;
    double ToleranceLu = 1.0;
    double MaxTruePeakDbtp = -1.0;
    bool NoClippedRuns = true;
    // Where NoClippedRuns: the clipped runs a channel may have all the same.
    std::int64_t AllowedClippedRuns = 0;
};

// The profiles known by name (ebu-r128, atsc-a85, streaming, podcast).
std::span<const QualityProfile> QualityProfiles();
std::optional<QualityProfile> ProfileNamed(std::string_view name);

// One reason a file fails its profile: the figure it concerns (the name of its field in the rows, with
// the channel's number from 1 for a channel's figure, 0 for the file's) and the words that say why.
struct QualityFinding {
    std::string Field;
    std::size_t Channel = 0;
    std::string Reason;
};

struct QualityVerdict {
    bool Pass = true;
    std::vector<QualityFinding> Findings;
};

QualityVerdict JudgeQuality(const FileQuality& quality, const QualityProfile& profile);

} // namespace pelarion
