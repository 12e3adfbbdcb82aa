#!/usr/bin/python3
"""Sums up the quality figures of a corpus against libebur128 and sox (bench/compare_qc_figures.sh).

    compare_qc_figures.py AGREEMENT.tsv CLI.tsv SOXDIR

AGREEMENT.tsv is pelarion-qc-agreement's output, CLI.tsv pelarion-cli --qc --format tsv's, SOXDIR holds
`sox FILE -n stats` of each file as NAME.txt. Prints, per class of file (the coding, and the source), the
largest difference of each figure; then, for each true peak over its tolerance, the band-limited peak of
the file's samples (the samples interpolated 16 times through the FFT), so that one sees which meter reads
the signal's real peak; then sox's figures beside ours.
"""
import collections
import csv
import math
import os
import sys

import numpy as np
import soundfile

LU, DB = 0.05, 0.1


def rows_of(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f, delimiter="\t"))
    head = rows[0]
    return [dict(zip(head, r)) for r in rows[1:] if len(r) == len(head)], [r for r in rows[1:] if len(r) < len(head)]


def number(text):
    try:
        return float(text)
    except ValueError:
        return math.nan


def classes(name):
    """A file's classes: its coding (CODING_TOOL_SOURCE.wav) and its source."""
    coding, _, rest = name.partition("_")
    source = rest.partition("_")[2][:-4]
    return ["coding " + coding, "source " + source]


def table(title, figures, rows, key):
    """Per class, the largest |difference| of each figure."""
    worst = collections.defaultdict(lambda: collections.defaultdict(float))
    count = collections.Counter()
    for r in rows:
        for c in key(r):
            count[c] += 1
            for f in figures:
                d = abs(number(r[f]))
                if not math.isnan(d):
                    worst[c][f] = max(worst[c][f], d)
    print(f"\n{title}")
    print("%-26s %5s " % ("class", "files") + " ".join("%8s" % f for f in figures))
    for c in sorted(count):
        print("%-26s %5d " % (c, count[c]) + " ".join("%8.3f" % worst[c][f] for f in figures))
    print("%-26s %5d " % ("all", len(rows)) + " ".join(
        "%8.3f" % max([abs(number(r[f])) for r in rows if not math.isnan(number(r[f]))] or [0]) for f in figures))


