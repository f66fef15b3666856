#!/usr/bin/env python3
"""CPU time per frame of `storey run` on the sample game.

Runs the player twice per repetition with the same fresh data folder, for a short and
a long number of frames (--fast, --yes, log level error), and divides the difference
of their CPU times (user + system of the child, from getrusage) by the difference of
frames: start-up, packing, the hot update and exit are the same in both runs and
cancel out. The first run of each data folder downloads the update; it is not counted.

    bench/engine/sample_frame_cpu.py build/release/app/storey [OLD_STOREY ...]
        [--frames 20000 220000] [--repetitions 5] [--cpu 13]

Several programs are measured in turn, interleaved, so that one run compares them.
Prints the median CPU time per frame of each, and each one's ratio to the first.
"""
import argparse
import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SAMPLE = os.path.normpath(os.path.join(HERE, "..", "..", "sample"))


def cpu_seconds(cmd):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    done = subprocess.run(cmd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    if done.returncode != 0:
        sys.exit(f"{' '.join(cmd)} exited with {done.returncode}")
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("storey", nargs="+", help="storey executables to measure")
    parser.add_argument("--frames", nargs=2, type=int, default=[20000, 220000])
    parser.add_argument("--repetitions", type=int, default=5)
    parser.add_argument("--cpu", type=int, help="pin the runs to this CPU (taskset)")
    args = parser.parse_args()
    short, long_ = args.frames
    per_frame = {exe: [] for exe in args.storey}
    data = tempfile.mkdtemp(prefix="storey-frame-cpu-")
    try:
        for rep in range(args.repetitions):
            for exe in args.storey:
                folder = os.path.join(data, f"{rep}-{args.storey.index(exe)}")

                def run(frames):
                    cmd = [exe, "run", "--sample", SAMPLE, "--data", folder, "--frames", str(frames),
                           "--fast", "--yes", "--log-level", "error"]
                    if args.cpu is not None:
                        cmd = ["taskset", "-c", str(args.cpu)] + cmd
                    return cpu_seconds(cmd)

                run(short)  # downloads the update into the folder
                seconds = run(long_) - run(short)
                per_frame[exe].append(seconds / (long_ - short))
    finally:
        shutil.rmtree(data, ignore_errors=True)
    first = statistics.median(per_frame[args.storey[0]])
    for exe in args.storey:
        median = statistics.median(per_frame[exe])
        print(f"{exe}: {median * 1e6:.2f} us CPU per frame (median of {args.repetitions}), "
              f"{median / first:.2f}x the first")


if __name__ == "__main__":
    main()
