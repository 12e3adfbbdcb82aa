"""The Dask example on clusters of two workers on this machine: its TSV is the report tool's."""
import os
import subprocess
import sys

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
