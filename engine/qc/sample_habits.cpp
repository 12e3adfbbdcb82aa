#include "qc/sample_habits.h"

#include "qc/clip_rule.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace pelarion {

namespace {

// Frames summed in 64-bit integers before they go into the exact totals: 4096 products of two 24-bit
// samples (2^46 each) stay below 2^63.
constexpr std::size_t kChunkFrames = 4096;

// A float sample times 2^31 is an integer exactly where the sample is k / 2^31; its lowest set bit then
// says the smallest N with the sample k' / 2^(N-1).
constexpr double kFloatScale = 0x1p31;
// Beyond this the scaled sample has no fraction and only high bits; it is left out of the bits used.
constexpr double kFloatScaledLimit = 0x1p62;

double Seconds(std::int64_t frames, double sampleRate) {
    return sampleRate > 0.0 ? static_cast<double>(frames) / sampleRate : 0.0;
}

} // namespace

SampleHabits::SampleHabits(SampleCoding coding, std::size_t channels, int validBits, double silenceDbfs,
                           std::size_t keepRuns)
    : coding_(coding), channels_(channels), validBits_(validBits), silenceDbfs_(silenceDbfs),
      keepRuns_(keepRuns), keptRuns_(std::max<std::size_t>(keepRuns, 1)), clips_(channels),
      silence_(channels), bitsUsed_(channels, 0), fraction_(channels, false) {}

void SampleHabits::Add(const std::uint8_t* block, std::size_t frames) {
    if (frames == 0 || channels_ == 0) {
        return;
    }
    WithCoding(coding_, [&]<typename Traits>() { AddBlock<Traits>(block, frames); });
    frames_ += static_cast<std::int64_t>(frames);
}

namespace {

// What one pass over a block finds in a channel.
struct ChannelScan {
    std::int64_t Clipped = 0;
    // Integers: the bits set in any sample. Floats: the same of every sample times 2^31 below 1.0 in
    // magnitude, whether one of those is not an integer, and how many are not below 1.0 (or not finite).
    std::uint64_t Bits = 0;
    bool Fraction = false;
    std::int64_t Outside = 0;
    bool Differs = false;
};

// The float32 sample at p, as stored.
inline float ReadFloat(const std::uint8_t* p) {
    std::uint32_t bits = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&bits, p, sizeof bits);
    } else {
        bits = std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 |
               std::uint32_t{p[3]} << 24;
    }
    return std::bit_cast<float>(bits);
}

// An integer sample as Read gives it; 16-bit and 32-bit ones as one load the compiler can vectorise.
template <typename Traits> inline typename Traits::Value Load(const std::uint8_t* p) {
    using Stored = typename Traits::Stored;
    if constexpr (std::endian::native == std::endian::little &&
                  (Traits::kBytes == 2 || Traits::kBytes == 4)) {
        Stored value;
        std::memcpy(&value, p, sizeof value);
        return static_cast<typename Traits::Value>(value);
    } else {
        return Traits::Read(p);
    }
}

