#!/usr/bin/python3
"""Checks pelarion-cli's levels against an outside decoder.

    bench/compare_levels.py [options] FILE_OR_FOLDER...

For each WAV file (folders are searched for *.wav), decodes the samples with an outside decoder to
16-bit integers (8/16-bit PCM and the integer-coded compressed formats), 32-bit integers (24/32-bit PCM)
or doubles (float and MP3); works out per channel the lowest and highest sample (both starting at 0),
the average and the RMS level in per cent of full scale (32768, 2^31 or 1.0) and the first frame at
which each extreme is reached; and compares them with the table of pelarion-cli, run on many files at a
time. A file passes when every level agrees within 0.015 points (0.005 for the report's rounding to two
decimals plus 0.01). A time that disagrees by more than the report's rounding is shown as a warning and
does not fail the file. A file that the deciding decoder cannot read is counted as unchecked; one whose
report says "The samples cannot be decoded" (a coding libsndfile does not read) as not decoded.

Decoders: ffmpeg (to raw s16le, s32le or f64le), sox (raw 16- or 32-bit integers, no dither) and
libsndfile (its own sf_readf_short, _int or _double through python3-soundfile). With --reference auto
(the default) ffmpeg decides, except for IMA and MS ADPCM (sox) and G.721 (libsndfile); where the
decoders are known to part (IMA and MS ADPCM, GSM 6.10, G.721, MP3) the others' figures are shown
too. The reasons are at AUTO and DISPUTED below.

Prints one summary line per coding (from the file's header: format tag, bits, extensible, RF64, a "data"
word in a chunk ahead of the sample data), then the failures. Exit status: 0 when no file failed, 1 on
any failure, 2 on a usage error. Needs numpy (python3-numpy), ffmpeg, sox and python3-soundfile.
"""
import argparse
import concurrent.futures
import math
import os
import struct
import subprocess
import sys

import numpy as np

TOLERANCE = 0.015
TAG_NAMES = {
    0x0001: "PCM", 0x0002: "MS ADPCM", 0x0003: "float", 0x0006: "A-law", 0x0007: "mu-law",
    0x0011: "IMA ADPCM", 0x0031: "GSM 6.10", 0x0040: "G.721", 0x0045: "G.726", 0x0055: "MP3",
}
LEVELS = ("min", "max", "avg", "rms")


class Header:
    """What the RIFF chunks say; enough to pick the decode and to name the coding."""

    def __init__(self, path):
        self.tag = self.channels = self.rate = self.bits = self.fact = None
        self.extensible = self.rf64 = self.data_word_ahead = False
        self.chunks = []
        with open(path, "rb") as f:
            head = f.read(1 << 20)
        if len(head) < 12 or head[:4] not in (b"RIFF", b"RF64", b"BW64") or head[8:12] != b"WAVE":
            return
        self.rf64 = head[:4] != b"RIFF"
        pos = 12
        while pos + 8 <= len(head):
            cid, size = head[pos:pos + 4], struct.unpack_from("<I", head, pos + 4)[0]
            self.chunks.append(cid.decode("latin-1"))
            body = head[pos + 8:pos + 8 + min(size, 64)]
            if cid == b"fmt " and len(body) >= 16:
                self.tag, self.channels, self.rate = struct.unpack_from("<HHI", body)
                self.bits = struct.unpack_from("<H", body, 14)[0]
                if self.tag == 0xFFFE and len(body) >= 26:
                    self.extensible = True
                    self.tag = struct.unpack_from("<H", body, 24)[0]
            if cid == b"fact" and len(body) >= 4:
                self.fact = struct.unpack_from("<I", body)[0]
            if cid == b"data":
                self.data_word_ahead = b"data" in head[12:pos]
                break
            pos += 8 + size + (size & 1)

    def coding(self):
        if self.tag is None:
            return "not a readable WAV header"
        name = TAG_NAMES.get(self.tag, "tag")
        if self.tag in (0x0001, 0x0003):
            name += f" {self.bits}-bit"
        name += f" (0x{self.tag:04X})"
        for flag, word in ((self.extensible, "extensible"), (self.rf64, "RF64"),
                           (self.data_word_ahead, '"data" ahead')):
            if flag:
                name += ", " + word
        return name

    def decode_kind(self):
        """Raw sample format of the outside decode and its full scale."""
        if self.tag in (0x0003, 0x0055):
            return "f64le", 1.0
        if self.tag == 0x0001 and self.bits and self.bits > 16:
            return "s32le", float(1 << 31)
        return "s16le", 32768.0


DTYPES = {"s16le": "<i2", "s32le": "<i4", "f64le": "<f8"}


def run_decoder(cmd, name):
    run = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if run.returncode != 0:
        raise RuntimeError(f"{name}: {run.stderr.decode(errors='replace').strip() or run.returncode}")
    return run.stdout


