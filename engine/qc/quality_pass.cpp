#include "qc/quality_pass.h"

#include "decode/sample_format.h"
#include "format/wav_format.h"
#include "io/data_file.h"
#include "qc/loudness_meter.h"
#include "qc/sample_habits.h"
#include "qc/true_peak.h"
#include "run/thread_budget.h"
#include "scan/block_reader.h"
#include "scan/sample_blocks.h"
#include "scan/sample_coding.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <optional>
#include <thread>

namespace pelarion {

namespace {

// Samples of at least this many bytes are measured in two halves on two threads where a second one is
// free; smaller files are done before a thread would have started to pay.
constexpr std::uint64_t kParallelBytes = std::uint64_t{8} << 20;
// The second half's filters and interpolator run over this much of the first half before it measures:
// the K-weighting's slowest pole (the 38 Hz high-pass) has died away far below double precision by then.
constexpr double kWarmUpSeconds = 0.5;

// A raw block as planar floats, one array per channel, in fractions of the coding's full scale.
// Vectorised at -O2 as at -O3 (the file's cost model is set in engine/CMakeLists.txt). A float sample that
// is not finite (or a double beyond a float's range) goes in as 0: in the loudness filters it would stay
// in their state to the end of the file. Where one was infinite, infinite[c] is set.
template <typename Traits, std::size_t Channels>
void ToPlanar(const std::uint8_t* block, std::size_t frames, std::size_t channels, float* const* out,
              std::vector<bool>& infinite) {
    const std::size_t n = Channels != 0 ? Channels : channels;
    const std::uint8_t* p = block;
    for (std::size_t f = 0; f < frames; ++f) {
        for (std::size_t c = 0; c < n; ++c, p += Traits::kBytes) {
            if constexpr (Traits::kNarrow && Traits::kBytes <= 3) {
                // Exact in float: up to 24 bits over a power of two.
                constexpr float kScale = static_cast<float>(1.0 / Traits::kFullScale);
                if constexpr (Traits::kBytes == 2 && std::endian::native == std::endian::little) {
                    // A plain load, which the compiler turns into vector code.
                    std::int16_t v = 0;
                    std::memcpy(&v, p, sizeof v);
                    out[c][f] = static_cast<float>(v) * kScale;
                } else {
                    out[c][f] = static_cast<float>(Traits::Read(p)) * kScale;
                }
            } else {
                constexpr double kScale = 1.0 / Traits::kFullScale;
                const auto v = static_cast<float>(static_cast<double>(Traits::Read(p)) * kScale);
                if constexpr (Traits::kFloat) {
                    if (!std::isfinite(v)) {
                        if (std::isinf(v)) {
                            infinite[c] = true;
                        }
                        out[c][f] = 0.0F;
                        continue;
                    }
                }
                out[c][f] = v;
            }
        }
    }
}

// The meters of one stretch of the file, and the planar block they are fed.
class Meters {
public:
    Meters(SampleCoding coding, std::size_t channels, double rate, const std::vector<double>& weights,
           int validBits, const QualityOptions& options)
        : coding_(coding), channels_(channels), loudness_(channels, rate, weights), peak_(channels, rate),
          habits_(coding, channels, validBits, options.SilenceDbfs, options.KeepRuns), pointers_(channels),
          infinite_(channels, false), loudnessOnly_(options.LoudnessOnly) {}

    void Take(const std::uint8_t* block, std::size_t frames) {
        const float* const* planar = Planar(block, frames);
        loudness_.Add(planar, frames);
        if (!loudnessOnly_) {
            peak_.Add(planar, frames);
            habits_.Add(block, frames);
        }
    }
    void WarmUp(const std::uint8_t* block, std::size_t frames) {
        const float* const* planar = Planar(block, frames);
        loudness_.WarmUp(planar, frames);
        if (!loudnessOnly_) {
            peak_.WarmUp(planar, frames);
        }
    }
    // Takes in the meters of the frames right after these.
    void Merge(const Meters& later) {
        loudness_.Merge(later.loudness_);
        peak_.Merge(later.peak_);
        habits_.Merge(later.habits_);
        for (std::size_t c = 0; c < channels_; ++c) {
            infinite_[c] = infinite_[c] || later.infinite_[c];
        }
    }
    // The true peak of channel c: infinite where a sample was.
    double TruePeak(std::size_t c) const {
        return infinite_[c] ? std::numeric_limits<double>::infinity() : peak_.Peaks()[c];
    }

