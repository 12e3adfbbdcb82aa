#!/usr/bin/python3
"""The Python half of bench/compare_outputs.sh.

    compare_outputs.py module MODULE_DIR OUT PATHS CORPUS
        writes what the module `pelarion` (imported from MODULE_DIR) gives for the NUL-separated paths in
        the file PATHS: OUT/files/NNNNN/analyze.txt per path, and OUT/runs/analyze_many.txt,
        tsv_rows.txt and walk.txt over all of them (walk over CORPUS).
    compare_outputs.py compare A B PATHS NFILES SHOW
        compares the output trees A and B file by file, prints the summary and the first lines of a diff
        of each of the first SHOW differing outputs; exit status 1 when any output differs.
"""
import difflib
import os
import sys
import traceback

DIFF_LINES = 12
LINE_CHARS = 240
LISTED = 200
STREAMS = {".out": "stdout", ".err": "stderr", ".rc": "exit status", ".txt": ""}


def failure(e):
    """An exception as one line: an OSError's type, errno and message; another's type and message."""
    if isinstance(e, OSError):
        return f"{type(e).__name__} errno={e.errno!r} strerror={e.strerror!r} filename={e.filename!r} str={e}"
    return f"{type(e).__name__}: {e}"


def outcome(call):
    """The repr of what call() returns, or the exception it raises."""
    try:
        return repr(call())
    except Exception as e:
        return failure(e)


def many(make_iterator):
    """One line per item (its repr), and the exception that ended the iteration, if any."""
    lines = []
    try:
        for item in make_iterator(lines):
            lines.append(repr(item))
    except Exception as e:
        lines.append(failure(e))
    return "".join(line + "\n" for line in lines)


def text(call):
    """A string that call() returns as it is (one line a row, so that a diff shows the row), else as outcome."""
    try:
        result = call()
    except Exception as e:
        return failure(e) + "\n"
    return result if isinstance(result, str) else repr(result) + "\n"


def read_paths(name):
    with open(name, "rb") as f:
        return [os.fsdecode(p) for p in f.read().split(b"\0") if p]


def module(module_dir, out, paths_file, corpus):
    import pelarion

    if os.path.dirname(os.path.realpath(pelarion.__file__)) != os.path.realpath(module_dir):
        print(f"compare_outputs: imported {pelarion.__file__}, not the module in {module_dir}", file=sys.stderr)
        sys.exit(2)
    paths = read_paths(paths_file)
    for i, path in enumerate(paths):
        with open(os.path.join(out, "files", f"{i:05d}", "analyze.txt"), "w", errors="surrogateescape") as f:
            f.write(outcome(lambda: pelarion.analyze(path)) + "\n")
    runs = {
        "analyze_many": lambda: many(lambda _: pelarion.analyze_many(paths, jobs=2)),
        "tsv_rows": lambda: text(lambda: pelarion.tsv_rows(paths, jobs=2)),
        "walk": lambda: many(lambda lines: pelarion.walk(corpus, onerror=lambda e: lines.append("onerror " + failure(e)))),
        "TSV_HEADER": lambda: outcome(lambda: pelarion.TSV_HEADER) + "\n",
    }
    for name, make in runs.items():
        with open(os.path.join(out, "runs", name + ".txt"), "w", errors="surrogateescape") as f:
            f.write(make())


def tree(root):
    """Every file below root, by its path relative to root (bytes)."""
    found = set()
    root = os.fsencode(root)
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def shown(path):
    """A path as one printable line: control characters and bytes that are not UTF-8 escaped."""
    return ascii(os.fsdecode(path))[1:-1] if not os.fsdecode(path).isprintable() else os.fsdecode(path)


