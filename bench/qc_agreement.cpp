// The quality figures of files beside libebur128's, fed by libsndfile: integrated loudness, loudness range,
// the largest momentary and short-term loudness, and each channel's true peak and sample peak. One TSV
// row per file with both sets and their differences; exits 1 when a difference is over its tolerance.
//
//   pelarion-qc-agreement [--lu TOLERANCE] [--db TOLERANCE] FILE...
//
// Tolerances: 0.05 LU for the loudness figures, 0.1 dB for the true peak (and the sample peak). libebur128
// gets the same channel weights as the meter (from the extensible channel mask, else from the channel
// count), so that the rows compare the meters and not two conventions. A file libsndfile cannot read is
// listed as such and counts as no disagreement (as does one neither reads); so does a file the two decode
// apart (frame counts or sample peaks that differ), marked "decoded apart". A file Pelarion cannot measure
// counts as a disagreement where libsndfile reads it.
#include "figures/file_figures.h"
#include "format/wav_format.h"
#include "io/data_file.h"
#include "qc/loudness_meter.h"
#include "qc/true_peak.h"

#include <ebur128.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct Figures {
    double Integrated = -HUGE_VAL, Range = 0.0, Momentary = -HUGE_VAL, ShortTerm = -HUGE_VAL;
    // libebur128's own loudness range, from short-term values 1 s apart.
    double RangeEvery1s = 0.0;
    std::vector<double> TruePeaks, SamplePeaks; // dB
    int Factor = 0;
    std::int64_t Frames = 0;
};

double Db(double ratio) {
    return ratio > 0.0 ? 20.0 * std::log10(ratio) : -HUGE_VAL;
}

// The difference of two levels; two silences agree.
double Difference(double ours, double theirs) {
    if (std::isinf(ours) && std::isinf(theirs) && (ours < 0) == (theirs < 0)) {
        return 0.0;
    }
    return ours - theirs;
}

// libebur128's factor: 4x below 96 kHz, 2x below 192 kHz, none above.
int TheirFactor(int rate) {
    return rate < 96000 ? 4 : rate < 192000 ? 2 : 1;
}

bool Ours(const std::string& path, Figures& figures, std::vector<double>& weights, std::string& why) {
    pelarion::AnalysisOptions options;
    options.Quality = pelarion::QualityOptions{};
    const pelarion::FileFigures file = pelarion::FileAnalyzer(options).Analyze(path);
    if (file.Failed() || !file.Quality || !file.Quality->Measured) {
        why = file.Reason.empty() ? "no quality figures" : file.Reason;
        return false;
    }
    const pelarion::FileQuality& q = *file.Quality;
    figures.Integrated = q.IntegratedLufs;
    figures.Range = q.LoudnessRangeLu;
    figures.Momentary = q.MaxMomentaryLufs;
    figures.ShortTerm = q.MaxShortTermLufs;
    figures.Factor = q.Oversampling;
    figures.Frames = file.CountedFrames;
    for (const auto& channel : q.Channels) {
        figures.TruePeaks.push_back(channel.TruePeakDbtp);
        figures.SamplePeaks.push_back(channel.PeakDbfs);
    }
    // The meter's weights come from the header's channel mask.
    pelarion::DataFile data;
    std::error_code error;
    if (!data.Open(path, error)) {
        why = "cannot open";
        return false;
    }
    const pelarion::WavFormat format = pelarion::ReadWavFormat(data);
    weights = pelarion::LoudnessWeights(q.Channels.size(), format.ChannelMask);
    return true;
}

// The loudness range of short-term values (LUFS) as EBU Tech 3342 gives it: gated at -70 LUFS and 20 LU
// below the mean energy of what passes, then the 95th less the 10th percentile (the nearest value by rank).
double RangeOf(const std::vector<double>& shortTerm) {
    std::vector<double> kept;
    double energy = 0.0;
    for (const double v : shortTerm) {
        if (v > -70.0) {
            kept.push_back(v);
            energy += std::pow(10.0, (v + 0.691) / 10.0);
        }
    }
    if (kept.empty()) {
        return 0.0;
    }
    const double gate = -0.691 + 10.0 * std::log10(energy / static_cast<double>(kept.size())) - 20.0;
    std::erase_if(kept, [&](double v) { return v <= gate; });
    if (kept.empty()) {
        return 0.0;
    }
    std::sort(kept.begin(), kept.end());
    const double last = static_cast<double>(kept.size() - 1);
    const auto at = [&](double fraction) { return kept[static_cast<std::size_t>(last * fraction + 0.5)]; };
    return at(0.95) - at(0.10);
}