    const LoudnessMeter& Loudness() const { return loudness_; }
    const TruePeakMeter& Peak() const { return peak_; }
    const SampleHabits& Habits() const { return habits_; }

private:
    const float* const* Planar(const std::uint8_t* block, std::size_t frames) {
        if (planar_.size() < frames * channels_) {
            planar_.resize(frames * channels_);
        }
        for (std::size_t c = 0; c < channels_; ++c) {
            pointers_[c] = planar_.data() + c * frames;
        }
        // Mono and stereo with the channels known at compile time.
        WithCoding(coding_, [&]<typename Traits>() {
            if (channels_ == 2) {
                ToPlanar<Traits, 2>(block, frames, channels_, pointers_.data(), infinite_);
            } else if (channels_ == 1) {
                ToPlanar<Traits, 1>(block, frames, channels_, pointers_.data(), infinite_);
            } else {
                ToPlanar<Traits, 0>(block, frames, channels_, pointers_.data(), infinite_);
            }
        });
        return pointers_.data();
    }

    SampleCoding coding_;
    std::size_t channels_;
    LoudnessMeter loudness_;
    TruePeakMeter peak_;
    SampleHabits habits_;
    std::vector<float> planar_;
    std::vector<float*> pointers_;
    std::vector<bool> infinite_;
    bool loudnessOnly_;
};

bool Stopped(const QualityRun& run) {
    return run.Cancel != nullptr && run.Cancel->load(std::memory_order_relaxed);
}

// Reads frames raw frames from the file's read position, warmUp of them only to warm the meters up;
// false on a read error or a cancel.
bool ReadRaw(DataFile& file, std::size_t frameBytes, std::int64_t warmUp, std::int64_t frames, Meters& meters,
             const QualityRun& run) {
    const auto blockFrames = static_cast<std::int64_t>(std::max<std::size_t>(1, kBlockBytes / frameBytes));
    BlockReader blocks = BlockReader::Raw(file, frameBytes, frames, blockFrames, blockFrames);
    const std::uint8_t* block = nullptr;
    for (std::size_t got = 0; (got = blocks.Next(block)) > 0;) {
        const std::int64_t at = blocks.Done() - static_cast<std::int64_t>(got);
        const auto warm = static_cast<std::size_t>(
            std::clamp<std::int64_t>(warmUp - at, 0, static_cast<std::int64_t>(got)));
        if (warm > 0) {
            meters.WarmUp(block, warm);
        }
        if (warm < got) {
            meters.Take(block + warm * frameBytes, got - warm);
        }
        if (Stopped(run)) {
            return false;
        }
    }
    return !blocks.Short() && blocks.Done() == frames;
}

// Raw samples, in two halves on two threads where that pays and a thread is free. The second half starts
// on a 100 ms step's boundary, so that its steps follow the first half's.
bool MeasureRaw(DataFile& file, const SampleFormat& samples, std::int64_t frames, double rate,
                const std::function<Meters()>& makeMeters, Meters& meters, const QualityRun& run) {
    const std::size_t frameBytes = samples.FrameBytes();
    const std::size_t step = meters.Loudness().StepFrames();
    std::optional<BudgetPlace> place;
    const std::int64_t split =
        static_cast<std::uint64_t>(frames) * frameBytes >= kParallelBytes && HelperAllowed(run.Budget, place)
            ? frames / 2 / static_cast<std::int64_t>(step) * static_cast<std::int64_t>(step)
            : 0;
    DataFile twin;
    if (split > 0 && file.OpenTwin(twin)) {
        const auto warmUp =
            std::min<std::int64_t>(split, static_cast<std::int64_t>(std::ceil(kWarmUpSeconds * rate)));
        Meters later = makeMeters();
        bool laterRead = false;
        {
            // Joined however this thread leaves the block; a failure on the helper counts as a read error.
            const std::jthread helper([&] {
                try {
                    laterRead = twin.Seek(samples.DataOffset +
                                          static_cast<std::uint64_t>(split - warmUp) * frameBytes) &&
                                ReadRaw(twin, frameBytes, warmUp, frames - split + warmUp, later, run);
                } catch (const std::exception&) {
                    laterRead = false;
                }
            });
            if (!(file.Seek(samples.DataOffset) && ReadRaw(file, frameBytes, 0, split, meters, run))) {
                return false;
            }
        }
        if (!laterRead) {
            return false;
        }
        meters.Merge(later);
        return true;
    }
    return file.Seek(samples.DataOffset) && ReadRaw(file, frameBytes, 0, frames, meters, run);
}

bool MeasureDecoded(SampleDecoder& decoder, std::size_t frameBytes, std::int64_t frames, Meters& meters,
                    const QualityRun& run) {
    BlockReader blocks = BlockReader::Decoded(decoder, frameBytes, frames);
    const std::uint8_t* block = nullptr;
    for (std::size_t got = 0; (got = blocks.Next(block)) > 0;) {
        meters.Take(block, got);
        if (Stopped(run)) {
            return false;
        }
    }
    return decoder.Error().empty();
}

FileQuality Measure(DataFile& file, const WavFormat& header, const QualityOptions& options,
                    const QualityRun& run) {
    FileQuality quality;
    WavFormat format = header;
    SampleFormat samples = OpenSamples(file, format);
    if (samples.Source == SampleSource::Undecodable) {
        return quality;
    }
    const bool decoded = samples.Source == SampleSource::Decoded;
    const SampleCoding coding = decoded ? samples.Decoder->Coding() : samples.Coding;
    const std::size_t channels = decoded ? samples.Decoder->Channels() : samples.Channels;
    const double rate = format.StoredSampleRate();
    const int validBits = format.ClipBits();
    const std::vector<double> weights = LoudnessWeights(channels, format.ChannelMask);
    const auto makeMeters = [&] { return Meters(coding, channels, rate, weights, validBits, options); };
    Meters meters = makeMeters();

    bool measured = true;
    if (samples.Source == SampleSource::Raw && channels > 0) {
        const std::int64_t frames = static_cast<std::int64_t>(format.PresentBytes() / samples.FrameBytes());
        measured = MeasureRaw(file, samples, frames, rate, makeMeters, meters, run);
    } else if (decoded && channels > 0) {
        measured =
            MeasureDecoded(*samples.Decoder, channels * BytesPerSample(coding),
                           run.DecodedFrames >= 0 ? run.DecodedFrames : samples.DecodeFrames, meters, run);
    }

    quality.Measured = measured;
    const LoudnessFigures loudness = meters.Loudness().Figures();
    quality.IntegratedLufs = loudness.IntegratedLufs;
    quality.LoudnessRangeLu = loudness.LoudnessRangeLu;
    quality.MaxMomentaryLufs = loudness.MaxMomentaryLufs;
    quality.MaxShortTermLufs = loudness.MaxShortTermLufs;
    if (options.KeepCurve) {
        quality.Curve = meters.Loudness().Curve();
    }
    if (options.LoudnessOnly) {
        return quality;
    }
    quality.Oversampling = TruePeakOversampling(rate);
    quality.Channels.resize(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        quality.Channels[c].TruePeakDbtp = 20.0 * std::log10(meters.TruePeak(c));
    }
    meters.Habits().Fill(quality, rate);
    return quality;
}

} // namespace

FileQuality MeasureQuality(DataFile& file, const WavFormat& format, const QualityOptions& options,
                           const QualityRun& run) {
    try {
        return Measure(file, format, options, run);
    } catch (const std::exception&) {
        // Out of memory, or a decoder that failed to open: nothing measured.
        return {};
    }
}

} // namespace pelarion