def decode_ffmpeg(path, kind, tag):
    # ffmpeg takes tag 0x40 for G.726 with the bits packed from the top; WAV's G.721 packs them from
    # the bottom, as its g726le decoder reads them.
    forced = ["-c:a", "g726le"] if tag == 0x0040 else []
    raw = run_decoder(["ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", *forced, "-i", path,
                       "-map", "0:a:0", "-f", kind, "-c:a", "pcm_" + kind, "-"], "ffmpeg")
    return np.frombuffer(raw, dtype=DTYPES[kind])


def decode_sox(path, kind, _tag):
    if kind == "f64le":
        raise RuntimeError("sox: not used for float (it works on 32-bit integers inside)")
    bits = "16" if kind == "s16le" else "32"
    raw = run_decoder(["sox", "-V1", "-D", path, "-t", "raw", "-e", "signed-integer", "-b", bits, "-L",
                       "-"], "sox")
    return np.frombuffer(raw, dtype=DTYPES[kind])


def decode_libsndfile(path, kind, _tag):
    # libsndfile's own reads (sf_readf_short, _int, _double) through python3-soundfile; sndfile-convert
    # is no use here: it scales float output to its peak.
    import soundfile  # pylint: disable=import-outside-toplevel
    dtype = {"s16le": "int16", "s32le": "int32", "f64le": "float64"}[kind]
    blocks = []
    try:
        with soundfile.SoundFile(path) as f:  # read in blocks: some files open as unseekable
            while True:
                block = f.read(1 << 16, dtype=dtype, always_2d=True)
                if not len(block):
                    break
                blocks.append(block.reshape(-1))
    except (RuntimeError, ValueError, soundfile.LibsndfileError) as e:
        raise RuntimeError(f"libsndfile: {e}") from e
    return np.concatenate(blocks) if blocks else np.zeros(0, dtype=dtype)


DECODERS = {"ffmpeg": decode_ffmpeg, "libsndfile": decode_libsndfile, "sox": decode_sox}
# The decoder that decides, where it is not ffmpeg, and why:
#   IMA ADPCM, MS ADPCM: ffmpeg's decoders round differently (up to a few hundred counts of 32768
#     apart); sox and libsndfile agree with each other sample for sample, and sox also reads the
#     6- and 8-channel files that sox writes.
#   G.721: ffmpeg's G.726 decoder, even with the bit order of WAV's G.721, is not bit-exact with the
#     G.721 coder that wrote the files; sox cannot read them.
AUTO = {0x0011: "sox", 0x0002: "sox", 0x0040: "libsndfile"}
# Codings where the decoders are known to part, so all of them are shown:
#   GSM 6.10: libsndfile decodes one more 320-sample block than there is when the sample data has an
#     odd length (sox and ffmpeg agree with each other).
#   MP3: libsndfile stops a variable-bitrate stream in WAV early, at the length that the first frame's
#     bitrate gives; where it reads the whole stream it agrees with ffmpeg within 3e-6.
DISPUTED = {0x0011, 0x0002, 0x0031, 0x0040, 0x0055}


def decode(path, kind, reference, channels, tag):
    """Samples as an array (frames x channels) from the outside decoder."""
    samples = DECODERS[reference](path, kind, tag)
    if channels < 1 or samples.size % channels:
        raise RuntimeError(f"{samples.size} samples do not fill {channels} channels")
    return samples.reshape(-1, channels)


def levels(samples, full_scale, rate):
    """Per channel: min, max, avg, rms in per cent, and the times of the two extremes (None at 0)."""
    rows = []
    for ch in samples.T:
        n = ch.size
        lo = min(ch.min(), 0) if n else 0
        hi = max(ch.max(), 0) if n else 0
        wide = ch.astype(np.float64)
        if ch.dtype.kind == "i":
            mean = float(ch.astype(np.int64).sum()) / n if n else 0.0
        else:
            mean = float(wide.sum()) / n if n else 0.0
        rms = math.sqrt(float(np.dot(wide, wide)) / n) if n else 0.0
        t_lo = (int(np.argmax(ch == lo)) + 1) / rate if lo < 0 else None
        t_hi = (int(np.argmax(ch == hi)) + 1) / rate if hi > 0 else None
        rows.append({"min": 100.0 * float(lo) / full_scale, "max": 100.0 * float(hi) / full_scale,
                     "avg": 100.0 * mean / full_scale, "rms": 100.0 * rms / full_scale,
                     "t_min": t_lo, "t_max": t_hi})
    return rows, samples.shape[0]


