#include "report/report_text.h"

#include "format/wav_format.h"
#include "report/report_format.h"
#include "scan/sample_stats.h"

#include <cmath>
#include <utility>

namespace pelarion {

namespace {

// Playing time as minutes and seconds; a remainder that would show as "60" carries into the minutes.
std::string PlayTimeText(double playTime) {
    double minutes = std::floor(playTime / 60.0);
    double seconds = playTime - minutes * 60.0;
    if (FormatNumber(seconds, "00") == "60") {
        minutes += 1.0;
        seconds = 0.0;
    }
    return FormatNumber(minutes, "00:") + FormatNumber(seconds, "00");
}

// The report's header lines after the size: the oddity lines in their places among the format's lines,
// and the playing time or the missing data.
std::string FormatLines(const WavFormat& format, const std::string& crlf) {
    const auto oddities = [&](WavNoteKind first, WavNoteKind second) {
        std::string text;
        for (const WavNote& note : format.Notes) {
            if (note.Kind == first || note.Kind == second) {
                text += note.Text + crlf;
            }
        }
        return text;
    };
    std::string lines = oddities(WavNoteKind::TagLine, WavNoteKind::LengthLine);
    lines += "Nr of channels:\t" + IntText(format.Channels) +
             (format.Channels == 1 ? " (Mono)" : " (Stereo)") + crlf;
    lines += "Sample frequ.:\t" + IntText(format.SampleRate) + " Hz" + crlf;
    lines += "Resolution:\t" + IntText(format.BitsPerSample) + " bit" + crlf;
    lines += oddities(WavNoteKind::ByteRateLine, WavNoteKind::BlockAlignLine);
    if (!format.DataFound) {
        return lines + "No data chuk found!" + crlf;
    }
    // Times count with the rate as the file stores it, unsigned.
    const std::uint32_t rate = format.StoredSampleRate();
    const double playTime = rate > 0 ? static_cast<double>(format.Frames) / rate : 0.0;
    return lines + "Length of file:\t" + PlayTimeText(playTime) + " (Min:Sec)" + crlf;
}

} // namespace

std::string HeaderText(const std::string& path, std::uint64_t length, const WavFormat* format,
                       const std::string& decimalSeparator, const std::string& crlf) {
    std::string lines =
        "Filename:\t" + PathText(path) + crlf + "Filelength:\t" +
        FormatNumber(static_cast<double>(length) / 1024.0 / 1024.0, "0.000 MB", decimalSeparator) + crlf;
    return format != nullptr ? lines + FormatLines(*format, crlf) : lines;
}

std::string OpenErrorText(const std::string& path, const std::string& reason, const std::string& crlf) {
    return "Filename:\t" + PathText(path) + crlf + "Cannot open the file: " + reason + crlf + crlf;
}

std::string FailureText(const std::string& path, const std::string& reason, const std::string& crlf) {
    return "Filename:\t" + PathText(path) + crlf + "The analysis failed: " + reason + crlf + crlf;
}

std::string ReportText(const FileFigures& figures, std::int64_t channelsBefore,
                       const std::string& decimalSeparator) {
    if (figures.State == FileState::CannotOpen || figures.State == FileState::Failed) {
        return figures.ReportHead;
    }
    SamplesReport report;
    if (figures.State == FileState::Undecodable) {
        report.DecodeError = figures.Reason;
    } else {
        if (figures.State == FileState::ReadError) {
            report.ReadError = figures.Reason;
        }
        report.Channels = figures.Channels;
        if (!figures.HeaderRead) {
            report.Channels.assign(channelsBefore == 2 ? 2 : 1, ChannelFigures{});
        }
        report.Seconds = figures.Seconds;
    }
    return figures.ReportHead + SamplesText(report, decimalSeparator, "\r\n");
}

std::string ReportSequence::Next(const FileFigures& figures) {
    std::string text = ReportText(figures, channelsBefore_, separator_);
    if (figures.HeaderRead) {
        channelsBefore_ = figures.ChannelCount;
    }
    return text;
}

std::string ReportSequence::Next(const FileFigures& figures, std::string madeAhead) {
    if (!figures.HeaderRead) {
        return Next(figures);
    }
    channelsBefore_ = figures.ChannelCount;
    return madeAhead;
}

} // namespace pelarion