// One pass over C interleaved channels (stride bytes a frame; kStride, where not 0, the same known at
// compile time): clipped samples, bits, whether each channel leaves its first value, and for two channels
// the correlation's sums. Written without branches in the loops so that the compiler vectorises them.
template <typename Traits, std::size_t C, std::size_t kStride>
void ScanChannels(const std::uint8_t* first, std::size_t runtimeStride, std::size_t frames,
                  const ClipRule& rule, const long double* reference, ChannelScan* out,
                  SampleHabitsSums* sums) {
    constexpr std::size_t kBytes = Traits::kBytes;
    const std::size_t stride = kStride != 0 ? kStride : runtimeStride;
    for (std::size_t from = 0; from < frames; from += kChunkFrames) {
        const std::size_t to = std::min(frames, from + kChunkFrames);
        if constexpr (Traits::kCoding == SampleCoding::Float32) {
            // Floats as stored: |x| * 2^31 is an integer below 2^31 exactly where x is k / 2^31 below 1.0;
            // below 2^23, adding and taking away 2^23 rounds it to an integer, so it changes where it is not.
            int outside[C] = {};
            int clipped[C] = {};
            std::uint32_t bits[C] = {};
            unsigned fraction[C] = {};
            unsigned differs[C] = {};
            float ref[C];
            for (std::size_t c = 0; c < C; ++c) {
                ref[c] = static_cast<float>(reference[c]);
            }
            // The correlation's sums in four lanes of frames, added in a fixed order: the same result
            // whatever the compiler makes of the loop.
            double lanes[5][4] = {};
            int pairs[4] = {};
            const auto frame = [&](std::size_t i, std::size_t lane) __attribute__((always_inline)) {
                float kept[C];
                bool finite = true;
#pragma GCC unroll 2
                for (std::size_t c = 0; c < C; ++c) {
                    const float x = ReadFloat(first + i * stride + c * kBytes);
                    const float a = std::fabs(x);
                    const bool inside = a < 1.0F;
                    const float scaled = (inside ? a : 0.0F) * 0x1p31F;
                    clipped[c] += a >= 1.0F ? 1 : 0;
                    outside[c] += inside ? 0 : 1;
                    bits[c] |= static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled));
                    fraction[c] |= scaled < 0x1p23F && (scaled + 0x1p23F) - 0x1p23F != scaled ? 1U : 0U;
                    differs[c] |= x != ref[c] ? 1U : 0U;
                    finite &= a <= std::numeric_limits<float>::max();
                    kept[c] = x;
                }
                if constexpr (C == 2) {
                    const double l = finite ? kept[0] : 0.0;
                    const double r = finite ? kept[1] : 0.0;
                    lanes[0][lane] += l;
                    lanes[1][lane] += r;
                    lanes[2][lane] += l * l;
                    lanes[3][lane] += r * r;
                    lanes[4][lane] += l * r;
                    pairs[lane] += finite ? 1 : 0;
                }
            };
            std::size_t i = from;
            for (; i + 4 <= to; i += 4) {
#pragma GCC unroll 4
                for (std::size_t lane = 0; lane < 4; ++lane) {
                    frame(i + lane, lane);
                }
            }
            for (; i < to; ++i) {
                frame(i, 0);
            }
            for (std::size_t c = 0; c < C; ++c) {
                out[c].Clipped += clipped[c];
                out[c].Outside += outside[c];
                out[c].Bits |= bits[c];
                out[c].Fraction = out[c].Fraction || fraction[c] != 0;
                out[c].Differs = out[c].Differs || differs[c] != 0;
            }
            if constexpr (C == 2) {
                long double* totals[5] = {&sums->Lf, &sums->Rf, &sums->LLf, &sums->RRf, &sums->LRf};
                for (std::size_t k = 0; k < 5; ++k) {
                    *totals[k] += (lanes[k][0] + lanes[k][1]) + (lanes[k][2] + lanes[k][3]);
                }
                sums->Pairs += pairs[0] + pairs[1] + pairs[2] + pairs[3];
            }
        } else if constexpr (Traits::kFloat) {
            for (std::size_t i = from; i < to; ++i) {
                double kept[C];
                bool finite = true;
#pragma GCC unroll 2
                for (std::size_t c = 0; c < C; ++c) {
                    const double x = Traits::Read(first + i * stride + c * kBytes);
                    out[c].Clipped += rule.Clipped(x) ? 1 : 0;
                    out[c].Outside += std::fabs(x) < 1.0 ? 0 : 1;
                    const double scaled = std::fabs(x) < 1.0 ? std::fabs(x) * kFloatScale : 0.0;
                    out[c].Fraction = out[c].Fraction || std::trunc(scaled) != scaled;
                    out[c].Bits |= static_cast<std::uint64_t>(static_cast<std::int64_t>(scaled));
                    out[c].Differs = out[c].Differs || x != static_cast<double>(reference[c]);
                    finite = finite && std::isfinite(x);
                    kept[c] = x;
                }
                if constexpr (C == 2) {
                    if (finite) {
                        sums->Lf += kept[0];
                        sums->Rf += kept[1];
                        sums->LLf += static_cast<long double>(kept[0]) * kept[0];
                        sums->RRf += static_cast<long double>(kept[1]) * kept[1];
                        sums->LRf += static_cast<long double>(kept[0]) * kept[1];
                        ++sums->Pairs;
                    }
                }
            }
        } else {
            using Value = typename Traits::Value;
            using Bits = std::make_unsigned_t<Value>;
            // In the values' own width, so that the loop's lanes are all alike; whether a channel leaves its
            // first value is the OR of the differences.
            Value clipped[C] = {};
            Bits bits[C] = {};
            Bits differs[C] = {};
            Value ref[C];
            for (std::size_t c = 0; c < C; ++c) {
                ref[c] = static_cast<Value>(reference[c]);
            }
            const auto low = static_cast<Value>(rule.Low);
            const auto high = static_cast<Value>(rule.High);
            // 64-bit sums where a chunk of products fits (samples of up to 24 bits), exact 128-bit ones for
            // 32 bits, long double beyond.
            using Sum =
                std::conditional_t<(Traits::kBytes <= 3), std::int64_t,
                                   std::conditional_t<Traits::kNarrow, SampleHabitsSums::Int, long double>>;
            Sum l1 = 0, r1 = 0, ll = 0, rr = 0, lr = 0;
            for (std::size_t i = from; i < to; ++i) {
                Value v[C];
#pragma GCC unroll 2
                for (std::size_t c = 0; c < C; ++c) {
                    v[c] = Load<Traits>(first + i * stride + c * kBytes);
                    clipped[c] += v[c] <= low ? 1 : 0;
                    clipped[c] += v[c] >= high ? 1 : 0;
                    bits[c] |= static_cast<Bits>(v[c]);
                    differs[c] |= static_cast<Bits>(v[c] ^ ref[c]);
                }
                if constexpr (C == 2) {
                    const Sum l = v[0];
                    const Sum r = v[1];
                    l1 += l;
                    r1 += r;
                    ll += l * l;
                    rr += r * r;
                    lr += l * r;
                }
            }
            for (std::size_t c = 0; c < C; ++c) {
                out[c].Clipped += clipped[c];
                out[c].Bits |= static_cast<std::uint64_t>(bits[c]);
                out[c].Differs = out[c].Differs || differs[c] != 0;
            }
            if constexpr (C == 2) {
                if constexpr (Traits::kNarrow) {
                    sums->L += l1;
                    sums->R += r1;
                    sums->LL += ll;
                    sums->RR += rr;
                    sums->LR += lr;
                } else {
                    // Wider integers: in long double (their products pass 128 bits).
                    sums->Lf += static_cast<long double>(l1);
                    sums->Rf += static_cast<long double>(r1);
                    sums->LLf += static_cast<long double>(ll);
                    sums->RRf += static_cast<long double>(rr);
                    sums->LRf += static_cast<long double>(lr);
                }
                sums->Pairs += static_cast<std::int64_t>(to - from);
            }
        }
    }
}

} // namespace

