#include "report/figure_rows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>

namespace pelarion {
namespace {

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
        std::from_chars(text.data(), text.data() + text.size(), back);
        EXPECT_EQ(back, row.value);
    }
}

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
    empty.Channels.resize(1);
    FileFigures oddPath = cannotOpen;
    oddPath.Path = "/a/tab\there\\new\nline\r.wav";
    FileFigures latin1Path = cannotOpen; // a byte that is not UTF-8, and a valid two-byte character
    latin1Path.Path = "/a/caf\xE9-\xC3\xA4.wav";
    FileFigures cut = Stereo();
    cut.State = FileState::DataCut;
    cut.CountedFrames = 6;
    cut.AnnouncedFrames = 10;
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
    const auto columns = [](const std::string& line) {
        return std::count(line.begin(), line.end(), '\t') + 1;
    };
    ASSERT_EQ(columns(TsvHeader()), 13);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = TsvRows(row.figures);
        EXPECT_EQ(text, row.rows);
        for (std::size_t start = 0, end = 0; start < text.size(); start = end + 1) {
            end = text.find('\n', start);
            EXPECT_EQ(columns(text.substr(start, end - start)), 13);
        }
    }
}

TEST(FigureRows, JsonLineTable) {
    FileFigures ok = Stereo();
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

} // namespace
} // namespace pelarion
