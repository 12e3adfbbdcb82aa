/*
 * Checks the text forms the report writes for one file's figures: the shortest decimal for a
 * double, percentages, tab-separated rows, JSON lines and fixed-width quality lines. Stereo and
 * MonoWithQuality build FileFigures by hand. Each table varies the file state, the path or the
 * RowOptions to show which columns are filled, left empty or written as null. RowOptions turns on
 * the quality columns and, given a QualityProfile, the verdict and its reasons, which are checked
 * in TSV, JSON and aligned-line form.
 */
#include "report/figure_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace pelarion {
namespace {

// Each text must be the shortest one that reads back to the same double, so 2/3 needs 16 digits
// while 0.1 needs one.
TEST(FigureRows, ShortestTextReadsBackToTheSameDouble) {
    const struct {
        double value;
        const char* text;
    } rows[] = {
        {0.0, "0"},
        {100.0, "100"},
        {0.1, "0.1"},
        {-50.0, "-50"},
        {1e-05, "1e-05"},
        {2.0 / 3.0, "0.6666666666666666"},
        {35.35533905932738, "35.35533905932738"},
        {1.0 / 44100, "2.2675736961451248e-05"},
        {123456789.0, "123456789"},
        {1e21, "1e+21"},
        {std::numeric_limits<double>::denorm_min(), "5e-324"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        const std::string text = ShortestText(row.value);
        EXPECT_EQ(text, row.text);
        double back = 0;
        // The value read back is compared with ==, with no tolerance, so any lost digit fails the
        // row.
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, row.value);
    }
}

// PercentText multiplies by 100 and writes the shortest text of the product. 0.00285 gives
// 0.28500000000000003, the double the product lands on, and a product past the largest double is
// still written in digits (1.5e307 gives 1.5e+309), not as inf.
TEST(FigureRows, PercentTextTable) {
    const struct {
        const char* name;
        double fraction;
        const char* text;
    } rows[] = {
        {"half", 0.5, "50"},
        {"full_scale_negative", -1.0, "-100"},
        {"one_step_of_16_bit", 1.0 / 32768, "0.0030517578125"},
        {"product_as_the_report_rounds_it", 0.00285, "0.28500000000000003"}, // the report shows 0.29%
        {"float_beyond_full_scale", 3.0, "300"},
        {"product_overflows", 1.5e307, "1.5e+309"},
        {"negative_product_overflows", -std::numeric_limits<double>::max(), "-1.7976931348623157e+310"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PercentText(row.fraction), row.text);
    }
}

// The first six channel values are min, the second of the min, max, the second of the max, average
// and RMS. The fractions appear as percentages and the seconds as they stand, so -0.5 gives -50
// and 0.09 stays 0.09.
FileFigures Stereo() {
    FileFigures f;
    f.Path = "/a/take.wav";
    f.HeaderRead = true;
    f.ChannelCount = 2;
    f.SampleRate = 44100;
    f.Bits = 16;
    f.Frames = 441000;
    f.Channels = {{-0.5, 0.09, 0.5, 0.001, 0.0, 0.25, 0}, {-0.25, 1.0, 0.75, 2.5, 0.125, 0.5, 0}};
    return f;
}

TEST(FigureRows, TsvRowsByState) {
    FileFigures ok = Stereo();
    FileFigures readError = Stereo();
    readError.State = FileState::ReadError;
    readError.Reason = "Input/output error";
    // Only channel 2 names its left-out samples, appended to its status after a semicolon.
    readError.Channels[1].NonFinite = 3;
    FileFigures cannotOpen;
    cannotOpen.Path = "/a/gone.wav";
    cannotOpen.State = FileState::CannotOpen;
    cannotOpen.Reason = "No such file or directory";
    FileFigures undecodable = Stereo();
    undecodable.State = FileState::Undecodable;
    undecodable.Reason = "Unsupported encoding";
    undecodable.Channels.clear();
    FileFigures empty; // an empty file: no header, one line of zeros
    empty.Path = "/a/empty.wav";
    // One default channel gives the single line of zeros, numbered 1, with the format columns
    // empty.
    empty.Channels.resize(1);
    FileFigures oddPath = cannotOpen;
    // A tab, newline or carriage return would split a row, so these come out as \t, \n and \r, and
    // the backslash itself as \\.
    oddPath.Path = "/a/tab\there\\new\nline\r.wav";
    FileFigures latin1Path = cannotOpen; // a byte that is not UTF-8, and a valid two-byte character
    latin1Path.Path = "/a/caf\xE9-\xC3\xA4.wav";
    FileFigures cut = Stereo();
    cut.State = FileState::DataCut;
    cut.CountedFrames = 6;
    cut.AnnouncedFrames = 10;
    // Only one channel is kept, so only one row follows.
    cut.Channels.resize(1);
    FileFigures noData = Stereo();
    noData.State = FileState::NoData;
    noData.Frames = 0;

    const struct {
        const char* name;
        FileFigures figures;
        std::string rows;
    } rows[] = {
        {"ok", ok,
         "/a/take.wav\t1\t2\t44100\t16\t441000\t-50\t0.09\t50\t0.001\t0\t25\tok\n"
         "/a/take.wav\t2\t2\t44100\t16\t441000\t-25\t1\t75\t2.5\t12.5\t50\tok\n"},
        {"read_error_keeps_figures", readError,
         "/a/take.wav\t1\t2\t44100\t16\t441000\t-50\t0.09\t50\t0.001\t0\t25\tread error: Input/output error\n"
         "/a/take.wav\t2\t2\t44100\t16\t441000\t-25\t1\t75\t2.5\t12.5\t50\tread error: Input/output error; 3 "
         "samples NaN or infinite, left out\n"},
        {"cannot_open_one_row_empty", cannotOpen,
         "/a/gone.wav\t\t\t\t\t\t\t\t\t\t\t\tcannot open: No such file or directory\n"},
        {"undecodable_keeps_format", undecodable,
         "/a/take.wav\t\t2\t44100\t16\t441000\t\t\t\t\t\t\tcannot decode: Unsupported encoding\n"},
        {"no_header_zeros", empty, "/a/empty.wav\t1\t\t\t\t\t0\t0\t0\t0\t0\t0\tok\n"},
        {"escaped_path", oddPath,
         "/a/tab\\there\\\\new\\nline\\r.wav\t\t\t\t\t\t\t\t\t\t\t\tcannot open: No such file or "
         "directory\n"},
        {"invalid_utf8_escaped", latin1Path,
         "/a/caf\\udce9-\xC3\xA4.wav\t\t\t\t\t\t\t\t\t\t\t\tcannot open: No such file or directory\n"},
        {"data_cut_keeps_figures", cut,
         "/a/take.wav\t1\t2\t44100\t16\t441000\t-50\t0.09\t50\t0.001\t0\t25\tdata cut short: 6 of 10 "
         "frames\n"},
        {"no_data_no_figures", noData, "/a/take.wav\t\t2\t44100\t16\t0\t\t\t\t\t\t\tno data chunk\n"},
    };
    // Columns are counted as tabs plus one, so empty fields still count.
    const auto columns = [](const std::string& line) {
        return std::count(line.begin(), line.end(), '\t') + 1;
    };
    // Every row, whatever its state, must have the header's 13 columns.
    ASSERT_EQ(columns(TsvHeader()), 13);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = TsvRows(row.figures);
        EXPECT_EQ(text, row.rows);
        // Each row ends in '\n', so after the last row start reaches the text's size and the loop
        // stops.
        for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            EXPECT_EQ(columns(text.substr(start, end - start)), 13);
        }
    }
}

