"""The Python module: the figures of the report tool's rows, its errors, many files at once, the walk."""
import errno
import itertools
import math
import os
import pathlib
import signal
import struct
import subprocess
import sys
import threading
import time

import pytest

import pelarion
from conftest import cli_tsv, pcm16, wav_bytes, write

FIELDS = pelarion.TSV_HEADER.rstrip("\n").split("\t")
FILE_FIELDS = ["channel_count", "sample_rate", "bits", "frames"]
LEVEL_FIELDS = ["min", "min_seconds", "max", "max_seconds", "average", "rms"]


def rows_by_path(tsv):
    """The TSV rows of the report tool, as dicts by path (several rows of a file in a list)."""
    lines = tsv.splitlines()
    assert lines[0].split("\t") == FIELDS
    by_path = {}
    for line in lines[1:]:
        row = dict(zip(FIELDS, line.split("\t")))
        by_path.setdefault(row["path"], []).append(row)
    return by_path


def number(text):
    return None if text == "" else (int(text) if text.lstrip("-").isdigit() else float(text))


def assert_same_as_rows(result, rows):
    """A dict of the module holds exactly the figures of the report tool's rows for the file."""
    for field in FILE_FIELDS:
        assert result[field] == number(rows[0][field]), field
    if not result["channels"]:
        assert len(rows) == 1 and rows[0]["channel"] == ""
        assert result["status"] == rows[0]["status"]
        return
    assert len(result["channels"]) == len(rows)
    for channel, row in zip(result["channels"], rows):
        assert channel["channel"] == int(row["channel"])
        assert channel["status"] == row["status"]
        for field in LEVEL_FIELDS:
            assert channel[field] == float(row[field]), field  # the same double, not a near one


FILES = {
    "pcm16_stereo": wav_bytes(pcm16([(k * 7919) % 65536 - 32768 for k in range(8000)])),
    "pcm8_mono": wav_bytes(bytes(range(256)) * 3, channels=1, rate=22050, bits=8),
    "pcm24_three_channels": wav_bytes(bytes((k * 37) % 256 for k in range(9 * 500)), channels=3, rate=48000, bits=24),
    "float_with_nan": wav_bytes(struct.pack("<4f", 0.5, float("nan"), -1.5, float("inf")), channels=1, bits=32,
                                format_tag=3),
    "mu_law_decoded": wav_bytes(bytes((k * 13) % 256 for k in range(4000)), channels=1, rate=8000, bits=8,
                                format_tag=7),
    "no_data_chunk": wav_bytes(data=False),
    "empty": b"",
}


@pytest.mark.parametrize("name", FILES)
def test_analyze_gives_the_figures_of_the_report_tools_rows(tmp_path, name):
    path = write(str(tmp_path / (name + ".wav")), FILES[name])
    result = pelarion.analyze(path)
    assert result["path"] == path
    assert_same_as_rows(result, rows_by_path(cli_tsv(path))[path])
    assert pelarion.tsv_rows([path]) == cli_tsv(path).split("\n", 1)[1]


def test_figures_of_a_known_file(tmp_path):
    path = write(str(tmp_path / "sine.wav"), wav_bytes(pcm16([16384, -32768, 0, 8192]), channels=1, rate=4))
    assert pelarion.analyze(path) == {
        "path": path, "channel_count": 1, "sample_rate": 4, "bits": 16, "frames": 4, "status": "ok",
        "channels": [{"channel": 1, "min": -100.0, "min_seconds": 0.5, "max": 50.0, "max_seconds": 0.25,
                      "average": -6.25, "rms": math.sqrt((16384**2 + 32768**2 + 8192**2) / 4) / 32768 * 100,
                      "status": "ok"}],
    }


def test_a_file_that_cannot_be_read_raises_oserror(tmp_path):
    missing = str(tmp_path / "missing.wav")
    with pytest.raises(FileNotFoundError) as raised:
        pelarion.analyze(missing)
    assert (raised.value.errno, raised.value.strerror, raised.value.filename) == (
        errno.ENOENT, "No such file or directory", missing)
    with pytest.raises(IsADirectoryError):
        pelarion.analyze(tmp_path)
    fifo = str(tmp_path / "pipe.wav")
    os.mkfifo(fifo)
    with pytest.raises(OSError, match="not a regular file") as raised:
        pelarion.analyze(fifo)
    assert raised.value.filename == fifo


