#include "figures/file_figures.h"

#include "decode/sample_format.h"
#include "format/wav_format.h"
#include "io/data_file.h"
#include "report/report_text.h"
#include "scan/sample_stats.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

namespace pelarion {

namespace {

double Decibels(double fraction) {
    return fraction > 0.0 ? 20.0 * std::log10(fraction) : kNoLevel;
}

// The levels of the quality figures are the report's own, in dB: one owner of those numbers.
void FillLevels(FileQuality& quality, const std::vector<ChannelFigures>& channels) {
    if (quality.Channels.size() < channels.size()) {
        quality.Channels.resize(channels.size());
    }
    for (std::size_t c = 0; c < channels.size(); ++c) {
        const ChannelFigures& line = channels[c];
        ChannelQuality& ch = quality.Channels[c];
        ch.PeakDbfs = Decibels(std::max(std::fabs(line.Min), std::fabs(line.Max)));
        ch.RmsDbfs = Decibels(line.Rms);
        ch.CrestDb = ch.RmsDbfs == kNoLevel ? 0.0 : ch.PeakDbfs - ch.RmsDbfs;
    }
}

} // namespace

FileAnalyzer::FileAnalyzer(AnalysisOptions options) : options_(std::move(options)) {}

FileFigures FileAnalyzer::Analyze(const std::string& path) {
    scanPath_ = "";
    try {
        return AnalyzeFile(path);
    } catch (const std::exception& failure) {
        // Whatever went wrong with one file, the next is analysed as if nothing had happened.
        FileFigures figures;
        figures.Path = path;
        figures.State = FileState::Failed;
        figures.Reason = failure.what();
        if (options_.WithReport) {
            figures.ReportHead = FailureText(path, figures.Reason, "\r\n");
        }
        return figures;
    }
}

FileFigures FileAnalyzer::AnalyzeFile(const std::string& path) {
    FileFigures figures;
    figures.Path = path;
    const std::string crlf = "\r\n";
    DataFile file;
    std::error_code error;
    if (!file.Open(path, error)) {
        figures.State = FileState::CannotOpen;
        figures.Code = error;
        figures.Reason = ErrorText(error);
        if (options_.WithReport) {
            figures.ReportHead = OpenErrorText(path, figures.Reason, crlf);
        }
        return figures;
    }
    const std::uint64_t length = file.Length();
    if (length == 0) {
        figures.State = FileState::Empty;
        figures.Channels.assign(1, ChannelFigures{});
        if (options_.WithReport) {
            figures.ReportHead = HeaderText(path, length, nullptr, options_.DecimalSeparator, crlf);
        }
        return figures;
    }

    WavFormat format = ReadWavFormat(file);
    SampleFormat samples = OpenSamples(file, format);
    for (const WavNote& note : format.Notes) {
        if (note.Kind == WavNoteKind::Notice) {
            figures.Diagnostics.push_back(note.Text);
        }
    }
    figures.HeaderRead = true;
    figures.ChannelCount = format.StoredChannels();
    figures.SampleRate = format.StoredSampleRate();
    figures.Bits = format.StoredBits();
    figures.Frames = format.DataFound ? format.Frames : 0;
    figures.AnnouncedFrames = format.AnnouncedFrames;
    if (options_.WithReport) {
        figures.ReportHead = HeaderText(path, length, &format, options_.DecimalSeparator, crlf);
    }

    const double start = options_.System->ClockSeconds();
    ScanContext context;
    context.ReadBelow = options_.ReadBelow;
    context.FreeMemory = options_.System->FreePhysicalMemory();
    context.System = options_.System;
    context.Cancel = options_.Cancel;
    context.Budget = options_.Budget;
    context.DecodedFrames = format.Frames;
    SampleScan scan = ScanSamples(file, samples, context);
    scanPath_ = scan.Path;
    samples.Decoder.reset();
    // The quality pass reads the samples again, its own way (decoded where they are coded).
    const bool cancelled = options_.Cancel != nullptr && options_.Cancel->load();
    if (options_.Quality && scan.Levels.Frames > 0 && format.Samples != SampleKind::Undecodable &&
        !cancelled) {
        figures.Quality =
            MeasureQuality(file, format, *options_.Quality, {options_.Cancel, options_.Budget, scan.Frames});
    }
    file.Close();
    figures.Diagnostics.insert(figures.Diagnostics.end(), scan.Notices.begin(), scan.Notices.end());
    if (scan.Frames >= 0) {
        figures.Frames = scan.Frames;
    }

    if (format.Samples == SampleKind::Undecodable) {
        figures.State = FileState::Undecodable;
        figures.Reason = format.UndecodableReason;
    } else if (!scan.ReadError.empty()) {
        figures.State = FileState::ReadError;
        figures.Code = scan.ReadCode;
        figures.Reason = scan.ReadError;
    } else {
        figures.State = StateOf(format.Damage);
    }
    if (figures.State != FileState::Undecodable) {
        ScanResult& levels = scan.Levels;
        // A line per channel where samples were counted; else the one or two lines of zeros of a file
        // without samples, whatever its header claims.
        if (levels.Frames == 0) {
            levels.Channels.assign(format.Channels == 2 ? 2 : 1, ChannelLevels{});
        }
        figures.CountedFrames = levels.Frames;
        figures.Channels = FiguresOf(levels, format.StoredSampleRate());
        if (figures.Quality) {
            FillLevels(*figures.Quality, figures.Channels);
        }
    }
    figures.Seconds = static_cast<float>(options_.System->ClockSeconds() - start);
    return figures;
}

FileState StateOf(FileDamage damage) {
    switch (damage) {
    case FileDamage::None:
        break;
    case FileDamage::Empty:
        return FileState::Empty;
    case FileDamage::NotWav:
        return FileState::NotWav;
    case FileDamage::HeaderCut:
        return FileState::HeaderCut;
    case FileDamage::NoData:
        return FileState::NoData;
    case FileDamage::DataCut:
        return FileState::DataCut;
    }
    return FileState::Ok;
}

} // namespace pelarion
