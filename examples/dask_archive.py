#!/usr/bin/env python3
"""Levels of every WAV file below ROOT, computed on a Dask cluster, into one TSV file.

    dask_archive.py ROOT OUT.tsv [--scheduler ADDRESS] [--connect-timeout S] [--batch N] [--local-workers N]

The rows are those of `pelarion-cli -r --format tsv ROOT`: the same columns, one row per channel, the files
in the same order. The files are found here, in that order, and handed out in batches of --batch files; each
batch is analysed by the `pelarion` module on whichever worker takes it, and the rows are written in order as
they come back, so neither the list of files nor the rows are ever held in full.

Without --scheduler a local cluster is started (--local-workers workers of one thread each, default: one per
core). With --scheduler (tcp://host:8786) the script joins an existing cluster, so the same script spreads an
archive over many machines: every worker needs the module (`import pelarion`) and must reach the files under
the same path as this machine, on a shared file system or object storage mounted alike on each worker.

Exit status: 0 on success, 1 when a file or folder could not be read (as pelarion-cli), 2 on a usage error,
3 when the scheduler cannot be reached (within --connect-timeout seconds, default 10).
"""
import argparse
import collections
import os
import sys
import time

import pelarion
from dask.distributed import Client, LocalCluster


def analyse_batch(paths):
    """Runs on a worker: the TSV rows of these files, in their order."""
    import pelarion as worker_pelarion  # the worker's own installation of the module

    return worker_pelarion.tsv_rows(paths, jobs=1)


def batches(root, size, errors):
    """The files below root in the report tool's order, in lists of at most size paths. A root that is not a
    folder is a file, as for `pelarion-cli -r`: its row says why it cannot be opened when it is missing."""
    batch = []
    for path in pelarion.walk(root, onerror=errors.append) if os.path.isdir(root) else [root]:
        batch.append(path)
        if len(batch) == size:
            yield batch
            batch = []
    if batch:
        yield batch


def failed_rows(rows):
    """Whether any of these rows is of a file that could not be opened, read or decoded."""
    return any(not line.rsplit("\t", 1)[-1].startswith("ok") for line in rows.splitlines())


def run(client, root, out_path, batch_size, window):
    """Submits the batches, at most window at a time, and writes their rows in order. Returns the number of
    files and whether any file or folder could not be read."""
    errors = []
    files = 0
    failed = False
    pending = collections.deque()
    with open(out_path, "w", encoding="utf-8", errors="surrogateescape", newline="") as out:
        out.write(pelarion.TSV_HEADER)

        def write_oldest():
            nonlocal failed
            rows = pending.popleft().result()
            out.write(rows)
            failed = failed or failed_rows(rows) or bool(errors)
            for error in errors:
                print(f"dask_archive.py: cannot read folder {error.filename}: {error.strerror}", file=sys.stderr)
            errors.clear()

        for batch in batches(root, batch_size, errors):
            files += len(batch)
            pending.append(client.submit(analyse_batch, batch, pure=False))
            if len(pending) >= window:
                write_oldest()
        while pending:
            write_oldest()
        failed = failed or bool(errors)
        for error in errors:
            print(f"dask_archive.py: cannot read folder {error.filename}: {error.strerror}", file=sys.stderr)
    return files, failed


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n")[-1].strip())
    parser.add_argument("root", help="the folder whose WAV files are analysed (every one below it)")
    parser.add_argument("out", help="the TSV file to write")
    parser.add_argument("--scheduler", metavar="ADDRESS", help="join this Dask scheduler instead of a local cluster")
    parser.add_argument("--connect-timeout", metavar="S", type=float, default=10.0,
                        help="seconds to wait for the scheduler (default: 10)")
    parser.add_argument("--batch", type=int, default=64, help="files per task (default: 64)")
    parser.add_argument("--local-workers", type=int, default=os.cpu_count() or 1,
                        help="workers of the local cluster (default: one per core)")
    args = parser.parse_args(argv)
    if args.batch < 1 or args.local_workers < 1:
        parser.error("--batch and --local-workers need at least 1")
    if args.connect_timeout <= 0:
        parser.error("--connect-timeout needs a number of seconds above 0")
    root = os.path.abspath(args.root)  # the report tool names files by their absolute paths

    start = time.perf_counter()
    if args.scheduler:
        try:
            client = Client(args.scheduler, timeout=args.connect_timeout)
        except (OSError, ValueError) as error:  # no answer in time, refused, or not an address
            print(f"dask_archive.py: cannot reach the scheduler {args.scheduler}: {error}", file=sys.stderr)
            return 3
        cluster = None
    else:
        # Threads, not processes: the module releases the GIL while it counts, and nothing is pickled.
        cluster = LocalCluster(n_workers=args.local_workers, threads_per_worker=1, processes=False,
                               dashboard_address=None)
        client = Client(cluster)
    try:
        workers = len(client.scheduler_info()["workers"])
        # Enough batches under way to keep every worker busy while the oldest one is written.
        files, failed = run(client, root, args.out, args.batch, window=4 * max(1, workers) + 2)
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    seconds = time.perf_counter() - start
    print(f"{files} files on {workers} workers in {seconds:.2f} s ({files / seconds:.0f} files/s)", file=sys.stderr)
    # As the report tool: 1 when a file or folder could not be read.
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
