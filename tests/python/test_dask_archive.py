"""The Dask example on clusters of two workers on this machine: its TSV is the report tool's."""
import os
import socket
import subprocess
import sys
import time

import pytest
from dask.distributed import LocalCluster

from conftest import cli_tsv, make_archive

EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "dask_archive.py")


def run_example(root, out, *args):
    return subprocess.run([sys.executable, EXAMPLE, root, str(out), *args], capture_output=True, text=True,
                          timeout=300, check=False)


@pytest.fixture(scope="module")
def archive(tmp_path_factory):
    root = str(tmp_path_factory.mktemp("dask") / "archive")
    make_archive(root, files=40)  # and an empty file: 41
    return root


def test_local_cluster_of_two_workers_writes_the_report_tools_rows(archive, tmp_path):
    out = tmp_path / "levels.tsv"
    run = run_example(archive, out, "--local-workers", "2", "--batch", "3")
    assert run.returncode == 1, run.stderr  # the files nothing decodes, as for the report tool
    assert "41 files on 2 workers" in run.stderr
    with open(out, encoding="utf-8", newline="") as f:
        assert f.read() == cli_tsv("-r", archive)


def test_joins_an_existing_cluster(archive, tmp_path):
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=False, dashboard_address=None,
                      protocol="tcp://", host="127.0.0.1") as cluster:
        out = tmp_path / "levels.tsv"
        run = run_example(archive, out, "--scheduler", cluster.scheduler_address, "--batch", "7")
        assert "41 files on 2 workers" in run.stderr, run.stderr
    with open(out, encoding="utf-8", newline="") as f:
        assert f.read() == cli_tsv("-r", archive)


def test_an_empty_folder_gives_the_header_alone(tmp_path):
    (tmp_path / "none").mkdir()
    out = tmp_path / "levels.tsv"
    run = run_example(str(tmp_path / "none"), out, "--local-workers", "2")
    assert run.returncode == 0, run.stderr
    assert out.read_text(encoding="utf-8") == cli_tsv("-r", str(tmp_path / "none"))


def test_a_missing_root_gives_the_report_tools_row(tmp_path):
    missing = str(tmp_path / "no such folder")
    out = tmp_path / "levels.tsv"
    run = run_example(missing, out, "--local-workers", "1")
    assert run.returncode == 1, run.stderr
    assert out.read_text(encoding="utf-8") == cli_tsv("-r", missing)
    assert "cannot open: No such file or directory" in out.read_text(encoding="utf-8")


def test_a_scheduler_that_cannot_be_reached_gives_one_line_and_status_3(tmp_path):
    with socket.socket() as sock:  # a port that nothing listens on once it is closed
        sock.bind(("127.0.0.1", 0))
        address = "tcp://127.0.0.1:%d" % sock.getsockname()[1]
    start = time.monotonic()
    run = run_example(str(tmp_path), tmp_path / "levels.tsv", "--scheduler", address, "--connect-timeout", "1")
    assert run.returncode == 3
    assert run.stderr.startswith("dask_archive.py: cannot reach the scheduler %s: " % address), run.stderr
    assert run.stderr.count("\n") == 1, run.stderr
    assert time.monotonic() - start < 30  # the default connect timeout alone was 30 s