bool Theirs(const std::string& path, const std::vector<double>& weights, Figures& figures, std::string& why) {
    SF_INFO info{};
    std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info), sf_close);
    if (!file) {
        why = sf_strerror(nullptr);
        return false;
    }
    const auto channels = static_cast<unsigned>(info.channels);
    if (weights.size() != channels) {
        why = "libsndfile reads another channel count";
        return false;
    }
    std::unique_ptr<ebur128_state, void (*)(ebur128_state*)> state(
        ebur128_init(channels, static_cast<unsigned long>(info.samplerate),
                     EBUR128_MODE_I | EBUR128_MODE_LRA | EBUR128_MODE_M | EBUR128_MODE_S |
                         EBUR128_MODE_TRUE_PEAK | EBUR128_MODE_SAMPLE_PEAK),
        [](ebur128_state* s) { ebur128_destroy(&s); });
    for (unsigned c = 0; c < channels; ++c) {
        const double w = weights[c];
        const int channel = w == 0.0 ? EBUR128_UNUSED : w > 1.0 ? EBUR128_LEFT_SURROUND : EBUR128_LEFT;
        ebur128_set_channel(state.get(), c, channel);
    }
    // 100 ms at a time: the momentary and short-term maxima are read at the same steps as the meter's,
    // and only once their window is full (libebur128 reads a window that is not full yet as if silence
    // came before the file; the meter has no value there).
    const auto step = static_cast<sf_count_t>((info.samplerate + 5) / 10);
    std::vector<float> block(static_cast<std::size_t>(step) * channels);
    double value = 0.0;
    std::vector<double> shortTerm;
    for (sf_count_t got; (got = sf_readf_float(file.get(), block.data(), step)) > 0;) {
        ebur128_add_frames_float(state.get(), block.data(), static_cast<std::size_t>(got));
        figures.Frames += got;
        if (got < step) {
            continue; // the meter's last step is a whole one
        }
        if (figures.Frames >= 4 * step &&
            ebur128_loudness_momentary(state.get(), &value) == EBUR128_SUCCESS) {
            figures.Momentary = std::max(figures.Momentary, value);
        }
        if (figures.Frames >= 30 * step &&
            ebur128_loudness_shortterm(state.get(), &value) == EBUR128_SUCCESS) {
            figures.ShortTerm = std::max(figures.ShortTerm, value);
            shortTerm.push_back(value);
        }
    }
    ebur128_loudness_global(state.get(), &figures.Integrated);
    // Tech 3342 (since 2016) asks for short-term values at least 10 a second for the range; libebur128
    // takes one a second. The range compared is that of its short-term values every 100 ms, as the
    // meter's; its own is printed beside it.
    ebur128_loudness_range(state.get(), &figures.RangeEvery1s);
    figures.Range = RangeOf(shortTerm);
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0.0;
        ebur128_true_peak(state.get(), c, &peak);
        figures.TruePeaks.push_back(Db(peak));
        ebur128_sample_peak(state.get(), c, &peak);
        figures.SamplePeaks.push_back(Db(peak));
    }
    figures.Factor = TheirFactor(info.samplerate);
    return true;
}

// The channel with the largest difference: its difference.
double WorstOf(const std::vector<double>& ours, const std::vector<double>& theirs) {
    double worst = 0.0;
    for (std::size_t c = 0; c < ours.size() && c < theirs.size(); ++c) {
        const double d = Difference(ours[c], theirs[c]);
        worst = std::abs(d) > std::abs(worst) ? d : worst;
    }
    return worst;
}

double Largest(const std::vector<double>& values) {
    return values.empty() ? -HUGE_VAL : *std::max_element(values.begin(), values.end());
}

} // namespace