def test_samples_that_cannot_be_decoded_are_a_status_not_an_error(tmp_path):
    path = write(str(tmp_path / "wma.wav"), wav_bytes(bytes(400), format_tag=0x0161))
    result = pelarion.analyze(path)
    assert result["status"].startswith("cannot decode: ")
    assert result["channels"] == []
    assert result["channel_count"] == 2


GOOD = wav_bytes(pcm16([1, -2, 3, -4] * 10))  # 20 stereo frames


@pytest.mark.parametrize(
    "name, data, status, has_channels",
    [
        ("ok", GOOD, "ok", True),
        ("empty", b"", "empty file", False),
        ("text", b"Dear diary, no data today.\n", "not a WAV file", False),
        ("header_cut", GOOD[:30], "header cut short", False),
        ("no_data", wav_bytes(data=False), "no data chunk", False),
        ("data_cut", GOOD[: 44 + 13 * 4 + 2], "data cut short: 13 of 20 frames", True),
    ],
)
def test_damaged_files_have_a_status_of_their_own(tmp_path, name, data, status, has_channels):
    result = pelarion.analyze(write(str(tmp_path / (name + ".wav")), data))
    assert result["status"] == status
    assert bool(result["channels"]) == has_channels
    assert rows_by_path(cli_tsv(str(tmp_path / (name + ".wav"))))  # the same file, one row at least


def test_header_fields_are_unsigned(tmp_path):
    data = bytearray(wav_bytes(pcm16([0, 16384]), channels=1))
    data[24:28] = struct.pack("<I", 4000000000)  # beyond a signed 32-bit rate
    result = pelarion.analyze(write(str(tmp_path / "fast.wav"), bytes(data)))
    assert result["sample_rate"] == 4000000000
    assert result["channels"][0]["max_seconds"] == 2 / 4000000000


def test_paths_as_str_bytes_pathlike_and_names_that_are_not_utf8(tmp_path):
    raw = os.path.join(os.fsencode(str(tmp_path)), b"take\xff.wav")
    with open(raw, "wb") as f:
        f.write(wav_bytes(pcm16([1, 2])))
    text = os.fsdecode(raw)
    for path in (raw, text, pathlib.Path(text)):
        result = pelarion.analyze(path)
        assert result["path"] == text
        assert os.fsencode(result["path"]) == raw
        assert result["status"] == "ok"


def test_analyze_many_keeps_the_order_for_every_number_of_jobs(archive):
    paths = list(pelarion.walk(archive)) + [os.path.join(archive, "missing.wav")]
    one = list(pelarion.analyze_many(paths, jobs=1))
    assert [r["path"] for r in one] == paths
    assert one[-1]["status"] == "cannot open: No such file or directory"
    for jobs in (2, 3, None):
        assert list(pelarion.analyze_many(iter(paths), jobs=jobs)) == one
    rows = rows_by_path(cli_tsv(*paths))
    for result in one:
        assert_same_as_rows(result, rows[result["path"]])
    assert pelarion.tsv_rows(paths, jobs=3) == cli_tsv(*paths).split("\n", 1)[1]
    with pytest.raises(ValueError):
        pelarion.analyze_many(paths, jobs=0)


def test_analyze_many_reads_its_paths_only_as_far_as_needed(tmp_path):
    path = write(str(tmp_path / "a.wav"), wav_bytes(pcm16([1, 2])))
    endless = itertools.cycle([path])
    first = list(itertools.islice(pelarion.analyze_many(endless, jobs=2), 5))
    assert [r["path"] for r in first] == [path] * 5


def test_walk_gives_the_order_of_the_report_tool(archive):
    expected = list(rows_by_path(cli_tsv("-r", archive)))
    assert list(pelarion.walk(archive)) == expected
    assert any(p.endswith("/Disc 10/Take9.WAV") for p in expected)
    assert not any("/.hidden/" in p or p.endswith(".txt") for p in expected)


def test_walk_reports_a_folder_it_cannot_read_to_onerror(tmp_path):
    errors = []
    not_a_folder = write(str(tmp_path / "plain.wav"), b"")
    assert list(pelarion.walk(not_a_folder, onerror=errors.append)) == []
    assert len(errors) == 1 and isinstance(errors[0], NotADirectoryError)
    assert errors[0].filename == not_a_folder
    assert list(pelarion.walk(not_a_folder)) == []


