#pragma once

#include "figures/file_figures.h"

#include <cstdint>
#include <string>

namespace pelarion {

struct WavFormat;

// The report's text as formatters of values: the same lines for the window's run and the report tool.

// A file's header lines: its name and size and, for a file that is not empty (format given), the format's
// lines with the oddities in their places and the playing time or the missing data.
std::string HeaderText(const std::string& path, std::uint64_t length, const WavFormat* format,
                       const std::string& decimalSeparator, const std::string& crlf);

// The whole report of a file that could not be opened, and of one whose analysis failed.
std::string OpenErrorText(const std::string& path, const std::string& reason, const std::string& crlf);
std::string FailureText(const std::string& path, const std::string& reason, const std::string& crlf);

// A file's report as one run over several files shows it, from figures analysed WithReport. A file whose
// header was never read (an empty file) shows two lines of zeros when the file before it in the run left
// a channel count of 2 (channelsBefore), one otherwise.
std::string ReportText(const FileFigures& figures, std::int64_t channelsBefore = 0,
                       const std::string& decimalSeparator = ".");

// The reports of files in a run's order, carrying the channel count from one file to the next.
class ReportSequence {
public:
    explicit ReportSequence(std::string decimalSeparator = ".") : separator_(std::move(decimalSeparator)) {}

    std::string Next(const FileFigures& figures);
    // The same, where madeAhead is ReportText(figures, 0, the separator), made ahead on another thread: it
    // stands unless the file's header was never read, whose lines of zeros follow the file before.
    std::string Next(const FileFigures& figures, std::string madeAhead);

private:
    std::string separator_;
    std::int64_t channelsBefore_ = 0;
};

} // namespace pelarion
