#include "qc/sample_habits.h"

#include "qc/clip_rule.h"

#include <algorithm>
#include <bit>
#include <cmath>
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
      keepRuns_(keepRuns), clips_(channels), silence_(channels), bitsUsed_(channels, 0),
      fraction_(channels, false) {}

void SampleHabits::Add(const std::uint8_t* block, std::size_t frames) {
    if (frames == 0 || channels_ == 0) {
        return;
    }
    WithCoding(coding_, [&]<typename Traits>() { AddBlock<Traits>(block, frames); });
    frames_ += static_cast<std::int64_t>(frames);
}

template <typename Traits> void SampleHabits::AddBlock(const std::uint8_t* block, std::size_t frames) {
    using Value = typename Traits::Value;
    constexpr std::size_t kBytes = Traits::kBytes;
    const std::size_t stride = channels_ * kBytes;
    const ClipRule rule = ClipRuleOf(coding_, validBits_);
    const double silenceLevel = Traits::kFullScale * std::pow(10.0, silenceDbfs_ / 20.0);
    const auto blockFrames = static_cast<std::int64_t>(frames);

    for (std::size_t c = 0; c < channels_; ++c) {
        const std::uint8_t* first = block + c * kBytes;
        const auto at = [&](std::size_t i) { return Traits::Read(first + i * stride); };

        // Clipped samples and bits in use, in one loop without branches.
        std::int64_t clipped = 0;
        std::uint64_t bits = 0;
        bool fraction = false;
        for (std::size_t i = 0; i < frames; ++i) {
            const Value v = at(i);
            clipped += rule.Clipped(v) ? 1 : 0;
            if constexpr (Traits::kFloat) {
                const double scaled = v * kFloatScale;
                const bool usable = std::isfinite(scaled) && std::fabs(scaled) < kFloatScaledLimit;
                const double whole = usable ? std::trunc(scaled) : 0.0;
                fraction = fraction || (usable && whole != scaled);
                bits |= static_cast<std::uint64_t>(static_cast<std::int64_t>(whole));
            } else {
                bits |= static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
            }
        }
        bitsUsed_[c] |= bits;
        if (fraction) {
            fraction_[c] = true;
        }

        // Runs, walked only where the block has clipped samples.
        ClipPart part;
        if (clipped > 0) {
            part.Samples = clipped;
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
                    if (part.Kept.size() < keepRuns_) {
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
        JoinClips(clips_[c], frames_, part, blockFrames, keepRuns_);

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

        // Whether the channel holds one value only (for the correlation).
        if (channels_ == 2) {
            CorrelationSums& sums = sums_;
            if (frames_ == 0) {
                sums.First[c] = static_cast<long double>(at(0));
            }
            const Value reference = static_cast<Value>(sums.First[c]);
            bool differs = false;
            for (std::size_t i = 0; i < frames; ++i) {
                differs = differs || at(i) != reference;
            }
            if (differs) {
                sums.Constant[c] = false;
            }
        }
    }

    if (channels_ != 2) {
        return;
    }
    // The correlation's sums over the pairs of samples.
    const auto left = [&](std::size_t i) { return Traits::Read(block + i * stride); };
    const auto right = [&](std::size_t i) { return Traits::Read(block + i * stride + kBytes); };
    CorrelationSums& sums = sums_;
    if constexpr (Traits::kFloat || !Traits::kNarrow) {
        for (std::size_t i = 0; i < frames; ++i) {
            const auto l = static_cast<double>(left(i));
            const auto r = static_cast<double>(right(i));
            if (!std::isfinite(l) || !std::isfinite(r)) {
                continue;
            }
            sums.Lf += l;
            sums.Rf += r;
            sums.LLf += static_cast<long double>(l) * l;
            sums.RRf += static_cast<long double>(r) * r;
            sums.LRf += static_cast<long double>(l) * r;
            ++sums.Pairs;
        }
    } else if constexpr (Traits::kBytes <= 3) {
        for (std::size_t from = 0; from < frames; from += kChunkFrames) {
            const std::size_t to = std::min(frames, from + kChunkFrames);
            std::int64_t l1 = 0, r1 = 0, ll = 0, rr = 0, lr = 0;
            for (std::size_t i = from; i < to; ++i) {
                const std::int64_t l = left(i);
                const std::int64_t r = right(i);
                l1 += l;
                r1 += r;
                ll += l * l;
                rr += r * r;
                lr += l * r;
            }
            sums.L += l1;
            sums.R += r1;
            sums.LL += ll;
            sums.RR += rr;
            sums.LR += lr;
        }
        sums.Pairs += blockFrames;
    } else {
        for (std::size_t i = 0; i < frames; ++i) {
            const CorrelationSums::Int l = left(i);
            const CorrelationSums::Int r = right(i);
            sums.L += l;
            sums.R += r;
            sums.LL += l * l;
            sums.RR += r * r;
            sums.LR += l * r;
        }
        sums.Pairs += blockFrames;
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
        JoinClips(clips_[c], frames_, later.clips_[c], later.frames_, keepRuns_);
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
