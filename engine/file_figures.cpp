#include "file_figures.h"

#include "analysis_run.h"

#include <utility>

namespace pelarion {

FileAnalyzer::FileAnalyzer(std::string decimalSeparator) {
    state_.DecimalSeparator = std::move(decimalSeparator);
    state_.ReadBelow = std::size_t{1} << 20;
}

FileFigures FileAnalyzer::Analyze(const std::string& path, std::int64_t channelsBefore) {
    // Format facts are only overwritten when a header is read: start each file from known values, so that
    // its figures never depend on which file this analyzer saw before.
    state_.Channels = static_cast<std::int16_t>(channelsBefore);
    state_.SampleRate = 0;
    state_.BitsPerSample = 0;
    state_.FrameCount = 0;
    state_.StoredChannels = static_cast<std::uint16_t>(channelsBefore);
    state_.StoredSampleRate = 0;
    state_.StoredBits = 0;
    state_.SelectedFiles.assign(1, path);
    state_.LastFileIndex = 0;
    view_.Lines.clear();
    RunAnalysis(state_, view_);

    FileFigures figures;
    figures.Path = path;
    const FileOutcome& outcome = state_.Outcome;
    if (!outcome.OpenError.empty()) {
        figures.State = FileState::CannotOpen;
        figures.Reason = outcome.OpenError;
    } else if (!outcome.Failure.empty()) {
        figures.State = FileState::Failed;
        figures.Reason = outcome.Failure;
    } else if (!outcome.DecodeError.empty()) {
        figures.State = FileState::Undecodable;
        figures.Reason = outcome.DecodeError;
    } else if (!outcome.ReadError.empty()) {
        figures.State = FileState::ReadError;
        figures.Reason = outcome.ReadError;
    } else {
        switch (outcome.Damage) {
        case FileDamage::None:
            break;
        case FileDamage::Empty:
            figures.State = FileState::Empty;
            break;
        case FileDamage::NotWav:
            figures.State = FileState::NotWav;
            break;
        case FileDamage::HeaderCut:
            figures.State = FileState::HeaderCut;
            break;
        case FileDamage::NoData:
            figures.State = FileState::NoData;
            break;
        case FileDamage::DataCut:
            figures.State = FileState::DataCut;
            break;
        }
    }
    figures.CountedFrames = state_.Levels.Frames;
    figures.AnnouncedFrames = outcome.AnnouncedFrames;
    figures.HeaderRead = state_.HeaderRead;
    if (figures.HeaderRead) {
        figures.ChannelCount = state_.StoredChannels;
        figures.SampleRate = state_.StoredSampleRate;
        figures.Bits = state_.StoredBits;
        figures.Frames = state_.FrameCount;
    }

    // The same arithmetic as the report's table, so that rounding these values gives its figures.
    const ScanResult& scan = state_.Levels;
    const double rate = state_.StoredSampleRate;
    const auto seconds = [&](std::int64_t frame) {
        return rate > 0 ? static_cast<double>(frame) / rate : 0.0;
    };
    for (const ChannelLevels& levels : scan.Channels) {
        figures.Channels.push_back({levels.MinValue / scan.FullScale, seconds(levels.MinFrame),
                                    levels.MaxValue / scan.FullScale, seconds(levels.MaxFrame),
                                    levels.Average / scan.FullScale, levels.Rms / scan.FullScale,
                                    levels.NonFinite});
    }
    if (figures.State == FileState::Failed) {
        figures.Channels.clear(); // whatever was counted, the report shows no table
    }
    figures.Report = std::move(state_.ResultText);
    state_.ResultText.clear();
    figures.Diagnostics = std::move(view_.Lines);
    view_.Lines.clear();
    return figures;
}

} // namespace pelarion