template <typename Traits> void SampleHabits::AddBlock(const std::uint8_t* block, std::size_t frames) {
    constexpr std::size_t kBytes = Traits::kBytes;
    const std::size_t stride = channels_ * kBytes;
    const ClipRule rule = ClipRuleOf(coding_, validBits_);
    const double silenceLevel = Traits::kFullScale * std::pow(10.0, silenceDbfs_ / 20.0);
    const auto blockFrames = static_cast<std::int64_t>(frames);

    // The first value of each channel, which a constant channel never leaves.
    if (frames_ == 0 && channels_ == 2) {
        for (std::size_t c = 0; c < 2; ++c) {
            sums_.First[c] = static_cast<long double>(Traits::Read(block + c * kBytes));
        }
    }
    std::vector<ChannelScan> scans(channels_);
    if (channels_ == 1) {
        ScanChannels<Traits, 1, kBytes>(block, stride, frames, rule, sums_.First, scans.data(), &sums_);
    } else if (channels_ == 2) {
        ScanChannels<Traits, 2, 2 * kBytes>(block, stride, frames, rule, sums_.First, scans.data(), &sums_);
    } else {
        for (std::size_t c = 0; c < channels_; ++c) {
            ScanChannels<Traits, 1, 0>(block + c * kBytes, stride, frames, rule, sums_.First, &scans[c],
                                       nullptr);
        }
    }

    for (std::size_t c = 0; c < channels_; ++c) {
        const std::uint8_t* first = block + c * kBytes;
        const auto at = [&](std::size_t i) { return Traits::Read(first + i * stride); };
        ChannelScan& scan = scans[c];

        if constexpr (Traits::kFloat) {
            // Samples of 1.0 or more (or not finite), left out above: their bits the slow way.
            if (scan.Outside > 0) {
                for (std::size_t i = 0; i < frames; ++i) {
                    const double scaled = at(i) * kFloatScale;
                    if (std::isfinite(scaled) && std::fabs(scaled) >= kFloatScale) {
                        const bool usable = std::fabs(scaled) < kFloatScaledLimit;
                        const double whole = usable ? std::trunc(scaled) : 0.0;
                        scan.Fraction = scan.Fraction || (usable && whole != scaled);
                        scan.Bits |= static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
                    }
                }
            }
        }
        bitsUsed_[c] |= scan.Bits;
        if (scan.Fraction) {
            fraction_[c] = true;
        }
        if (channels_ == 2 && scan.Differs) {
            sums_.Constant[c] = false;
        }

        // Runs, walked only where the block has clipped samples.
        ClipPart part;
        if (scan.Clipped > 0) {
            part.Samples = scan.Clipped;
            std::int64_t run = 0;
            std::int64_t start = 0;
            bool atHead = true;
            for (std::size_t i = 0; i < frames; ++i) {
                if (rule.Clipped(at(i))) {
                    if (run == 0) {
                        start = static_cast<std::int64_t>(i);
                    }
                    ++run;
                    continue;
                }
                if (atHead) {
                    part.Head = run;
                    atHead = false;
                } else if (run >= kClipRunSamples) {
                    ++part.InnerRuns;
                    if (part.Kept.size() < keptRuns_) {
                        part.Kept.push_back({start, run});
                    }
                }
                run = 0;
            }
            part.Tail = run;
            if (atHead) {
                part.Head = run;
            }
        }
        JoinClips(clips_[c], frames_, part, blockFrames, keptRuns_);

        // Silence: from either end up to the first sample at or above the threshold.
        const auto silent = [&](std::size_t i) {
            return std::fabs(static_cast<double>(at(i))) < silenceLevel;
        };
        SilencePart quiet;
        while (quiet.Lead < blockFrames && silent(static_cast<std::size_t>(quiet.Lead))) {
            ++quiet.Lead;
        }
        if (quiet.Lead == blockFrames) {
            quiet.Trail = blockFrames;
        } else {
            while (silent(frames - 1 - static_cast<std::size_t>(quiet.Trail))) {
                ++quiet.Trail;
            }
        }
        JoinSilence(silence_[c], frames_, quiet, blockFrames);
    }
}