def reference_levels(path, header, reference, use_fact=True):
    kind, full_scale = header.decode_kind()
    samples = decode(path, kind, reference, header.channels or 0, header.tag)
    note = f"{samples.shape[0]} frames"
    # A coded format's last block is filled up past the end of the sound; the fact chunk says where
    # the sound ends. (For MP3 it is the count of the encoder's input, and the decode begins with the
    # coder's delay; cutting it there is what a reader that keeps to the fact chunk sees.)
    if use_fact and header.tag not in (0x0001, 0x0003) and header.fact is not None \
            and samples.shape[0] > header.fact:
        samples = samples[:header.fact]
        note += f", the first {header.fact} (fact chunk)"
    rows, _ = levels(samples, full_scale, header.rate)
    return {"rows": rows, "frames": note, "kind": kind}


def run_pelarion(cli, paths):
    """pelarion-cli's tables, one entry per path in order: a list of rows, plus the other lines."""
    env = dict(os.environ, LC_ALL="C")
    run = subprocess.run([cli, "--", *paths], stdout=subprocess.PIPE, stderr=subprocess.PIPE, env=env,
                         check=False)
    records = []
    for line in run.stdout.decode("utf-8", errors="replace").split("\r\n"):
        fields = line.split("\t")
        if fields[0] == "Filename:":
            records.append({"rows": [], "lines": []})
        elif not records:
            continue
        elif len(fields) == 7 and fields[0].isdigit():
            try:
                pct = [float(fields[i].rstrip("%")) for i in (1, 3, 5, 6)]
                times = [float(fields[2]), float(fields[4])]
            except ValueError:
                records[-1]["lines"].append(line)
                continue
            records[-1]["rows"].append(dict(zip(LEVELS, pct), t_min=times[0], t_max=times[1]))
        elif line and fields[0] not in ("Channel", "Filelength:", "Nr of channels:", "Sample frequ.:",
                                        "Resolution:", "Length of file:") \
                and not line.startswith("Calculation time"):
            records[-1]["lines"].append(line)
    if len(records) == len(paths):
        return records
    if len(paths) == 1:  # it stopped (crashed, say) before its report
        return [{"rows": [], "lines": [f"no report from pelarion-cli (exit {run.returncode}): "
                                       + run.stderr.decode(errors="replace").strip()[:300]]}]
    return [run_pelarion(cli, [p])[0] for p in paths]  # find the file it stopped at


def compare(pel, ref, rate):
    """Worst level difference, the failing levels and the times that disagree."""
    if not pel["rows"]:
        return math.inf, ["no level table"], []
    if len(pel["rows"]) != len(ref["rows"]):
        return math.inf, [f"{len(pel['rows'])} channels against {len(ref['rows'])}"], []
    worst, bad, times = 0.0, [], []
    for i, (p, r) in enumerate(zip(pel["rows"], ref["rows"]), 1):
        for k in LEVELS:
            d = abs(p[k] - r[k])
            worst = max(worst, d)
            if d > TOLERANCE:
                bad.append(f"ch{i} {k} {p[k]:.2f} against {r[k]:.4f}")
        for k in ("t_min", "t_max"):
            if r[k] is not None and abs(p[k] - r[k]) > 0.0005 + 1e-9:
                times.append(f"ch{i} {k[2:]} @ {p[k]:.3f} against {r[k]:.4f}")
    return worst, bad, times