def band_limited_peak(x, up=16, block=1 << 15, margin=1024):
    """The largest magnitude of x interpolated up times through the FFT, block by block (zeros outside)."""
    x = np.concatenate([np.zeros(margin), x, np.zeros(margin)])
    peak = float(np.abs(x).max())
    for start in range(margin, len(x) - margin, block):
        piece = x[start - margin:min(len(x), start + block + margin)]
        n = len(piece)
        spectrum = np.fft.rfft(piece)
        wide = np.zeros(n * up // 2 + 1, dtype=complex)
        wide[:len(spectrum)] = spectrum
        if n % 2 == 0:
            wide[n // 2] *= 0.5  # the Nyquist bin, split between its two images
        y = np.fft.irfft(wide, n * up) * up
        peak = max(peak, float(np.abs(y[margin * up:(n - margin) * up]).max()))
    return peak


def sox_number(word):
    """sox's numbers, with its k and M suffixes; NaN for a word that is none."""
    scale = {"k": 1e3, "M": 1e6}.get(word[-1:], 1.0)
    return number(word[:-1] if scale != 1.0 else word) * scale


def sox_rounding(word):
    """Half a unit of the last digit sox printed ("89.4k": 50)."""
    scale = {"k": 1e3, "M": 1e6}.get(word[-1:], 1.0)
    digits = word[:-1] if scale != 1.0 else word
    decimals = len(digits.partition(".")[2])
    return 0.5 * 10 ** -decimals * scale


def sox_stats(path, channels):
    """Per channel: sox's figures by name (the last `channels` values of each line), and Frames."""
    stats = [dict() for _ in range(channels)]
    with open(path) as f:
        for line in f:
            words = line.split()
            for i in range(len(words)):
                if not math.isnan(sox_number(words[i])) or words[i] == "-" or "/" in words[i]:
                    name, values = " ".join(words[:i]), words[i:]
                    break
            else:
                continue
            values = values[-channels:] if len(values) >= channels else values
            for c in range(channels):
                stats[c][name] = values[c] if len(values) == channels else values[0]
    return stats


def main():
    agreement, unmeasured = rows_of(sys.argv[1])
    cli, _ = rows_of(sys.argv[2])
    soxdir = sys.argv[3]

    verdicts = collections.Counter(r["verdict"] for r in agreement)
    print(f"{len(agreement) + len(unmeasured)} files: " + ", ".join(f"{n} {v}" for v, n in verdicts.items()) +
          f", {len(unmeasured)} unmeasured")
    for r in unmeasured:
        print("  unmeasured:", os.path.basename(r[0]), "|", r[1] if len(r) > 1 else "")
    apart = [r for r in agreement if r["verdict"] == "decoded apart"]
    table("Decoded apart (libsndfile's samples are not Pelarion's), max |difference|:", ["dI", "dPK"], apart,
          lambda r: [classes(os.path.basename(r["file"]))[0]])

    same = [r for r in agreement if r["verdict"] != "decoded apart"]
    figures = ["dI", "dLRA", "dM", "dS", "dTP", "dPK"]
    table("Against libebur128, where both decode alike: max |difference| (LU, dB)", figures, same,
          lambda r: classes(os.path.basename(r["file"])))
    table("... by oversampling factors (Pelarion/libebur128)", figures, same, lambda r: ["factors " + r["factors"]])

    over = [r for r in same if abs(number(r["dTP"])) > DB]
    if over:
        print(f"\nTrue peaks more than {DB} dB apart ({len(over)}), beside the band-limited peak "
              "(dBTP, the loudest channel):")
        print("%-48s %7s %8s %8s %10s %s" % ("file", "factors", "ours", "ebur128", "band-lim.", "nearer"))
        nearer = collections.Counter()
        for r in sorted(over, key=lambda r: -abs(number(r["dTP"]))):
            data, _ = soundfile.read(r["file"], dtype="float32", always_2d=True)
            ideal = 20 * math.log10(max(band_limited_peak(data[:, c].astype(np.float64))
                                        for c in range(data.shape[1])))
            ours, theirs = number(r["TP"]), number(r["TP_ebur128"])
            who = "pelarion" if abs(ours - ideal) < abs(theirs - ideal) else "libebur128"
            nearer[who] += 1
            print("%-48s %7s %8.3f %8.3f %10.3f %s" % (os.path.basename(r["file"])[:48], r["factors"], ours,
                                                       theirs, ideal, who))
        print("nearer the band-limited peak: " + ", ".join(f"{v} {k}" for k, v in nearer.items()))

    # sox: per channel, where sox reads the file and decodes the same frames. sox turns every sample into a
    # 32-bit integer first: floating-point samples beyond full scale are clipped there, and their bits are
    # those of that integer, so for floating point only the levels of files within full scale compare.
    compared, apart = [], collections.Counter()
    for r in cli:
        name = os.path.basename(r["path"])
        stats_file = os.path.join(soxdir, name + ".txt")
        if r.get("status") != "ok" or not os.path.exists(stats_file):
            continue
        s = sox_stats(stats_file, int(r["channel_count"]))[int(r["channel"]) - 1]
        if "Pk lev dB" not in s:
            continue
        if number(s.get("Frames", "nan")) != number(r["frames"]):
            apart[classes(name)[0]] += 1
            continue
        floating = name.startswith(("float", "rf64-float"))
        if floating and number(r["peak_dbfs"]) > 0:
            continue
        row = {"file": name}
        row["dPk"] = number(r["peak_dbfs"]) - number(s["Pk lev dB"])
        row["dRMS"] = number(r["rms_dbfs"]) - number(s["RMS lev dB"])
        crest = number(s.get("Crest factor", "nan"))
        row["dCrest"] = 10 ** (number(r["crest_db"]) / 20) - crest if crest > 0 else math.nan
        depth = s.get("Bit-depth", "")
        row["dBits"] = (number(r["effective_bits"]) - number(depth.partition("/")[2])
                        if "/" in depth and not floating else math.nan)
        # sox counts the samples at the peak's magnitude: the clipped samples where that is full scale.
        at_full_scale = abs(number(s["Pk lev dB"])) < 0.005
        count = s.get("Pk count", "nan")
        row["dPkCount"] = (max(0.0, abs(number(r["clipped_samples"]) - sox_number(count)) - sox_rounding(count))
                           if at_full_scale else math.nan)
        compared.append(row)
    figures = ["dPk", "dRMS", "dCrest", "dBits", "dPkCount"]
    table("Against sox stats, per channel, where sox decodes as many frames (sox prints two decimals and "
          "Pk count to three digits, its difference beyond that rounding; Pk count only where the peak is full "
          "scale): max |difference|",
          figures, compared, lambda r: [classes(r["file"])[0]])
    if apart:
        print("channels left out, sox decoding another number of frames: " +
              ", ".join(f"{k} {v}" for k, v in sorted(apart.items())))
    return 0


if __name__ == "__main__":
    sys.exit(main())
