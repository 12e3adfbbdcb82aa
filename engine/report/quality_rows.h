#pragma once

#include "figures/file_figures.h"
#include "qc/quality_figures.h"
#include "qc/quality_profile.h"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace pelarion {

// What the rows hold beyond the levels: the quality figures (--qc), and the verdict of a profile.
struct RowOptions {
    bool Quality = false;
    // Set (with Quality), the verdict and its reasons too.
    const QualityProfile* Profile = nullptr;
};

// The quality figures of the rows, in their order, written once for every output (TSV, JSON, the Python
// module, the Quality window): a file's figures, then a channel's.
struct QualityFileField {
    const char* Name;
    double FileQuality::*Member;
};
inline constexpr QualityFileField kQualityFileFields[] = {
    {"lufs", &FileQuality::IntegratedLufs},
    {"lra", &FileQuality::LoudnessRangeLu},
    {"max_momentary", &FileQuality::MaxMomentaryLufs},
    {"max_short_term", &FileQuality::MaxShortTermLufs},
    {"correlation", &FileQuality::Correlation},
};

// A channel's figure: a real number, a count or a number of bits (one of the three members is set).
struct QualityChannelField {
    const char* Name;
    double ChannelQuality::*Real = nullptr;
    std::int64_t ChannelQuality::*Count = nullptr;
    int ChannelQuality::*Bits = nullptr;
};
inline constexpr QualityChannelField kQualityChannelFields[] = {
    {"peak_dbfs", &ChannelQuality::PeakDbfs},
    {"rms_dbfs", &ChannelQuality::RmsDbfs},
    {"crest_db", &ChannelQuality::CrestDb},
    {"true_peak_dbtp", &ChannelQuality::TruePeakDbtp},
    {"clipped_samples", nullptr, &ChannelQuality::ClippedSamples},
    {"clipped_runs", nullptr, &ChannelQuality::ClippedRuns},
    {"first_clipped_run_seconds", &ChannelQuality::FirstClippedRunSeconds},
    {"effective_bits", nullptr, nullptr, &ChannelQuality::EffectiveBits},
    {"stored_bits", nullptr, nullptr, &ChannelQuality::StoredBits},
    {"integer_bits", nullptr, nullptr, &ChannelQuality::IntegerBits},
    {"leading_silence_seconds", &ChannelQuality::LeadingSilenceSeconds},
    {"trailing_silence_seconds", &ChannelQuality::TrailingSilenceSeconds},
};

// A quality figure as the rows give it: an integer, a real number, or none (a real number that is not
// finite: no level at all, no clipped run, no second channel), written empty in TSV and null in JSON.
struct QualityValue {
    bool Integer = false;
    std::int64_t Count = 0;
    double Real = 0.0;
    bool Known() const { return Integer || std::isfinite(Real); }
};
QualityValue ValueOf(const QualityFileField& field, const FileQuality& quality);
QualityValue ValueOf(const QualityChannelField& field, const ChannelQuality& channel);
// The shortest text of the value (ShortestText, IntText); empty where it is not known.
std::string QualityText(const QualityValue& value);

// Whether a profile judges the file: one the rows give figures of, unless its quality pass was cut short
// (a read error, a cancel), whose figures would pass or fail it on samples it does not end with. A file
// without samples is judged, and fails: its loudness cannot be measured.
bool QualityJudged(const FileFigures& figures);
// The verdict of options.Profile on a file's quality figures; none without a profile, or for a file that
// is not judged (QualityJudged).
std::optional<QualityVerdict> VerdictOf(const FileFigures& figures, const RowOptions& options);
// The reasons of a verdict, joined by "; ".
std::string ReasonsText(const QualityVerdict& verdict);

// --format qc: a header line and one aligned line per file (LF-terminated): integrated loudness, loudness
// range, the highest true peak of the channels, the clipped runs of all channels, the bits in use of the
// bits stored, the silence at the start and at the end (where every channel is silent), the verdict
// ("-" without a profile), then the file's name and, for a file that fails or is damaged, why.
const std::string& QualityLinesHeader();
std::string QualityLine(const FileFigures& figures, const QualityProfile* profile,
                        const std::string& decimalSeparator);

} // namespace pelarion
