#include "qc/quality_profile.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace pelarion {

namespace {

// The norms' limits (the README names the documents they come from).
const QualityProfile kProfiles[] = {
    // EBU R 128: -23 LUFS, generally within 0.5 LU (1 LU where exact normalisation cannot be done, as in
    // live programmes: --tolerance 1); true peak at most -1 dBTP.
    {"ebu-r128", -23.0, 0.5, -1.0, true, 0},
    // ATSC A/85: -24 LKFS within 2 dB; true peak at most -2 dBTP.
    {"atsc-a85", -24.0, 2.0, -2.0, true, 0},
    // Music streaming services' reference level, -14 LUFS, and their -1 dBTP ceiling.
    {"streaming", -14.0, 1.0, -1.0, true, 0},
    // Podcast platforms' -16 LUFS within 1 LU, true peak at most -1 dBTP.
    {"podcast", -16.0, 1.0, -1.0, true, 0},
};

// A figure as the verdict reads it and its words show it: rounded to a tenth, as meters display it, so a
// file is never failed for a value its reading shows within the limit.
// A figure to one decimal as the rows and lines show it (the exact value correctly rounded: -0.95, which is
// a little more than -0.95 as a double, reads -0.9), so that a verdict judges the figure shown.
std::string Decimal(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    std::string text(buffer, result.ptr);
    return text == "-0.0" ? "0.0" : text;
}

double Tenths(double value) {
    const std::string text = Decimal(value);
    double tenths = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), tenths);
    return tenths;
}

} // namespace

std::span<const QualityProfile> QualityProfiles() {
    return kProfiles;
}

std::optional<QualityProfile> ProfileNamed(std::string_view name) {
    for (const QualityProfile& profile : kProfiles) {
        if (profile.Name == name) {
            return profile;
        }
    }
    return std::nullopt;
}

QualityVerdict JudgeQuality(const FileQuality& quality, const QualityProfile& profile) {
    QualityVerdict verdict;
    const auto find = [&](std::string field, std::size_t channel, std::string reason) {
        verdict.Pass = false;
        verdict.Findings.push_back({std::move(field), channel, std::move(reason)});
    };
    const double lufs = quality.IntegratedLufs;
    if (std::isnan(lufs) || lufs == kNoLevel) {
        find("lufs", 0, "loudness cannot be measured: no block is loud enough to count");
    } else if (std::fabs(Tenths(lufs) - profile.TargetLufs) > profile.ToleranceLu + 1e-9) {
        find("lufs", 0,
             "loudness " + Decimal(lufs) + " LUFS is " +
                 (Tenths(lufs) > profile.TargetLufs ? "above" : "below") + " " + Decimal(profile.TargetLufs) +
                 " +/- " + Decimal(profile.ToleranceLu) + " LU");
    }
    for (std::size_t c = 0; c < quality.Channels.size(); ++c) {
        const ChannelQuality& ch = quality.Channels[c];
        if (std::isfinite(ch.TruePeakDbtp) && Tenths(ch.TruePeakDbtp) > profile.MaxTruePeakDbtp + 1e-9) {
            find("true_peak_dbtp", c + 1,
                 "channel " + std::to_string(c + 1) + ": true peak " + Decimal(ch.TruePeakDbtp) +
                     " dBTP is above " + Decimal(profile.MaxTruePeakDbtp) + " dBTP");
        } else if (ch.TruePeakDbtp == std::numeric_limits<double>::infinity()) {
            find("true_peak_dbtp", c + 1, "channel " + std::to_string(c + 1) + ": true peak is infinite");
        }
        if (profile.NoClippedRuns && ch.ClippedRuns > profile.AllowedClippedRuns) {
            find("clipped_runs", c + 1,
                 "channel " + std::to_string(c + 1) + ": " + std::to_string(ch.ClippedRuns) + " clipped run" +
                     (ch.ClippedRuns == 1 ? "" : "s") + ", " + std::to_string(profile.AllowedClippedRuns) +
                     " allowed");
        }
    }
    return verdict;
}

} // namespace pelarion