def test_the_gil_is_released_while_a_file_is_counted(tmp_path):
    # GSM 6.10 decodes slowly: a few million samples take long enough to see another thread run in the
    # middle of the count, which it cannot while the GIL is held.
    blocks = 40000  # of 65 bytes, 320 samples each
    fmt = struct.pack("<HHIIHHHH", 0x31, 1, 8000, 1625, 65, 0, 2, 320)
    fact = b"fact" + struct.pack("<II", 4, 320 * blocks)
    data = os.urandom(65 * blocks)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + fact + b"data" + struct.pack("<I", len(data)) + data
    path = write(str(tmp_path / "long.wav"), b"RIFF" + struct.pack("<I", len(body)) + body)
    beats = []
    stop = threading.Event()

    def beat():
        while not stop.is_set():
            beats.append(time.perf_counter())

    thread = threading.Thread(target=beat)
    thread.start()
    try:
        start = time.perf_counter()
        result = pelarion.analyze(path)
        end = time.perf_counter()
    finally:
        stop.set()
        thread.join()
    assert result["frames"] == 320 * blocks
    middle = (start + 0.3 * (end - start), end - 0.3 * (end - start))
    assert any(middle[0] < t < middle[1] for t in beats), f"no beat within {end - start:.3f} s of counting"


@pytest.mark.parametrize("kind", ["fifo", "device", "folder"])
def test_special_files_raise_oserror_with_an_errno(tmp_path, kind):
    if kind == "fifo":
        path = str(tmp_path / "pipe.wav")
        os.mkfifo(path)
    else:
        path = "/dev/null" if kind == "device" else str(tmp_path)
    with pytest.raises(OSError) as raised:
        pelarion.analyze(path)
    # A folder is IsADirectoryError; a FIFO or a device, which nothing here reads, EINVAL.
    assert raised.value.errno == (errno.EISDIR if kind == "folder" else errno.EINVAL)
    assert raised.value.filename == path


def sparse_wav(path, size):
    """A 16-bit stereo WAV file of size bytes whose samples are a hole: they cost no disk and read as
    silence, and the data length 0xFFFFFFFF says they run to the end of the file."""
    fmt = struct.pack("<HHIIHH", 1, 2, 44100, 44100 * 4, 4, 16)
    header = b"RIFF" + struct.pack("<I", 0xFFFFFFFF) + b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt
    with open(path, "wb") as f:
        f.write(header + b"data" + struct.pack("<I", 0xFFFFFFFF))
        f.truncate(size)
    return str(path)


INTERRUPTED = """
import signal, sys, pelarion
signal.signal(signal.SIGINT, signal.default_int_handler)  # a child started in the background ignores it
path, call = sys.argv[1], sys.argv[2]
print("started", flush=True)
try:
    if call == "analyze":
        pelarion.analyze(path)
    else:
        for result in pelarion.analyze_many([path] * 8, jobs=2):
            print(result["status"], flush=True)
except KeyboardInterrupt:
    print("interrupted", flush=True)
"""


@pytest.mark.parametrize("call", ["analyze", "analyze_many"])
def test_ctrl_c_interrupts_the_analysis_of_a_large_file(tmp_path, call):
    # 1 TiB of samples takes minutes to count (several GB/s); Ctrl-C must end it within a fifth of a second,
    # bounded generously here.
    path = sparse_wav(tmp_path / "huge.wav", 1 << 40)
    child = subprocess.Popen([sys.executable, "-c", INTERRUPTED, path, call], stdout=subprocess.PIPE, text=True,
                             env=dict(os.environ, PYTHONPATH=os.path.dirname(pelarion.__file__)))
    try:
        assert child.stdout.readline() == "started\n"
        time.sleep(0.5)
        assert child.poll() is None, "the analysis ended before it was interrupted"
        child.send_signal(signal.SIGINT)
        out, _ = child.communicate(timeout=5)
    finally:
        child.kill()
        child.wait()
    assert out == "interrupted\n"
    assert child.returncode == 0