TEST(FigureRows, JsonLineTable) {
    FileFigures ok = Stereo();
    // One channel with two left-out samples: the file status stays "ok" while the channel status
    // names them.
    ok.Channels.resize(1);
    ok.Channels[0].NonFinite = 2;
    FileFigures cannotOpen;
    cannotOpen.Path = "/a/\"q\"\\\t\x01\xC3\xA4\xFF.wav"; // quote, backslash, controls, a, invalid byte
    cannotOpen.State = FileState::CannotOpen;
    cannotOpen.Reason = "Permission denied";
    const struct {
        const char* name;
        FileFigures figures;
        std::string line;
    } rows[] = {
        {"ok", ok,
         "{\"path\":\"/a/take.wav\",\"channel_count\":2,\"sample_rate\":44100,\"bits\":16,\"frames\":441000,"
         "\"status\":\"ok\",\"channels\":[{\"channel\":1,\"min\":-50,\"min_seconds\":0.09,\"max\":50,"
         "\"max_seconds\":0.001,\"average\":0,\"rms\":25,\"status\":\"ok; 2 samples NaN or infinite, left "
         "out\"}]}\n"},
        {"cannot_open_escapes", cannotOpen,
         "{\"path\":\"/a/\\\"q\\\"\\\\\\u0009\\u0001\xC3\xA4\\udcff.wav\",\"channel_count\":null,"
         "\"sample_rate\":null,\"bits\":null,\"frames\":null,\"status\":\"cannot open: Permission denied\","
         "\"channels\":[]}\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(JsonLine(row.figures), row.line);
    }
}

// A mono file's quality figures: a clipped run, no true peak yet (not finite), no correlation.
FileFigures MonoWithQuality() {
    FileFigures f;
    f.Path = "/a/q.wav";
    f.HeaderRead = true;
    f.ChannelCount = 1;
    f.SampleRate = 48000;
    f.Bits = 24;
    f.Frames = 96000;
    // Min -1.0 at 0.5 s and max 0.5 at 1.0 s, so the levels read -100, 0.5, 50 and 1.
    f.Channels = {{-1.0, 0.5, 0.5, 1.0, 0.0, 0.25, 0}};
    FileQuality q;
    q.Measured = true;
    q.IntegratedLufs = -18.5;
    q.LoudnessRangeLu = 4.25;
    q.MaxMomentaryLufs = -12.0;
    q.MaxShortTermLufs = -14.0;
    ChannelQuality ch;
    ch.PeakDbfs = 0.0;
    ch.RmsDbfs = -12.0;
    ch.CrestDb = 12.0;
    ch.ClippedSamples = 5;
    ch.ClippedRuns = 1;
    ch.FirstClippedRunSeconds = 0.5;
    ch.EffectiveBits = 16;
    ch.StoredBits = 24;
    ch.LeadingSilenceSeconds = 0.125;
    ch.TrailingSilenceSeconds = 1.5;
    q.Channels = {ch};
    f.Quality = q;
    return f;
}

TEST(FigureRows, QualityColumnsFollowTheLevels) {
    // The expected reasons below show that this profile asks for -16.0 +/- 1.0 LU and allows no
    // clipped run.
    const QualityProfile profile = *ProfileNamed("podcast");
    // The first field turns on the quality columns; a profile as the second adds the verdict and
    // reasons columns.
    const RowOptions qc{true, nullptr};
    const RowOptions judged{true, &profile};
    const std::string levels =
        "path\tchannel\tchannel_count\tsample_rate\tbits\tframes\tmin\tmin_seconds\tmax\t"
        "max_seconds\taverage\trms\t";
    const std::string quality =
        "lufs\tlra\tmax_momentary\tmax_short_term\tcorrelation\tpeak_dbfs\trms_dbfs\t"
        "crest_db\ttrue_peak_dbtp\tclipped_samples\tclipped_runs\tfirst_clipped_run_"
        "seconds\teffective_bits\tstored_bits\tinteger_bits\tleading_silence_seconds\t"
        "trailing_silence_seconds\t";
    // Default options leave the plain 13-column header.
    EXPECT_EQ(TsvHeader(RowOptions{}), TsvHeader());
    EXPECT_EQ(TsvHeader(qc), levels + quality + "status\n");
    EXPECT_EQ(TsvHeader(judged), levels + quality + "verdict\treasons\tstatus\n");

    const std::string head = "/a/q.wav\t1\t1\t48000\t24\t96000\t-100\t0.5\t50\t1\t0\t25\t";
    // Seventeen quality values, one per header name. Correlation (mono) and the true peak (not
    // set) stay empty, and 4.25 is written in full.
    const std::string figures = "-18.5\t4.25\t-12\t-14\t\t0\t-12\t12\t\t5\t1\t0.5\t16\t24\t0\t0.125\t1.5\t";
    EXPECT_EQ(TsvRows(MonoWithQuality()), head + "ok\n");
    EXPECT_EQ(TsvRows(MonoWithQuality(), qc), head + figures + "ok\n");
    // -18.5 lies outside -17 to -15, and the one clipped run exceeds the 0 allowed, so both
    // reasons are joined with "; " and the verdict is fail.
    EXPECT_EQ(TsvRows(MonoWithQuality(), judged),
              head + figures +
                  "fail\tloudness -18.5 LUFS is below -16.0 +/- 1.0 LU; channel 1: 1 clipped run, 0 " +
                  "allowed\tok\n");

    // Without figures (the file could not be opened): every quality column empty, the verdict too.
    FileFigures gone;
    gone.Path = "/a/gone.wav";
    gone.State = FileState::CannotOpen;
    gone.Reason = "No such file or directory";
    const std::string goneRow = TsvRows(gone, judged);
    const std::string judgedHeader = TsvHeader(judged);
    // 12 level columns, 17 quality columns, verdict, reasons and status make 32 columns, so 31
    // tabs come before the status.
    EXPECT_EQ(std::count(goneRow.begin(), goneRow.end(), '\t'),
              std::count(judgedHeader.begin(), judgedHeader.end(), '\t'));
    EXPECT_EQ(goneRow, "/a/gone.wav" + std::string(31, '\t') + "cannot open: No such file or directory\n");

    // Samples but no quality figures (none were measured): the verdict is that loudness cannot be measured.
    FileFigures unmeasured = MonoWithQuality();
    unmeasured.Quality.reset();
    // All 17 quality columns are empty, yet a fail verdict is still given because the samples were
    // read.
    EXPECT_EQ(TsvRows(unmeasured, judged),
              head + std::string(17, '\t') +
                  "fail\tloudness cannot be measured: no block is loud enough to count\tok\n");

    // A quality pass cut short (a read error): its figures stand, but they are not judged.
    FileFigures cut = MonoWithQuality();
    cut.State = FileState::ReadError;
    // The verdict needs Measured: the same figures are judged when measured and give no verdict
    // when cut short.
    cut.Quality->Measured = false;
    EXPECT_FALSE(VerdictOf(cut, judged));
    EXPECT_TRUE(VerdictOf(MonoWithQuality(), judged));
}

TEST(FigureRows, QualityFieldsInJson) {
    const QualityProfile profile = *ProfileNamed("podcast");
    // The file-level quality values follow frames, and the reasons become an array. Each channel's
    // quality values join its level figures before its own status.
    EXPECT_EQ(
        JsonLine(MonoWithQuality(), {true, &profile}),
        "{\"path\":\"/a/q.wav\",\"channel_count\":1,\"sample_rate\":48000,\"bits\":24,\"frames\":96000,"
        "\"lufs\":-18.5,\"lra\":4.25,\"max_momentary\":-12,\"max_short_term\":-14,\"correlation\":null,"
        "\"verdict\":\"fail\",\"reasons\":[\"loudness -18.5 LUFS is below -16.0 +/- 1.0 LU\",\"channel 1: 1 "
        "clipped run, 0 allowed\"],\"status\":\"ok\",\"channels\":[{\"channel\":1,\"min\":-100,"
        "\"min_seconds\":0.5,\"max\":50,\"max_seconds\":1,\"average\":0,\"rms\":25,\"peak_dbfs\":0,"
        "\"rms_dbfs\":-12,\"crest_db\":12,\"true_peak_dbtp\":null,\"clipped_samples\":5,\"clipped_runs\":1,"
        "\"first_clipped_run_seconds\":0.5,\"effective_bits\":16,\"stored_bits\":24,\"integer_bits\":0,"
        "\"leading_silence_seconds\":0.125,\"trailing_silence_seconds\":1.5,\"status\":\"ok\"}]}\n");
    FileFigures gone;
    gone.Path = "/a/gone.wav";
    gone.State = FileState::CannotOpen;
    gone.Reason = "x";
    // Without figures every field is null, the verdict and reasons too, and channels is an empty
    // array.
    EXPECT_EQ(
        JsonLine(gone, {true, &profile}),
        "{\"path\":\"/a/gone.wav\",\"channel_count\":null,\"sample_rate\":null,\"bits\":null,\"frames\":null,"
        "\"lufs\":null,\"lra\":null,\"max_momentary\":null,\"max_short_term\":null,\"correlation\":null,"
        "\"verdict\":null,\"reasons\":null,\"status\":\"cannot open: x\",\"channels\":[]}\n");
}

TEST(FigureRows, QualityLinesAreAligned) {
    const QualityProfile profile = *ProfileNamed("podcast");
    FileFigures gone;
    gone.Path = "/a/gone.wav";
    gone.State = FileState::CannotOpen;
    gone.Reason = "No such file or directory";
    // QualityLine takes the figures, an optional profile and the decimal separator. At the shown
    // precision, 4.25 appears as 4.2, 0.125 as 0.12 and 1.5 as 1.50; with "," every decimal point
    // becomes a comma, and with no profile the verdict is "-" with no reasons after the path.
    const struct {
        const char* name;
        std::string line;
        std::string expected;
    } rows[] = {
        {"judged", QualityLine(MonoWithQuality(), &profile, "."),
         "  -18.5    4.2          -      1   16/24       0.12/1.50  fail     /a/q.wav  (loudness -18.5 LUFS "
         "is "
         "below -16.0 +/- 1.0 LU; channel 1: 1 clipped run, 0 allowed)\n"},
        {"no profile, comma", QualityLine(MonoWithQuality(), nullptr, ","),
         "  -18,5    4,2          -      1   16/24       0,12/1,50  -        /a/q.wav\n"},
        {"no figures", QualityLine(gone, &profile, "."),
         "      -      -          -      -       -               -  -        /a/gone.wav  (cannot open: No "
         "such "
         "file or directory)\n"},
    };
    // In every line the path must start exactly under the header's FILE column, whichever columns
    // are filled.
    const std::size_t file = QualityLinesHeader().find("FILE");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.line, row.expected);
        EXPECT_EQ(row.line.find("/a/"), file);
    }
}

} // namespace
} // namespace pelarion
