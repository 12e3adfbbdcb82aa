#pragma once

#include "qc/quality_figures.h"
#include "scan/sample_coding.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pelarion {

// The sums of the correlation of two channels (SampleHabits): exact integers for codings of up to 32 bits,
// long double for wider integers and floats; a channel that never leaves its first value is constant.
struct SampleHabitsSums {
    __extension__ using Int = __int128;
    Int L = 0, R = 0, LL = 0, RR = 0, LR = 0;
    long double Lf = 0, Rf = 0, LLf = 0, RRf = 0, LRf = 0;
    std::int64_t Pairs = 0;
    bool Constant[2] = {true, true};
    long double First[2] = {0, 0};
};

// The figures of a channel that come from the samples as stored, exactly: clipping and its runs, the bits
// in use, whether floats are integers, leading and trailing silence; and for two channels the sums of
// the correlation. Fed raw blocks (the kernels' little-endian coding) in frame order; two of them over
// consecutive parts of a file merge into the figures of the whole.
class SampleHabits {
public:
    // validBits: the bits the header says the samples hold (the clipping extreme of a left-justified
    // coding); silenceDbfs: the silence threshold.
    SampleHabits(SampleCoding coding, std::size_t channels, int validBits, double silenceDbfs,
                 std::size_t keepRuns);

    void Add(const std::uint8_t* block, std::size_t frames);
    // Appends what an accumulator over the frames right after these found.
    void Merge(const SampleHabits& later);

    // Fills the clipping, bit, silence fields of channels (one per channel, times over sampleRate) and
    // the correlation and runs of quality.
    void Fill(FileQuality& quality, double sampleRate) const;

    // Runs of clipped samples in one channel of the frames seen: those that touch neither end are
    // counted whole; the clipped samples at the start and at the end wait for the frames on either side.
    struct ClipPart {
        std::int64_t Samples = 0;
        std::int64_t Head = 0;
        std::int64_t Tail = 0; // all the frames where every sample is clipped, as Head
        std::int64_t InnerRuns = 0;
        std::vector<ClippedRun> Kept; // the first inner runs, up to keepRuns
    };
    // Silent frames at the start and at the end of one channel (both all the frames where all are silent).
    struct SilencePart {
        std::int64_t Lead = 0;
        std::int64_t Trail = 0;
    };
    using CorrelationSums = SampleHabitsSums;

    template <typename Traits> void AddBlock(const std::uint8_t* block, std::size_t frames);
    static void JoinClips(ClipPart& earlier, std::int64_t earlierFrames, const ClipPart& later,
                          std::int64_t laterFrames, std::size_t keepRuns);
    static void JoinSilence(SilencePart& earlier, std::int64_t earlierFrames, const SilencePart& later,
                            std::int64_t laterFrames);

    SampleCoding coding_;
    std::size_t channels_;
    int validBits_;
    double silenceDbfs_;
    // The runs asked for (FileQuality::Runs), and those kept on the way: at least the first, whose time
    // every caller gets.
    std::size_t keepRuns_;
    std::size_t keptRuns_;
    std::int64_t frames_ = 0;
    std::vector<ClipPart> clips_;
    std::vector<SilencePart> silence_;
    // Integers: the bits set in any sample; floats: the same of every finite sample times 2^31 (where it
    // is an integer), and whether one is not.
    std::vector<std::uint64_t> bitsUsed_;
    std::vector<bool> fraction_;
    CorrelationSums sums_;
};

} // namespace pelarion
