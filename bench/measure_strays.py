#!/usr/bin/env python3
"""Counts what runs ended by a signal at random moments leave; builds nothing.

    bench/measure_strays.py [--signal NAME] [--no-tmpfile] [--one-directory]
                            [--lock-held] [BINARY [RUNS]]

BINARY defaults to build/core/zambrik, RUNS to 600. Each run replaces an
old LogFile at once: an empty line typed on redirected standard input (no
wait), in a directory that holds only the old zambrik.txt and whatever
earlier runs left. The run is sent the signal (SIGKILL unless --signal
says otherwise) at a moment drawn evenly from its whole length (the median
of 50 runs that get none), so that some of the signals fall while the new
content is written and put in place.

--no-tmpfile makes the system refuse files without a name (O_TMPFILE gives
EOPNOTSUPP, through a filter of system calls), as file systems without
them do, so that the fresh file has a name from the start.

Without --one-directory each run has a directory of its own, and every
name in it but zambrik.txt is a stray file. With it, all runs share one
directory, as the runs of one user in one place do, and after the last one
a run that gets no signal follows: what it leaves is what the next run
finds.

--lock-held holds every lock of the runs' directory (flock, exclusive)
all along, as a stalled program might: the median length of 50 runs there
is shown beside that of 50 runs in a directory that nobody locks.

Each run's end is checked against the log: a run that ended with 128 + the
signal's number must have left the old log; one that ended with 0, the new
one. SIGKILL cannot be held: a run it ends may have left either.
"""
import argparse
import ctypes
import fcntl
import os
import platform
import random
import signal
import statistics
import struct
import subprocess
import tempfile
import time

parser = argparse.ArgumentParser()
parser.add_argument("binary", nargs="?", default="build/core/zambrik")
parser.add_argument("runs", nargs="?", type=int, default=600)
parser.add_argument("--signal", default="KILL")
parser.add_argument("--no-tmpfile", action="store_true")
parser.add_argument("--one-directory", action="store_true")
parser.add_argument("--lock-held", action="store_true")
options = parser.parse_args()
binary = os.path.realpath(options.binary)
if not os.access(binary, os.X_OK):
    raise SystemExit(f"measure_strays.py: no binary at {binary}")
sent = getattr(signal, "SIG" + options.signal.upper())
OLD = b"old content of the log\r\n"
NEW = b"\r\n"

# The openat system call's number, and the bit of O_TMPFILE that sets it
# apart from O_DIRECTORY.
OPENAT = {"x86_64": 257, "aarch64": 56}.get(platform.machine())
TMPFILE_BIT = 0o20000000


def refuse_tmpfile():
    """In the child, before the binary starts: O_TMPFILE fails."""
    def statement(code, k, jt=0, jf=0):
        return struct.pack("HBBI", code, jt, jf, k)
    program = b"".join([
        statement(0x20, 0),                 # load the call's number
        statement(0x15, OPENAT, 0, 3),      # openat?
        statement(0x20, 32),                # load the flags (argument 2)
        statement(0x45, TMPFILE_BIT, 0, 1),  # O_TMPFILE among them?
        statement(0x06, 0x00050000 | 95),   # fail with EOPNOTSUPP
        statement(0x06, 0x7FFF0000),        # allow
    ])
    buffer = ctypes.create_string_buffer(program)

    class Program(ctypes.Structure):
        _fields_ = [("len", ctypes.c_ushort), ("filter", ctypes.c_void_p)]
    fprog = Program(len(program) // 8, ctypes.addressof(buffer))
    libc = ctypes.CDLL(None, use_errno=True)
    if libc.prctl(38, 1, 0, 0, 0) != 0 or \
       libc.prctl(22, 2, ctypes.byref(fprog), 0, 0) != 0:
        os._exit(99)


if options.no_tmpfile and OPENAT is None:
    raise SystemExit("measure_strays.py: --no-tmpfile knows only x86_64 and aarch64")


def run_once(directory, signal_after):
    with open(os.path.join(directory, "zambrik.txt"), "wb") as log:
        log.write(OLD)
    start = time.perf_counter()
    process = subprocess.Popen(
        [binary], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
        cwd=directory, env={"CMDLINE": "zambrik"},
        preexec_fn=refuse_tmpfile if options.no_tmpfile else None)
    process.stdin.write(b"\r")
    process.stdin.close()
    if signal_after is not None:
        while time.perf_counter() - start < signal_after:
            pass
        try:
            process.send_signal(sent)
        except ProcessLookupError:
            pass
    process.wait()
    with open(os.path.join(directory, "zambrik.txt"), "rb") as log:
        content = log.read()
    return time.perf_counter() - start, process.returncode, content


def strays_in(directory):
    return {name for name in os.listdir(directory) if name != "zambrik.txt"}


with tempfile.TemporaryDirectory() as scratch:
    lengths = sorted(run_once(scratch, None)[0] for _ in range(50))
    length = statistics.median(lengths)
    shared = os.path.join(scratch, "shared")
    os.mkdir(shared)
    if options.lock_held:
        holder = os.open(shared, os.O_RDONLY | os.O_DIRECTORY)
        fcntl.flock(holder, fcntl.LOCK_EX)
        held = statistics.median(run_once(shared, None)[0] for _ in range(50))
        print(f"median run with the directory's lock held: {held * 1000:.2f} ms")
    left_by_signals = 0
    ended = {}
    wrong = 0
    for n in range(options.runs):
        directory = shared
        if not options.one_directory:
            directory = os.path.join(scratch, f"run{n}")
            os.mkdir(directory)
        before = strays_in(directory)
        _, status, content = run_once(directory, random.uniform(0, length))
        left_by_signals += len(strays_in(directory) - before)
        ended[status] = ended.get(status, 0) + 1
        # 128 + n: the old log; 0: the new one. SIGKILL cannot be held, so a
        # run it ends may have put the new log in place.
        expected = {NEW, OLD} if status == -signal.SIGKILL else \
            {NEW} if status == 0 else {OLD}
        if content not in expected:
            wrong += 1
            print(f"run {n}: ended with {status}, the log holds {content!r}")
    print(f"binary: {binary}")
    print(f"median run {length * 1000:.2f} ms; {options.runs} runs sent "
          f"SIG{options.signal.upper()}"
          f"{', O_TMPFILE refused' if options.no_tmpfile else ''}"
          f"{', in one directory' if options.one_directory else ''}")
    print("ends: " + ", ".join(
        f"{count} by the signal" if status == -sent else
        f"{count} with {status}" for status, count in sorted(ended.items())))
    print(f"runs whose end does not tell what became of the log: {wrong}")
    print(f"stray files left by the runs: {left_by_signals}")
    if options.one_directory:
        print(f"in the directory after the last: {len(strays_in(shared))}")
        _, status, _ = run_once(shared, None)
        print(f"after one more run (ended with {status}): "
              f"{len(strays_in(shared))}")
