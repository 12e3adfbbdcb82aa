"""WAV files for the tests of the Python module and the Dask example, and the report tool to compare with."""
import os
import struct
import subprocess

import pytest


def wav_bytes(samples=b"", channels=2, rate=44100, bits=16, format_tag=1, data=True, extra_chunks=b""):
    """The bytes of a canonical WAV file: a 16-byte format chunk, extra_chunks, then the sample bytes."""
    block = channels * ((bits + 7) // 8)
    fmt = struct.pack("<HHIIHH", format_tag, channels, rate, rate * block, block, bits)
    body = b"WAVE" + b"fmt " + struct.pack("<I", len(fmt)) + fmt + extra_chunks
    if data:
        body += b"data" + struct.pack("<I", len(samples)) + samples
    return b"RIFF" + struct.pack("<I", len(body)) + body


def pcm16(values):
    return struct.pack("<%dh" % len(values), *values)


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    return str(path)


def cli_tsv(*args):
    """The report tool's TSV output (pelarion-cli of this build, from $PELARION_CLI)."""
    run = subprocess.run([os.environ["PELARION_CLI"], "--format", "tsv", *args], capture_output=True, check=False)
    return run.stdout.decode("utf-8", "surrogateescape")


def make_archive(root, files=24):
    """A tree of WAV files of several kinds, with names whose natural order is not the plain one, a file
    that cannot be decoded, an empty one and files that are not WAV files by name."""
    kinds = [
        lambda i: wav_bytes(pcm16([(i * 997 + k * 7919) % 60000 - 30000 for k in range(2000 + 50 * i)])),
        lambda i: wav_bytes(bytes((i * 31 + k * 7) % 256 for k in range(3000)), channels=1, rate=8000, bits=8),
        lambda i: wav_bytes(struct.pack("<4f", 0.5, -0.25, float("nan"), i / 100), channels=1, bits=32, format_tag=3),
        lambda i: wav_bytes(bytes(400), format_tag=0x0161),  # nothing decodes it
    ]
    paths = []
    for i in range(files):
        folder = ["", "Disc 10", "disc 9", "disc 9/extra"][i % 4]
        name = ("Take%d.WAV" if i % 3 == 0 else "take%d.wav") % i
        paths.append(write(os.path.join(root, folder, name), kinds[i % len(kinds)](i)))
    write(os.path.join(root, "empty.wav"), b"")
    write(os.path.join(root, "notes.txt"), b"not a wav file")
    write(os.path.join(root, ".hidden", "h.wav"), wav_bytes(pcm16([1, 2])))
    return paths


@pytest.fixture
def archive(tmp_path):
    root = str(tmp_path / "archive")
    make_archive(root)
    return root