int main(int argc, char** argv) {
    double lu = 0.05, db = 0.1;
    int first = 1;
    for (; first + 1 < argc; first += 2) {
        if (std::strcmp(argv[first], "--lu") == 0) {
            lu = std::atof(argv[first + 1]);
        } else if (std::strcmp(argv[first], "--db") == 0) {
            db = std::atof(argv[first + 1]);
        } else {
            break;
        }
    }
    if (first >= argc) {
        std::fprintf(stderr, "usage: %s [--lu TOLERANCE] [--db TOLERANCE] FILE...\n", argv[0]);
        return 2;
    }
    std::printf(
        "file\tfactors\tI\tI_ebur128\tdI\tLRA\tLRA_ebur128\tdLRA\tM\tM_ebur128\tdM\tS\tS_ebur128\tdS\t"
        "TP\tTP_ebur128\tdTP\tPK\tPK_ebur128\tdPK\tverdict\tLRA_ebur128_1s\n");
    int over = 0, apart = 0, unread = 0;
    for (int i = first; i < argc; ++i) {
        const std::string path = argv[i];
        Figures ours, theirs;
        std::vector<double> weights;
        std::string why;
        if (!Ours(path, ours, weights, why)) {
            // A file libsndfile cannot read either is no disagreement.
            SF_INFO info{};
            SNDFILE* other = sf_open(path.c_str(), SFM_READ, &info);
            std::printf("%s\tpelarion: %s%s\n", path.c_str(), why.c_str(),
                        other ? "" : " (libsndfile cannot read it either)");
            over += other ? 1 : 0;
            unread += other ? 0 : 1;
            if (other) {
                sf_close(other);
            }
            continue;
        }
        if (!Theirs(path, weights, theirs, why)) {
            std::printf("%s\tlibsndfile: %s\n", path.c_str(), why.c_str());
            ++unread;
            continue;
        }
        const double dI = Difference(ours.Integrated, theirs.Integrated);
        const double dLra = ours.Range - theirs.Range;
        const double dM = Difference(ours.Momentary, theirs.Momentary);
        const double dS = Difference(ours.ShortTerm, theirs.ShortTerm);
        // Per channel, the worst; the levels printed are the loudest channel's.
        const double dTp = WorstOf(ours.TruePeaks, theirs.TruePeaks);
        const double dPk = WorstOf(ours.SamplePeaks, theirs.SamplePeaks);
        // The decoders disagree where the frame counts or the sample peaks do: the row then compares two
        // signals, not two meters, and is marked but not counted.
        const bool decodedApart = ours.Frames != theirs.Frames || std::abs(dPk) > db;
        const bool bad = std::abs(dI) > lu || std::abs(dLra) > lu || std::abs(dM) > lu || std::abs(dS) > lu ||
                         std::abs(dTp) > db;
        const char* verdict = decodedApart ? "decoded apart" : bad ? "over" : "ok";
        over += bad && !decodedApart ? 1 : 0;
        apart += decodedApart ? 1 : 0;
        std::printf("%s\t%d/%d", path.c_str(), ours.Factor, theirs.Factor);
        const double columns[] = {ours.Integrated,
                                  theirs.Integrated,
                                  dI,
                                  ours.Range,
                                  theirs.Range,
                                  dLra,
                                  ours.Momentary,
                                  theirs.Momentary,
                                  dM,
                                  ours.ShortTerm,
                                  theirs.ShortTerm,
                                  dS,
                                  Largest(ours.TruePeaks),
                                  Largest(theirs.TruePeaks),
                                  dTp,
                                  Largest(ours.SamplePeaks),
                                  Largest(theirs.SamplePeaks),
                                  dPk};
        for (const double v : columns) {
            std::printf("\t%.3f", v);
        }
        std::printf("\t%s\t%.3f\n", verdict, theirs.RangeEvery1s);
    }
    std::fprintf(stderr, "%d files: %d over the tolerances, %d decoded apart, %d not read by libsndfile\n",
                 argc - first, over, apart, unread);
    return over > 0 ? 1 : 0;
}