void SampleHabits::JoinClips(ClipPart& earlier, std::int64_t earlierFrames, const ClipPart& later,
                             std::int64_t laterFrames, std::size_t keepRuns) {
    if (laterFrames == 0) {
        return;
    }
    if (earlierFrames == 0) {
        earlier = later;
        return;
    }
    const bool earlierAll = earlier.Head == earlierFrames;
    const bool laterAll = later.Head == laterFrames;
    const std::int64_t seam = earlier.Tail + later.Head;
    ClipPart joined;
    joined.Samples = earlier.Samples + later.Samples;
    joined.Kept = earlier.Kept;
    joined.InnerRuns = earlier.InnerRuns;
    const auto keep = [&](ClippedRun run) {
        if (joined.Kept.size() < keepRuns) {
            joined.Kept.push_back(run);
        }
    };
    if (earlierAll && laterAll) {
        joined.Head = joined.Tail = earlierFrames + laterFrames;
    } else if (earlierAll) {
        joined.Head = seam;
        joined.Tail = later.Tail;
    } else if (laterAll) {
        joined.Head = earlier.Head;
        joined.Tail = seam;
    } else {
        joined.Head = earlier.Head;
        joined.Tail = later.Tail;
        if (seam >= kClipRunSamples) {
            ++joined.InnerRuns;
            keep({earlierFrames - earlier.Tail, seam});
        }
    }
    joined.InnerRuns += later.InnerRuns;
    for (const ClippedRun& run : later.Kept) {
        keep({run.Start + earlierFrames, run.Frames});
    }
    earlier = std::move(joined);
}

void SampleHabits::JoinSilence(SilencePart& earlier, std::int64_t earlierFrames, const SilencePart& later,
                               std::int64_t laterFrames) {
    if (laterFrames == 0) {
        return;
    }
    if (earlierFrames == 0) {
        earlier = later;
        return;
    }
    const bool earlierAll = earlier.Lead == earlierFrames;
    const bool laterAll = later.Lead == laterFrames;
    if (earlierAll) {
        earlier.Lead += later.Lead;
    }
    earlier.Trail = laterAll ? earlier.Trail + laterFrames : later.Trail;
}

void SampleHabits::Merge(const SampleHabits& later) {
    if (later.frames_ == 0) {
        return;
    }
    for (std::size_t c = 0; c < channels_ && c < later.channels_; ++c) {
        JoinClips(clips_[c], frames_, later.clips_[c], later.frames_, keptRuns_);
        JoinSilence(silence_[c], frames_, later.silence_[c], later.frames_);
        bitsUsed_[c] |= later.bitsUsed_[c];
        if (later.fraction_[c]) {
            fraction_[c] = true;
        }
    }
    if (channels_ == 2) {
        CorrelationSums& sums = sums_;
        const CorrelationSums& more = later.sums_;
        for (std::size_t c = 0; c < 2; ++c) {
            if (frames_ == 0) {
                sums.First[c] = more.First[c];
                sums.Constant[c] = more.Constant[c];
            } else if (!more.Constant[c] || more.First[c] != sums.First[c]) {
                sums.Constant[c] = false;
            }
        }
        sums.L += more.L;
        sums.R += more.R;
        sums.LL += more.LL;
        sums.RR += more.RR;
        sums.LR += more.LR;
        sums.Lf += more.Lf;
        sums.Rf += more.Rf;
        sums.LLf += more.LLf;
        sums.RRf += more.RRf;
        sums.LRf += more.LRf;
        sums.Pairs += more.Pairs;
    }
    frames_ += later.frames_;
}

