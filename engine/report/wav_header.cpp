#include "report/wav_header.h"

#include "format/wav_format.h"
#include "report/analysis_state.h"
#include "report/report_text.h"
#include "report/result_view.h"

#include <string>

namespace pelarion {

void AnalyzeHeader(AnalysisState& state, ResultView& view, std::int32_t index) {
    // A new file: nothing of the previous one's format or outcome may carry over.
    state.Format = {};
    state.Outcome = {};
    state.HeaderRead = false;
    state.Levels = {};
    state.ScanPath = "";
    const std::string& path = state.SelectedFiles.at(static_cast<std::size_t>(index));
    state.DataFile.Close();
    std::error_code error;
    if (state.DataFile.Open(path, error)) {
        ReportHeader(state, view, path);
        return;
    }
    // The file's report ends here: its name and why it could not be read. The sample scan skips it.
    state.Outcome.OpenError = ErrorText(error);
    state.ResultText += OpenErrorText(path, state.Outcome.OpenError, state.CrLf);
    view.ShowResult();
    view.Refresh();
}

void ReportHeader(AnalysisState& state, ResultView& view, const std::string& path) {
    const std::string& crlf = state.CrLf;

    // Lines are gathered apart and appended at the end: the text is only ever appended to.
    DataFile& file = state.DataFile;
    const std::uint64_t length = file.Length();
    const auto finish = [&](const WavFormat* format) {
        state.ResultText += HeaderText(path, length, format, state.DecimalSeparator, crlf);
        view.ShowResult();
        view.Refresh();
    };

    if (length == 0) {
        state.Outcome.Damage = FileDamage::Empty;
        file.Close();
        finish(nullptr);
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
    finish(&format);
}

} // namespace pelarion
