#include "cli_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelarion::cli {
namespace {

using Action = CliOptions::Action;

TEST(CliOptions, Table) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        Action what;
        bool recursive;
        unsigned jobs;
        OutputFormat format;
        bool progress;
        std::vector<std::string> paths;
    } rows[] = {
        {"plain_files",
         {"a.wav", "b.wav"},
         Action::Run,
         false,
         0,
         OutputFormat::Report,
         true,
         {"a.wav", "b.wav"}},
        {"short_options", {"-r", "-j", "3", "d"}, Action::Run, true, 3, OutputFormat::Report, true, {"d"}},
        {"glued_jobs", {"-j12", "d"}, Action::Run, false, 12, OutputFormat::Report, true, {"d"}},
        {"bundled_with_glued_value", {"-rj2", "d"}, Action::Run, true, 2, OutputFormat::Report, true, {"d"}},
        {"bundled_value_following",
         {"-rj", "2", "d"},
         Action::Run,
         true,
         2,
         OutputFormat::Report,
         true,
         {"d"}},
        {"jobs_then_recursive",
         {"-j", "2", "-r", "d"},
         Action::Run,
         true,
         2,
         OutputFormat::Report,
         true,
         {"d"}},
        // As getopt: the rest of the argument after -j is its value, so "r" is not -r here.
        {"letters_after_jobs_are_its_value",
         {"-jr", "d"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"bundled_unknown_letter", {"-rx", "d"}, Action::UsageError, true, 0, OutputFormat::Report, true, {}},
        {"long_options_with_equals",
         {"--recursive", "--jobs=2", "--format=tsv", "d"},
         Action::Run,
         true,
         2,
         OutputFormat::Tsv,
         true,
         {"d"}},
        {"long_options_with_values",
         {"d", "--format", "jsonl", "--no-progress"},
         Action::Run,
         false,
         0,
         OutputFormat::Jsonl,
         false,
         {"d"}},
        {"report_format_named",
         {"--format", "report", "d"},
         Action::Run,
         false,
         0,
         OutputFormat::Report,
         true,
         {"d"}},
        {"options_end",
         {"--", "-r", "--help"},
         Action::Run,
         false,
         0,
         OutputFormat::Report,
         true,
         {"-r", "--help"}},
        {"single_dash_is_a_path", {"-"}, Action::Run, false, 0, OutputFormat::Report, true, {"-"}},
        {"help_wins_over_what_follows",
         {"--help", "--bogus"},
         Action::Help,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"version", {"a.wav", "--version"}, Action::Version, false, 0, OutputFormat::Report, true, {"a.wav"}},
        {"no_file", {"-r"}, Action::UsageError, true, 0, OutputFormat::Report, true, {}},
        {"unknown_option",
         {"--bogus", "a.wav"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"jobs_zero", {"-j", "0", "a.wav"}, Action::UsageError, false, 0, OutputFormat::Report, true, {}},
        {"jobs_not_a_number",
         {"-j", "x", "a.wav"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"jobs_trailing_text",
         {"-j2x", "a.wav"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"jobs_too_many",
         {"--jobs=257", "a.wav"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"jobs_without_value",
         {"a.wav", "-j"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {"a.wav"}},
        {"unknown_format",
         {"--format", "csv", "a.wav"},
         Action::UsageError,
         false,
         0,
         OutputFormat::Report,
         true,
         {}},
        {"flag_with_value",
         {"--recursive=yes", "a.wav"},
         Action::UsageError,
         true,
         0,
         OutputFormat::Report,
         true,
         {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliOptions options = ParseOptions(row.args);
        EXPECT_EQ(options.What, row.what);
        EXPECT_EQ(options.Error.empty(), row.what != Action::UsageError) << options.Error;
        if (row.what == Action::Run) {
            EXPECT_EQ(options.Recursive, row.recursive);
            EXPECT_EQ(options.Jobs, row.jobs);
            EXPECT_EQ(options.Format, row.format);
            EXPECT_EQ(options.Progress, row.progress);
            EXPECT_EQ(options.Paths, row.paths);
        }
    }
}

TEST(CliOptions, Graphs) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool valid;
        std::string folder;
        int width;
        int height;
    } rows[] = {
        {"none", {"a.wav"}, true, "", 1600, 800},
        {"folder_at_default_size", {"--graphs", "out", "a.wav"}, true, "out", 1600, 800},
        {"folder_and_size", {"--graphs=out", "--graph-size", "320x200", "a.wav"}, true, "out", 320, 200},
        {"largest_size", {"--graph-size=16384x64", "a.wav"}, true, "", 16384, 64},
        {"largest_area", {"--graph-size=8192x4096", "a.wav"}, true, "", 8192, 4096},
        {"area_too_large", {"--graph-size", "16384x16384", "a.wav"}, false, "", 0, 0},
        {"area_one_column_too_large", {"--graph-size", "8193x4096", "a.wav"}, false, "", 0, 0},
        {"folder_taken_from_the_files", {"--graphs", "a.wav"}, false, "", 0, 0}, // then no file is left
        {"empty_folder", {"--graphs=", "a.wav"}, false, "", 0, 0},
        {"size_too_small", {"--graph-size", "63x200", "a.wav"}, false, "", 0, 0},
        {"size_too_large", {"--graph-size", "320x16385", "a.wav"}, false, "", 0, 0},
        {"size_without_height", {"--graph-size", "320", "a.wav"}, false, "", 0, 0},
        {"size_with_more", {"--graph-size", "320x200x3", "a.wav"}, false, "", 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliOptions options = ParseOptions(row.args);
        EXPECT_EQ(options.What == Action::Run, row.valid) << options.Error;
        if (row.valid) {
            EXPECT_EQ(options.GraphFolder, row.folder);
            EXPECT_EQ(options.GraphWidth, row.width);
            EXPECT_EQ(options.GraphHeight, row.height);
        }
    }
}

// --qc, --format qc, a profile and single limits: a limit without --profile lays itself over ebu-r128.
TEST(CliOptions, QualityAndProfiles) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool valid;
        bool quality;
        OutputFormat format;
        double silence;
        // The profile's name, target, tolerance, ceiling, allowed runs; name empty: no profile.
        std::string profile;
        double target;
        double tolerance;
        double ceiling;
        std::int64_t runs;
    } rows[] = {
        {"none", {"a.wav"}, true, false, OutputFormat::Report, -60, "", 0, 0, 0, 0},
        {"qc", {"--qc", "--format", "tsv", "a.wav"}, true, true, OutputFormat::Tsv, -60, "", 0, 0, 0, 0},
        {"format_qc_implies_qc", {"--format=qc", "a.wav"}, true, true, OutputFormat::Qc, -60, "", 0, 0, 0, 0},
        {"silence", {"--silence", "-50.5", "a.wav"}, true, true, OutputFormat::Report, -50.5, "", 0, 0, 0, 0},
        {"profile",
         {"--profile", "atsc-a85", "a.wav"},
         true,
         true,
         OutputFormat::Report,
         -60,
         "atsc-a85",
         -24,
         2,
         -2,
         0},
        {"profile_with_limits",
         {"--profile=podcast", "--target", "-18", "--tolerance=2", "--max-true-peak", "-1.5",
          "--max-clipped-runs", "3", "a.wav"},
         true,
         true,
         OutputFormat::Report,
         -60,
         "podcast",
         -18,
         2,
         -1.5,
         3},
        {"limit_before_profile",
         {"--target=-20", "--profile", "streaming", "a.wav"},
         true,
         true,
         OutputFormat::Report,
         -60,
         "streaming",
         -20,
         1,
         -1,
         0},
        {"limit_without_profile",
         {"--max-true-peak", "-3", "a.wav"},
         true,
         true,
         OutputFormat::Report,
         -60,
         "ebu-r128",
         -23,
         0.5,
         -3,
         0},
        {"unknown_profile",
         {"--profile", "loud", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"profile_without_name", {"--profile"}, false, false, OutputFormat::Report, 0, "", 0, 0, 0, 0},
        {"target_two_signs",
         {"--target", "+-20", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"target_not_a_number",
         {"--target", "-2x", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"target_positive",
         {"--target", "3", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"negative_tolerance",
         {"--tolerance=-1", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"runs_not_whole",
         {"--max-clipped-runs", "1.5", "a.wav"},
         false,
         false,
         OutputFormat::Report,
         0,
         "",
         0,
         0,
         0,
         0},
        {"silence_nan", {"--silence", "nan", "a.wav"}, false, false, OutputFormat::Report, 0, "", 0, 0, 0, 0},
        {"qc_takes_no_value", {"--qc=1", "a.wav"}, false, false, OutputFormat::Report, 0, "", 0, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliOptions options = ParseOptions(row.args);
        EXPECT_EQ(options.What == Action::Run, row.valid) << options.Error;
        if (!row.valid) {
            EXPECT_FALSE(options.Error.empty());
            continue;
        }
        EXPECT_EQ(options.Quality, row.quality);
        EXPECT_EQ(options.Format, row.format);
        EXPECT_EQ(options.SilenceDbfs, row.silence);
        EXPECT_EQ(options.Profile.has_value(), !row.profile.empty());
        if (options.Profile) {
            EXPECT_EQ(options.Profile->Name, row.profile);
            EXPECT_EQ(options.Profile->TargetLufs, row.target);
            EXPECT_EQ(options.Profile->ToleranceLu, row.tolerance);
            EXPECT_EQ(options.Profile->MaxTruePeakDbtp, row.ceiling);
            EXPECT_TRUE(options.Profile->NoClippedRuns);
            EXPECT_EQ(options.Profile->AllowedClippedRuns, row.runs);
        }
    }
}

TEST(CliOptions, DrawingThreadsKeepThePixelsDrawnAtOnceWithinTheBudget) {
    const struct {
        const char* name;
        unsigned jobs;
        int width;
        int height;
        unsigned threads;
    } rows[] = {
        {"default_size_one_per_job", 4, 1600, 800, 4},  {"largest_pictures_two_at_once", 4, 8192, 4096, 2},
        {"largest_pictures_one_job", 1, 8192, 4096, 1}, {"half_the_largest", 8, 4096, 4096, 4},
        {"small_pictures_many_jobs", 256, 64, 64, 256},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(DrawingThreads(row.jobs, row.width, row.height), row.threads);
        EXPECT_LE(static_cast<long long>(row.threads) * row.width * row.height, kMostPixelsDrawnAtOnce);
    }
    const CliOptions refused = ParseOptions({"--graph-size", "16384x16384", "a.wav"});
    EXPECT_EQ(refused.Error, "--graph-size 16384x16384 is too large: at most 33554432 pixels a picture "
                             "(8192x4096, say)");
}

TEST(CliOptions, CoreCountIsAtLeastOne) {
    EXPECT_GE(CoreCount(), 1u);
}

TEST(CliOptions, HowThePicturesShowTheData) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool valid;
        std::size_t fftSize;
        bool logFrequency;
        bool dbfs;
    } rows[] = {
        {"defaults", {"a.wav"}, true, 2048, false, false},
        {"smallest_fft", {"--fft-size", "256", "a.wav"}, true, 256, false, false},
        {"largest_fft_after_equals", {"--fft-size=32768", "a.wav"}, true, 32768, false, false},
        {"axes", {"--log-frequency", "a.wav", "--dbfs"}, true, 2048, true, true},
        // The window's sizes only, though the graph pass takes 16 to 65536.
        {"fft_not_offered", {"--fft-size", "1000", "a.wav"}, false, 0, false, false},
        {"fft_below_the_list", {"--fft-size", "16", "a.wav"}, false, 0, false, false},
        {"fft_above_the_list", {"--fft-size", "65536", "a.wav"}, false, 0, false, false},
        {"fft_not_a_number", {"--fft-size", "2k", "a.wav"}, false, 0, false, false},
        {"fft_without_value", {"a.wav", "--fft-size"}, false, 0, false, false},
        {"flag_with_value", {"--dbfs=yes", "a.wav"}, false, 0, false, false},
        {"other_flag_with_value", {"--log-frequency=1", "a.wav"}, false, 0, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const CliOptions options = ParseOptions(row.args);
        EXPECT_EQ(options.What == Action::Run, row.valid) << options.Error;
        if (row.valid) {
            EXPECT_EQ(options.FftSize, row.fftSize);
            EXPECT_EQ(options.LogFrequency, row.logFrequency);
            EXPECT_EQ(options.Dbfs, row.dbfs);
        }
    }
    EXPECT_EQ(ParseOptions({"--fft-size", "1000", "a.wav"}).Error,
              "--fft-size needs 256, 512, 1024, 2048, 4096, 8192, 16384 or 32768");
}

} // namespace
} // namespace pelarion::cli