void SampleHabits::Fill(FileQuality& quality, double sampleRate) const {
    const SampleCodingFacts& facts = FactsOf(coding_);
    if (quality.Channels.size() < channels_) {
        quality.Channels.resize(channels_);
    }
    if (keepRuns_ > 0) {
        quality.Runs.assign(channels_, {});
    }
    // 8-bit bytes are counted as (b - 128) * 256, sixteen bits of which the top eight are the byte's.
    const int countedBits = coding_ == SampleCoding::Unsigned8 ? 16 : static_cast<int>(facts.Bytes * 8);
    const int storedBits = static_cast<int>(facts.Bytes * 8);
    for (std::size_t c = 0; c < channels_; ++c) {
        ChannelQuality& ch = quality.Channels[c];
        const ClipPart& clip = clips_[c];
        ch.ClippedSamples = clip.Samples;
        // The runs at either end join the inner ones; where every sample is clipped they are one run.
        std::vector<ClippedRun> runs;
        const bool all = frames_ > 0 && clip.Head == frames_;
        const bool headRun = clip.Head >= kClipRunSamples;
        const bool tailRun = !all && clip.Tail >= kClipRunSamples;
        ch.ClippedRuns = clip.InnerRuns + (headRun ? 1 : 0) + (tailRun ? 1 : 0);
        if (headRun) {
            runs.push_back({0, clip.Head});
        }
        runs.insert(runs.end(), clip.Kept.begin(), clip.Kept.end());
        if (tailRun && clip.InnerRuns == static_cast<std::int64_t>(clip.Kept.size())) {
            runs.push_back({frames_ - clip.Tail, clip.Tail});
        }
        ch.FirstClippedRunSeconds =
            runs.empty() ? std::numeric_limits<double>::quiet_NaN() : Seconds(runs.front().Start, sampleRate);
        if (keepRuns_ > 0) {
            runs.resize(std::min(runs.size(), keepRuns_));
            quality.Runs[c] = std::move(runs);
        }

        ch.StoredBits = storedBits;
        const std::uint64_t bits = bitsUsed_[c];
        if (facts.Float) {
            // Every finite sample k / 2^(N-1): N is 32 less the zero bits below the lowest one in use.
            ch.IntegerBits = fraction_[c] ? 0 : (bits == 0 ? 1 : 32 - std::min(31, std::countr_zero(bits)));
            ch.EffectiveBits = ch.IntegerBits > 0 ? ch.IntegerBits : storedBits;
        } else {
            ch.IntegerBits = 0;
            ch.EffectiveBits = bits == 0 ? 0 : countedBits - std::countr_zero(bits);
        }

        ch.LeadingSilenceSeconds = Seconds(silence_[c].Lead, sampleRate);
        ch.TrailingSilenceSeconds = Seconds(silence_[c].Trail, sampleRate);
    }

    quality.Correlation = std::numeric_limits<double>::quiet_NaN();
    if (channels_ != 2 || sums_.Pairs == 0 || sums_.Constant[0] || sums_.Constant[1]) {
        return;
    }
    const CorrelationSums& s = sums_;
    const auto n = static_cast<long double>(s.Pairs);
    long double covariance = 0;
    long double varianceL = 0;
    long double varianceR = 0;
    if (facts.Float || !facts.Narrow()) {
        covariance = n * s.LRf - s.Lf * s.Rf;
        varianceL = n * s.LLf - s.Lf * s.Lf;
        varianceR = n * s.RRf - s.Rf * s.Rf;
    } else {
        // From the exact sums: the centred sums divided by n, each in long double.
        const auto centred = [&](CorrelationSums::Int xy, CorrelationSums::Int x, CorrelationSums::Int y) {
            return static_cast<long double>(xy) * n -
                   static_cast<long double>(x) * static_cast<long double>(y);
        };
        covariance = centred(s.LR, s.L, s.R);
        varianceL = centred(s.LL, s.L, s.L);
        varianceR = centred(s.RR, s.R, s.R);
    }
    if (varianceL <= 0 || varianceR <= 0) {
        return;
    }
    const long double r = covariance / std::sqrt(varianceL * varianceR);
    quality.Correlation = static_cast<double>(std::clamp(r, -1.0L, 1.0L));
}

} // namespace pelarion
