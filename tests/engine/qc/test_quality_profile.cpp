// The profiles' limits and the verdict: loudness outside the target's tolerance, a channel's true peak
// above the ceiling, clipped runs beyond those allowed, and a file whose loudness cannot be measured.
#include "qc/quality_profile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelarion {
namespace {

TEST(QualityProfile, KnownProfiles) {
    struct Row {
        const char* name;
        double target;
        double tolerance;
        double ceiling;
    };
    const Row rows[] = {
        {"ebu-r128", -23.0, 0.5, -1.0},
        {"atsc-a85", -24.0, 2.0, -2.0},
        {"streaming", -14.0, 1.0, -1.0},
        {"podcast", -16.0, 1.0, -1.0},
    };
    ASSERT_EQ(QualityProfiles().size(), std::size(rows));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QualityProfile> profile = ProfileNamed(row.name);
        ASSERT_TRUE(profile);
        EXPECT_EQ(profile->Name, row.name);
        EXPECT_EQ(profile->TargetLufs, row.target);
        EXPECT_EQ(profile->ToleranceLu, row.tolerance);
        EXPECT_EQ(profile->MaxTruePeakDbtp, row.ceiling);
        EXPECT_TRUE(profile->NoClippedRuns);
        EXPECT_EQ(profile->AllowedClippedRuns, 0);
    }
    EXPECT_FALSE(ProfileNamed("EBU-R128"));
    EXPECT_FALSE(ProfileNamed(""));
}

FileQuality Good() {
    FileQuality q;
    q.Measured = true;
    q.IntegratedLufs = -23.0;
    q.Channels.resize(2);
    for (ChannelQuality& ch : q.Channels) {
        ch.TruePeakDbtp = -3.0;
    }
    return q;
}

TEST(QualityProfile, Verdicts) {
    struct Row {
        const char* name;
        void (*change)(FileQuality&, QualityProfile&);
        // The findings: field, channel, words.
        std::vector<QualityFinding> findings;
    };
    const Row rows[] = {
        {"within every limit", [](FileQuality&, QualityProfile&) {}, {}},
        {"at the edge of the tolerance",
         [](FileQuality& q, QualityProfile&) { q.IntegratedLufs = -22.5; },
         {}},
        // Judged as shown, to a tenth: -23.54 reads -23.5.
        {"within once rounded", [](FileQuality& q, QualityProfile&) { q.IntegratedLufs = -23.54; }, {}},
        {"too loud",
         [](FileQuality& q, QualityProfile&) { q.IntegratedLufs = -18.26; },
         {{"lufs", 0, "loudness -18.3 LUFS is above -23.0 +/- 0.5 LU"}}},
        {"too quiet",
         [](FileQuality& q, QualityProfile&) { q.IntegratedLufs = -23.6; },
         {{"lufs", 0, "loudness -23.6 LUFS is below -23.0 +/- 0.5 LU"}}},
        {"no gated block",
         [](FileQuality& q, QualityProfile&) { q.IntegratedLufs = kNoLevel; },
         {{"lufs", 0, "loudness cannot be measured: no block is loud enough to count"}}},
        {"true peak above the ceiling in channel 2",
         [](FileQuality& q, QualityProfile&) { q.Channels[1].TruePeakDbtp = -0.94; },
         {{"true_peak_dbtp", 2, "channel 2: true peak -0.9 dBTP is above -1.0 dBTP"}}},
        // -0.95 as a double lies just above -0.95: shown -0.9, and judged so.
        {"true peak above the ceiling as shown",
         [](FileQuality& q, QualityProfile&) { q.Channels[0].TruePeakDbtp = -0.95; },
         {{"true_peak_dbtp", 1, "channel 1: true peak -0.9 dBTP is above -1.0 dBTP"}}},
        {"true peak at the ceiling",
         [](FileQuality& q, QualityProfile&) { q.Channels[0].TruePeakDbtp = -1.04; },
         {}},
        {"a clipped run",
         [](FileQuality& q, QualityProfile&) { q.Channels[0].ClippedRuns = 1; },
         {{"clipped_runs", 1, "channel 1: 1 clipped run, 0 allowed"}}},
        {"runs allowed",
         [](FileQuality& q, QualityProfile& p) {
             q.Channels[0].ClippedRuns = 2;
             p.AllowedClippedRuns = 2;
         },
         {}},
        {"runs beyond those allowed",
         [](FileQuality& q, QualityProfile& p) {
             q.Channels[1].ClippedRuns = 3;
             p.AllowedClippedRuns = 2;
         },
         {{"clipped_runs", 2, "channel 2: 3 clipped runs, 2 allowed"}}},
        {"runs not judged",
         [](FileQuality& q, QualityProfile& p) {
             q.Channels[1].ClippedRuns = 3;
             p.NoClippedRuns = false;
         },
         {}},
        {"everything at once",
         [](FileQuality& q, QualityProfile&) {
             q.IntegratedLufs = -10.0;
             q.Channels[0].TruePeakDbtp = 0.5;
             q.Channels[0].ClippedRuns = 4;
         },
         {{"lufs", 0, "loudness -10.0 LUFS is above -23.0 +/- 0.5 LU"},
          {"true_peak_dbtp", 1, "channel 1: true peak 0.5 dBTP is above -1.0 dBTP"},
          {"clipped_runs", 1, "channel 1: 4 clipped runs, 0 allowed"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FileQuality quality = Good();
        QualityProfile profile = *ProfileNamed("ebu-r128");
        row.change(quality, profile);
        const QualityVerdict verdict = JudgeQuality(quality, profile);
        EXPECT_EQ(verdict.Pass, row.findings.empty());
        ASSERT_EQ(verdict.Findings.size(), row.findings.size());
        for (std::size_t i = 0; i < row.findings.size(); ++i) {
            EXPECT_EQ(verdict.Findings[i].Field, row.findings[i].Field);
            EXPECT_EQ(verdict.Findings[i].Channel, row.findings[i].Channel);
            EXPECT_EQ(verdict.Findings[i].Reason, row.findings[i].Reason);
        }
    }
}

} // namespace
} // namespace pelarion
