#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace pelarion {

inline constexpr double kNoLevel = -std::numeric_limits<double>::infinity();

// A run of clipped samples in one channel: its first frame and its length in frames.
struct ClippedRun {
    std::int64_t Start = 0;
    std::int64_t Frames = 0;
};

// Loudness over time, one value every StepSeconds (100 ms): the momentary loudness (400 ms) and the
// short-term loudness (3 s) of the window that ends at that step, in LUFS; NaN where the window is not
// full yet, -inf for digital silence.
struct LoudnessCurve {
    double StepSeconds = 0.1;
    std::vector<float> Momentary;
    std::vector<float> ShortTerm;
};

// The quality-control figures of one channel. Levels in dB relative to full scale (the coding's full scale
// as the report counts it); kNoLevel for a channel of digital silence.
struct ChannelQuality {
    double PeakDbfs = kNoLevel;
    double RmsDbfs = kNoLevel;
    // Peak over RMS in dB; 0 for digital silence.
    double CrestDb = 0.0;
    // The peak of the signal between the samples, from the oversampled signal, in dBTP.
    double TruePeakDbtp = kNoLevel;
    // Samples at the coding's extreme (the most negative or most positive value the valid bits give, or a
    // magnitude of at least 1.0 for floating point), and the runs of at least kClipRunSamples of them in a
    // row; the time of the first run in seconds, NaN where there is none.
    std::int64_t ClippedSamples = 0;
    std::int64_t ClippedRuns = 0;
    double FirstClippedRunSeconds = std::numeric_limits<double>::quiet_NaN();
    // The bits the samples really use, of the bits the coding stores (for example 16 of 24).
    int EffectiveBits = 0;
    int StoredBits = 0;
    // Floating point: whether every finite sample is an integer of IntegerBits bits over full scale (0: not).
    int IntegerBits = 0;
    // Silence below the threshold at the start and at the end, in seconds.
    double LeadingSilenceSeconds = 0.0;
    double TrailingSilenceSeconds = 0.0;
};

inline constexpr std::int64_t kClipRunSamples = 3;

// The quality-control figures of one file.
struct FileQuality {
    // Whether the pass went through every sample (not cancelled, no read error).
    bool Measured = false;
    // BS.1770-4 / EBU Tech 3341 and 3342; kNoLevel where no gated block is left.
    double IntegratedLufs = kNoLevel;
    double LoudnessRangeLu = 0.0;
    double MaxMomentaryLufs = kNoLevel;
    double MaxShortTermLufs = kNoLevel;
    // Two channels: the correlation of left and right, -1 to +1; NaN otherwise (or where a channel is
    // silent).
    double Correlation = std::numeric_limits<double>::quiet_NaN();
    // The true-peak meter's oversampling factor.
    int Oversampling = 0;
    std::vector<ChannelQuality> Channels;
    // Kept where asked (QualityOptions): the loudness over time and, per channel, the first clipped runs.
    LoudnessCurve Curve;
    std::vector<std::vector<ClippedRun>> Runs;
};

} // namespace pelarion
