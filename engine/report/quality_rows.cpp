#include "report/quality_rows.h"

#include "report/figure_rows.h"
#include "report/report_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace pelarion {

namespace {

// A figure with a fixed count of decimals and the given separator; "-" where it is not finite.
std::string Fixed(double value, int decimals, const std::string& separator) {
    if (!std::isfinite(value)) {
        return "-";
    }
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    if (text.starts_with('-') && text.find_first_not_of("-0.") == std::string::npos) {
        text.erase(0, 1);
    }
    if (const std::size_t point = text.find('.'); point != std::string::npos) {
        text.replace(point, 1, separator);
    }
    return text;
}

std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

} // namespace

QualityValue ValueOf(const QualityFileField& field, const FileQuality& quality) {
    return {false, 0, quality.*field.Member};
}

QualityValue ValueOf(const QualityChannelField& field, const ChannelQuality& channel) {
    if (field.Count != nullptr) {
        return {true, channel.*field.Count, 0.0};
    }
    if (field.Bits != nullptr) {
        return {true, channel.*field.Bits, 0.0};
    }
    return {false, 0, channel.*field.Real};
}

std::string QualityText(const QualityValue& value) {
    if (value.Integer) {
        return IntText(value.Count);
    }
    return value.Known() ? ShortestText(value.Real) : std::string();
}

bool QualityJudged(const FileFigures& figures) {
    return HasRowFigures(figures) && !(figures.Quality && !figures.Quality->Measured);
}

std::optional<QualityVerdict> VerdictOf(const FileFigures& figures, const RowOptions& options) {
    if (!options.Quality || options.Profile == nullptr || !QualityJudged(figures)) {
        return std::nullopt;
    }
    // A file without samples has no loudness to measure.
    return JudgeQuality(figures.Quality ? *figures.Quality : FileQuality{}, *options.Profile);
}

std::string ReasonsText(const QualityVerdict& verdict) {
    std::string text;
    for (const QualityFinding& finding : verdict.Findings) {
        text += (text.empty() ? "" : "; ") + finding.Reason;
    }
    return text;
}

const std::string& QualityLinesHeader() {
    static const std::string header =
        "   LUFS    LRA  TRUE PEAK   RUNS    BITS  SILENCE IN/OUT  VERDICT  FILE\n";
    return header;
}

std::string QualityLine(const FileFigures& figures, const QualityProfile* profile,
                        const std::string& decimalSeparator) {
    const std::string& sep = decimalSeparator;
    std::string line;
    std::string why;
    if (figures.Quality && HasRowFigures(figures)) {
        const FileQuality& q = *figures.Quality;
        double truePeak = -std::numeric_limits<double>::infinity();
        std::int64_t runs = 0;
        int bits = 0;
        int stored = 0;
        double leading = std::numeric_limits<double>::infinity();
        double trailing = std::numeric_limits<double>::infinity();
        for (const ChannelQuality& ch : q.Channels) {
            truePeak = std::max(truePeak, ch.TruePeakDbtp);
            runs += ch.ClippedRuns;
            bits = std::max(bits, ch.EffectiveBits);
            stored = std::max(stored, ch.StoredBits);
            leading = std::min(leading, ch.LeadingSilenceSeconds);
            trailing = std::min(trailing, ch.TrailingSilenceSeconds);
        }
        line = Right(Fixed(q.IntegratedLufs, 1, sep), 7) + Right(Fixed(q.LoudnessRangeLu, 1, sep), 7) +
               Right(Fixed(truePeak, 1, sep), 11) + Right(IntText(runs), 7) +
               Right(std::to_string(bits) + "/" + std::to_string(stored), 8) +
               Right(Fixed(leading, 2, sep) + "/" + Fixed(trailing, 2, sep), 16);
        std::string verdictText = "-";
        if (profile != nullptr) {
            const QualityVerdict verdict = JudgeQuality(q, *profile);
            verdictText = verdict.Pass ? "pass" : "fail";
            why = ReasonsText(verdict);
        }
        line += "  " + Left(verdictText, 7);
    } else {
        line = Right("-", 7) + Right("-", 7) + Right("-", 11) + Right("-", 7) + Right("-", 8) +
               Right("-", 16) + "  " + Left("-", 7);
    }
    if (figures.Failed()) {
        why = FileStatusText(figures) + (why.empty() ? "" : "; " + why);
    }
    line += "  " + figures.Path;
    if (!why.empty()) {
        line += "  (" + why + ")";
    }
    return line + '\n';
}

} // namespace pelarion
