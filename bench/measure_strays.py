#!/usr/bin/env python3
"""Counts the stray files that SIGKILL at random moments leaves; builds nothing.

    bench/measure_strays.py [BINARY [RUNS]]

BINARY defaults to build/core/zambrik, RUNS to 600. Each run replaces an
old LogFile at once: an empty line typed on redirected standard input (no
wait), in a fresh directory that holds only the old zambrik.txt. The run is
killed with SIGKILL at a moment drawn evenly from its whole length (the
median of 50 runs that are not killed), so that some of the kills fall
while the new content is written and put in place. Afterwards the
directory should hold zambrik.txt alone, with the old content or the new;
anything else is a stray file.
"""
import os
import random
import signal
import statistics
import subprocess
import sys
import tempfile
import time

binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/core/zambrik")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 600
if not os.access(binary, os.X_OK):
    sys.exit(f"measure_strays.py: no binary at {binary}")
OLD = b"old content of the log\r\n"


def run_once(directory, kill_after):
    with open(os.path.join(directory, "zambrik.txt"), "wb") as log:
        log.write(OLD)
    start = time.perf_counter()
    process = subprocess.Popen([binary], stdin=subprocess.PIPE,
                               stdout=subprocess.DEVNULL, cwd=directory,
                               env={"CMDLINE": "zambrik"})
    process.stdin.write(b"\r")
    process.stdin.close()
    if kill_after is not None:
        while time.perf_counter() - start < kill_after:
            pass
        process.send_signal(signal.SIGKILL)
    process.wait()
    return time.perf_counter() - start, process.returncode


with tempfile.TemporaryDirectory() as scratch:
    lengths = sorted(run_once(scratch, None)[0] for _ in range(50))
    length = statistics.median(lengths)
    strays = 0
    killed = 0
    kept_old = 0
    for n in range(runs):
        directory = os.path.join(scratch, f"run{n}")
        os.mkdir(directory)
        _, status = run_once(directory, random.uniform(0, length))
        killed += status == -signal.SIGKILL
        names = os.listdir(directory)
        strays += len([name for name in names if name != "zambrik.txt"])
        with open(os.path.join(directory, "zambrik.txt"), "rb") as log:
            content = log.read()
        if content not in (OLD, b"\r\n"):
            print(f"run {n}: the log holds {content!r}")
        kept_old += content == OLD
    print(f"binary: {binary}")
    print(f"median run {length * 1000:.2f} ms; {runs} runs, {killed} killed "
          f"by SIGKILL, {kept_old} left the old log")
    print(f"stray files: {strays}")