def test_analyze_many_hands_on_each_result_when_it_is_ready(tmp_path):
    # Files that take some tens of milliseconds each (GSM 6.10 decodes slowly), one at a time: the first
    # result comes long before the sixteenth, not with it.
    blocks = 3000  # of 65 bytes, 320 samples each
    fmt = struct.pack("<HHIIHHHH", 0x31, 1, 8000, 1625, 65, 0, 2, 320)
    data = os.urandom(65 * blocks)
    body = b"WAVEfmt " + struct.pack("<I", len(fmt)) + fmt + b"data" + struct.pack("<I", len(data)) + data
    path = write(str(tmp_path / "gsm.wav"), b"RIFF" + struct.pack("<I", len(body)) + body)
    start = time.perf_counter()
    arrivals = []
    for result in itertools.islice(pelarion.analyze_many([path] * 40, jobs=1), 16):
        assert result["status"] == "ok"
        arrivals.append(time.perf_counter() - start)
    assert arrivals[0] < arrivals[15] / 4, arrivals


QC_FILE_FIELDS = ["lufs", "lra", "max_momentary", "max_short_term", "correlation"]
QC_CHANNEL_FIELDS = ["peak_dbfs", "rms_dbfs", "crest_db", "true_peak_dbtp", "clipped_samples", "clipped_runs",
                     "first_clipped_run_seconds", "effective_bits", "stored_bits", "integer_bits",
                     "leading_silence_seconds", "trailing_silence_seconds"]


def cli_rows(path, *options):
    run = subprocess.run([os.environ["PELARION_CLI"], "--format", "tsv", *options, path], capture_output=True,
                         check=False)
    lines = run.stdout.decode().splitlines()
    header = lines[0].split("\t")
    return header, [dict(zip(header, line.split("\t"))) for line in lines[1:]]


def same_value(value, text):
    """A quality figure of the module against the rows' text: empty where it is not a finite number."""
    if text == "":
        return value is None or not math.isfinite(value)
    return value == float(text)


@pytest.mark.parametrize("profile", [None, "podcast"])
def test_qc_gives_the_quality_fields_of_the_rows(tmp_path, profile):
    path = write(str(tmp_path / "qc.wav"), wav_bytes(pcm16([32767, 0, 32767, 0, 32767, 5, 100, 0] * 100)))
    options = ["--qc"] + (["--profile", profile] if profile else [])
    header, rows = cli_rows(path, *options)
    result = pelarion.analyze(path, qc=True, profile=profile)
    # The same from analyze_many (compared as text: nan is not equal to itself).
    assert str(list(pelarion.analyze_many([path], jobs=1, qc=True, profile=profile))) == str([result])
    # Every column of the rows is a field of the file's dict or of a channel's.
    assert set(header) - {"path"} <= set(result) | set(result["channels"][0])
    for channel in result["channels"]:
        for field in ["clipped_samples", "clipped_runs", "effective_bits", "stored_bits", "integer_bits"]:
            assert type(channel[field]) is int, field
    for field in QC_FILE_FIELDS:
        assert same_value(result[field], rows[0][field]), field
    for channel, row in zip(result["channels"], rows):
        for field in QC_CHANNEL_FIELDS:
            assert same_value(channel[field], row[field]), field
    # The levels in dB are the report's: channel 1 peaks at 32767 of 32768, channel 2 at 5.
    assert result["channels"][0]["peak_dbfs"] == pytest.approx(20 * math.log10(32767 / 32768))
    assert result["channels"][1]["peak_dbfs"] == pytest.approx(20 * math.log10(5 / 32768))
    if profile:
        assert result["verdict"] == rows[0]["verdict"]
        assert result["reasons"] == rows[0]["reasons"].split("; ")
    else:
        assert "verdict" not in result


def test_qc_is_asked_for(tmp_path):
    path = write(str(tmp_path / "plain.wav"), GOOD)
    plain = pelarion.analyze(path)
    assert not set(QC_FILE_FIELDS) & set(plain)
    assert not set(QC_CHANNEL_FIELDS) & set(plain["channels"][0])
    assert set(QC_CHANNEL_FIELDS) <= set(pelarion.analyze(path, profile="ebu-r128")["channels"][0])
    # A file without samples: the fields are there, without values; the verdict too.
    empty = write(str(tmp_path / "empty.wav"), b"")
    result = pelarion.analyze(empty, qc=True, profile="ebu-r128")
    assert [result[f] for f in QC_FILE_FIELDS + ["verdict", "reasons"]] == [None] * 7
    with pytest.raises(ValueError, match="profile must be"):
        pelarion.analyze(path, profile="loud")
    with pytest.raises(TypeError):
        pelarion.analyze(path, True)  # qc only by name