def fmt_rows(rows):
    return "; ".join(" ".join(f"{r[k]:.4f}" for k in LEVELS) for r in rows)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[1])
    ap.add_argument("inputs", nargs="+", help="WAV files or folders searched for *.wav")
    ap.add_argument("--cli", default="build/dev/cli/pelarion-cli", help="pelarion-cli (%(default)s)")
    ap.add_argument("--reference", choices=("auto", *DECODERS), default="auto",
                    help="the decoder that decides (%(default)s: sox for IMA and MS ADPCM, libsndfile "
                         "for G.721, else ffmpeg)")
    ap.add_argument("--whole-decode", action="store_true",
                    help="count every decoded frame of a coded format, also those past the fact chunk's "
                         "count")
    ap.add_argument("--all-decoders", action="store_true",
                    help="show every decoder's figures for every file (by default only where they part)")
    ap.add_argument("--exclude", action="append", default=[], metavar="TEXT",
                    help="skip codings whose name contains TEXT (may be repeated)")
    ap.add_argument("--batch", type=int, default=100, help="files per pelarion-cli run (%(default)s)")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2, help="decoders at once")
    ap.add_argument("--details", type=int, default=10, help="failures shown per coding (%(default)s)")
    args = ap.parse_args()
    if not os.access(args.cli, os.X_OK):
        ap.error(f"no pelarion-cli at {args.cli}")

    paths = []
    for item in args.inputs:
        if os.path.isdir(item):
            for root, _, names in os.walk(item):
                paths += [os.path.join(root, n) for n in names if n.lower().endswith(".wav")]
        elif os.path.isfile(item):
            paths.append(item)
        else:
            ap.error(f"not found: {item}")
    paths = sorted(os.path.abspath(p) for p in paths)
    headers = {p: Header(p) for p in paths}
    paths = [p for p in paths if not any(x in headers[p].coding() for x in args.exclude)]
    if not paths:
        ap.error("no files")

    pel = {}
    for i in range(0, len(paths), args.batch):
        chunk = paths[i:i + args.batch]
        pel.update(zip(chunk, run_pelarion(args.cli, chunk)))

    def deciding(h):
        if args.reference != "auto":
            return args.reference
        return AUTO.get(h.tag, "ffmpeg")

    def refs(path):
        h = headers[path]
        first = deciding(h)
        others = [d for d in DECODERS if d != first] if args.all_decoders or h.tag in DISPUTED else []
        if h.decode_kind()[0] == "f64le" and "sox" in others:
            others.remove("sox")
        wanted = [first, *others]
        out = {}
        for name in wanted:
            try:
                out[name] = reference_levels(path, h, name, not args.whole_decode)
            except (RuntimeError, OSError) as e:
                out[name] = {"error": str(e)}
        return out

    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        ref = dict(zip(paths, pool.map(refs, paths)))

    groups = {}
    for p in paths:
        h = headers[p]
        g = groups.setdefault(h.coding(), {"files": 0, "deciding": deciding(h), "by": {}, "shown": [],
                                           "time_warnings": 0})
        g["files"] += 1
        for name, r in ref[p].items():
            s = g["by"].setdefault(name, {"passed": 0, "failed": 0, "unchecked": 0, "not decoded": 0,
                                          "worst": 0.0})
            decides = name == g["deciding"]
            said = [l for l in pel[p]["lines"] if l.startswith("The samples cannot be decoded")]
            if said and not pel[p]["rows"]:
                s["not decoded"] += 1
                if decides:
                    g["shown"].append((p, "NOT DECODED, as the report says: " + said[0], None, None))
                continue
            if "error" in r:
                s["unchecked"] += 1
                if decides:
                    g["shown"].append((p, "UNCHECKED " + r["error"].splitlines()[0], None, None))
                continue
            worst, bad, times = compare(pel[p], r, h.rate)
            s["worst"] = max(s["worst"], worst)
            s["failed" if bad else "passed"] += 1
            if decides:
                g["time_warnings"] += bool(times)
                if bad or times:
                    g["shown"].append((p, "FAIL " + "; ".join(bad) if bad else "times differ", r, times))

    counts = {"passed": 0, "failed": 0, "unchecked": 0, "not decoded": 0}
    width = max(len(c) for c in groups)
    print(f"{'coding':<{width}}  files passed failed unchecked not-decoded  worst diff  decided by")
    for coding in sorted(groups):
        g = groups[coding]
        s = g["by"][g["deciding"]]
        line = (f"{coding:<{width}}  {g['files']:5d} {s['passed']:6d} {s['failed']:6d} {s['unchecked']:9d}"
                f" {s['not decoded']:11d}  {s['worst']:10.4f}  {g['deciding']}")
        for name, o in g["by"].items():
            if name != g["deciding"]:
                line += (f"; against {name}: {o['passed']} passed, {o['failed']} failed"
                         + (f", {o['unchecked']} unreadable" if o["unchecked"] else "")
                         + (f", worst {o['worst']:.4f}" if o["passed"] + o["failed"] else ""))
        if g["time_warnings"]:
            line += f"; {g['time_warnings']} with other extreme times"
        print(line)
        for k in counts:
            counts[k] += s[k]
    print(f"{counts['passed']} passed, {counts['failed']} failed, {counts['unchecked']} unchecked, "
          f"{counts['not decoded']} not decoded (said so in the report)")

    for coding in sorted(groups):
        g = groups[coding]
        order = sorted(g["shown"], key=lambda f: (not f[1].startswith("FAIL"), f[0]))
        if not order:
            continue
        print(f"\n== {coding}")
        for p, why, r, times in order[:args.details]:
            print(f"{p}\n  {why}")
            if r is not None:
                print(f"  pelarion   min max avg rms: {fmt_rows(pel[p]['rows'])}")
                print(f"  {g['deciding']:<10} min max avg rms: {fmt_rows(r['rows'])}"
                      f"  ({r['frames']}, {r['kind']})")
            if times:
                print("  times: " + "; ".join(times))
            if pel[p]["lines"]:
                print("  report lines: " + " | ".join(pel[p]["lines"]))
        if len(order) > args.details:
            print(f"  ... and {len(order) - args.details} more")
    return 1 if counts["failed"] else 0


if __name__ == "__main__":
    sys.exit(main())
