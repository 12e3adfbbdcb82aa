#pragma once

#include "figures/file_figures.h"
#include "report/quality_rows.h"

#include <string>

namespace pelarion {

// The shortest decimal text that reads back to the same double ("0.1", "1e-05", "35.35533905932738"),
// with '.' whatever the locale.
std::string ShortestText(double value);

// A level given as a fraction of full scale, in per cent: the shortest text of fraction * 100 (the
// value the report rounds); where that product overflows a double, the fraction's digits with the
// exponent raised by two.
std::string PercentText(double fraction);

// A file's status as the row formats give it: "ok"; "read error: ", "cannot open: ", "cannot decode: " or
// "failed: " and the reason; or the damage to its form: "empty file", "not a WAV file", "header cut
// short", "no data chunk", "data cut short: N of M frames". A channel's status adds "; N samples NaN or
// infinite, left out" where there are such samples.
std::string FileStatusText(const FileFigures& figures);
std::string ChannelStatusText(const FileFigures& figures, const ChannelFigures& channel);

// Whether the rows give a file's figures: where samples were counted (a read error or data cut short
// included), and for an intact file without any (zeros); not for a file without samples to count.
bool HasRowFigures(const FileFigures& figures);

// The fields of the rows, in their order, each written once for every output (TSV, JSON, the Python
// module): a new per-channel figure is one member of ChannelFigures and one row of kChannelFields.
struct FormatField {
    const char* Name;
    std::int64_t FileFigures::*Member; // empty (null, None) where the header was not read
};
inline constexpr FormatField kFormatFields[] = {
    {"channel_count", &FileFigures::ChannelCount},
    {"sample_rate", &FileFigures::SampleRate},
    {"bits", &FileFigures::Bits},
    {"frames", &FileFigures::Frames},
};

struct ChannelField {
    const char* Name;
    double ChannelFigures::*Member;
    // A level, written in per cent (PercentText); else a time in seconds, as it is (ShortestText).
    bool Percent;
};
inline constexpr ChannelField kChannelFields[] = {
    {"min", &ChannelFigures::Min, true},         {"min_seconds", &ChannelFigures::MinSeconds, false},
    {"max", &ChannelFigures::Max, true},         {"max_seconds", &ChannelFigures::MaxSeconds, false},
    {"average", &ChannelFigures::Average, true}, {"rms", &ChannelFigures::Rms, true},
};

// A channel's field as the rows write it.
std::string FieldText(const ChannelField& field, const ChannelFigures& channel);

// The header line of the tab-separated rows (LF-terminated). With options.Quality, the quality figures
// follow the levels: the file's (kQualityFileFields), the channel's (kQualityChannelFields), and with a
// profile "verdict" (pass, fail) and "reasons" (joined by "; "); all empty where the file has none.
const std::string& TsvHeader();
std::string TsvHeader(const RowOptions& options);

// The tab-separated rows of one file, each ending in LF: one per line of its table, or one with empty
// figures when it has none. Tabs, line breaks and backslashes in a path or status are written as \t, \n,
// \r and \\, and a byte that is not valid UTF-8 as \udcXX, as in JsonLine.
std::string TsvRows(const FileFigures& figures, const RowOptions& options = {});

// One JSON object (UTF-8, one line, LF-terminated) with the fields of the rows, the channels as an
// array. A byte of a path that is not valid UTF-8 is written as the escape \udcXX of that byte (as
// Python's "surrogateescape" decodes it). With options.Quality, the file's quality figures (and with a
// profile "verdict" and the array "reasons") follow "frames", the channel's follow its levels; null where
// there is none.
std::string JsonLine(const FileFigures& figures, const RowOptions& options = {});

} // namespace pelarion