RUNS = {
    "report-r-j2": "pelarion-cli -r -j 2 CORPUS",
    "report-named-j2": "pelarion-cli -j 2 -- PATHS...",
    "graphs": "pelarion-cli -j 2 --graphs DIR -- PATHS...",
    "analyze_many": "pelarion.analyze_many(PATHS, jobs=2)",
    "tsv_rows": "pelarion.tsv_rows(PATHS, jobs=2)",
    "walk": "pelarion.walk(CORPUS)",
    "TSV_HEADER": "pelarion.TSV_HEADER",
}
for fmt in ("tsv", "jsonl"):
    for j in (1, 2):
        RUNS[f"{fmt}-r-j{j}"] = f"pelarion-cli --format {fmt} -r -j {j} CORPUS"
        RUNS[f"{fmt}-named-j{j}"] = f"pelarion-cli --format {fmt} -j {j} -- PATHS..."


def label(rel, paths):
    """What an output file holds, in words: the command and, for one file's outputs, the file."""
    parts = rel.split(b"/")
    stem, ext = os.path.splitext(os.fsdecode(parts[-1]))
    stream = STREAMS.get(ext, "")
    if parts[0] == b"files":
        what = "pelarion.analyze(PATH)" if stem == "analyze" else "pelarion-cli PATH"
        return f"{what} {stream}".rstrip() + f", PATH = {shown(paths[int(parts[1])])}"
    if parts[0] == b"runs":
        return f"{RUNS.get(stem, stem)} {stream}".rstrip()
    return f"picture {shown(b'/'.join(parts[1:]))}"


def diff(a, b, rel):
    """The first lines of a unified diff of two outputs (pictures: their sizes)."""
    if rel.endswith(b".png"):
        return [f"  picture bytes differ ({len(a)} and {len(b)} bytes)"]
    left = a.decode("utf-8", "surrogateescape").splitlines(keepends=True)
    right = b.decode("utf-8", "surrogateescape").splitlines(keepends=True)
    lines = list(difflib.unified_diff(left, right, "a", "b", n=1))
    shown_lines = [shown(line.rstrip("\n").encode("utf-8", "surrogateescape")) for line in lines[2:DIFF_LINES + 2]]
    return ["  " + (line if len(line) <= LINE_CHARS else line[:LINE_CHARS] + " ...") for line in shown_lines]


def compare(a, b, paths_file, nfiles, show):
    with open(paths_file, "rb") as f:
        paths = [p for p in f.read().split(b"\0") if p]
    in_a, in_b = tree(a), tree(b)
    every = sorted(in_a | in_b)
    differing = []
    for rel in every:
        if rel not in in_a or rel not in in_b:
            differing.append((rel, [f"  only in {'a' if rel in in_a else 'b'}"]))
            continue
        with open(os.path.join(os.fsencode(a), rel), "rb") as f:
            bytes_a = f.read()
        with open(os.path.join(os.fsencode(b), rel), "rb") as f:
            bytes_b = f.read()
        if bytes_a != bytes_b:
            differing.append((rel, None if len(differing) >= show else diff(bytes_a, bytes_b, rel)))
    pictures = sum(1 for rel in every if rel.startswith(b"graphs/"))
    print(f"files compared: {nfiles} (and {len(paths) - nfiles} paths that cannot be opened)")
    print(f"outputs compared: {len(every)} ({pictures} pictures)")
    print(f"differences: {len(differing)}")
    for rel, lines in differing[:show]:
        print(f"- {label(rel, paths)}")
        for line in lines:
            print(line)
    rest = differing[show:]
    if rest:
        print(f"{len(rest)} more differing outputs, without their diffs (SHOW={show}):")
        for rel, _ in rest[:LISTED]:
            print(f"- {label(rel, paths)}")
        if len(rest) > LISTED:
            print(f"... and {len(rest) - LISTED} more")
    return 1 if differing else 0


def main():
    if len(sys.argv) == 6 and sys.argv[1] == "module":
        module(*sys.argv[2:])
        return 0
    if len(sys.argv) == 7 and sys.argv[1] == "compare":
        return compare(sys.argv[2], sys.argv[3], sys.argv[4], int(sys.argv[5]), int(sys.argv[6]))
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    try:
        sys.exit(main())
    except Exception:  # a fault of this script, not a difference: the status of a usage error
        traceback.print_exc()
        sys.exit(2)
