#include "wav_header.h"

#include "analysis_state.h"
#include "report_format.h"
#include "result_view.h"
#include "wav_format.h"

#include <cmath>
#include <string>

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

void AnalyzeHeader(AnalysisState& state, ResultView& view, std::int32_t index) {
    // A new file: nothing of the previous one's format or outcome may carry over.
    state.Format = {};
    state.Outcome = {};
    state.HeaderRead = false;
    state.Levels = {};
    const std::string& path = state.SelectedFiles.at(static_cast<std::size_t>(index));
    state.DataFile.Close();
    std::string error;
    if (state.DataFile.Open(path, error)) {
        ReportHeader(state, view, path);
        return;
    }
    // The file's report ends here: its name and why it could not be read. The sample scan skips it.
    state.Outcome.OpenError = error;
    state.ResultText += "Filename:\t" + PathText(path) + state.CrLf + "Cannot open the file: " + error +
                        state.CrLf + state.CrLf;
    view.ShowResult();
    view.Refresh();
}

void ReportHeader(AnalysisState& state, ResultView& view, const std::string& path) {
    const std::string& crlf = state.CrLf;

    // Lines are gathered apart and appended at the end: the text is only ever appended to.
    std::string lines = "Filename:\t" + PathText(path) + crlf;
    const auto finish = [&] {
        state.ResultText += lines;
        view.ShowResult();
        view.Refresh();
    };

    DataFile& file = state.DataFile;
    const std::uint64_t length = file.Length();
    lines += "Filelength:\t" +
             FormatNumber(static_cast<double>(length) / 1024.0 / 1024.0, "0.000 MB", state.DecimalSeparator) +
             crlf;
    if (length == 0) {
        state.Outcome.Damage = FileDamage::Empty;
        file.Close();
        finish();
        return;
    }

    WavFormat format = ReadWavFormat(file);
    state.Format = OpenSamples(file, format);
    for (const WavNote& note : format.Notes) {
        if (note.Kind == WavNoteKind::Notice) {
            view.PrintDiagnostic(note.Text);
        }
    }
    state.HeaderRead = true;
    state.StoredChannels = format.StoredChannels();
    state.StoredSampleRate = format.StoredSampleRate();
    state.StoredBits = format.StoredBits();
    state.Channels = format.Channels;
    state.SampleRate = format.SampleRate;
    state.BitsPerSample = format.BitsPerSample;
    if (format.DataFound) {
        state.FrameCount = format.Frames;
    }
    state.Outcome.Damage = format.Damage;
    state.Outcome.AnnouncedFrames = format.AnnouncedFrames;
    if (format.Samples == SampleKind::Undecodable) {
        state.Outcome.DecodeError = format.UndecodableReason;
    }
    lines += FormatLines(format, crlf);
    finish();
}

} // namespace pelarion
