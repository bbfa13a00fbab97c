#!/usr/bin/env python3
"""Many runs write one log in place at once; builds nothing.

    bench/measure_writers.py [BINARY [ROUNDS [RUNS]]]

Run as the superuser. BINARY defaults to build/core/zambrik, ROUNDS to 100,
RUNS (the runs at once) to 50. For each way a log is written in place (its
name a symbolic link, the file with a second hard link, a file of the
superuser's that 'nobody' may write but cannot give a fresh file's owner,
a file of nobody's in a directory that takes no new file of nobody's),
each round starts RUNS runs together, each with a line of another length
('1 + 1', '1000022 + 1', ...). Each run has a pseudo-terminal of its own as
its controlling terminal, and one byte typed there ends their five-second
waits together, so that their writes meet. After each round the log must
hold one run's whole line and nothing else: the script counts the rounds
where it does not, the exit statuses and the stray files.
"""
import fcntl
import os
import pty
import shutil
import subprocess
import sys
import tempfile
import termios
import time

binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/core/zambrik")
rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 100
runs = int(sys.argv[3]) if len(sys.argv) > 3 else 50
if not os.access(binary, os.X_OK):
    raise SystemExit(f"measure_writers.py: no binary at {binary}")
if os.geteuid() != 0:
    raise SystemExit("measure_writers.py: run it as the superuser")
NOBODY = 65534


def expression(i):
    # Lines of many lengths, so that a cut to one run's length over another
    # run's bytes shows.
    return f"{10 ** (i % 8) + i}+1"


def start(directory, expr, as_nobody):
    master, slave = pty.openpty()
    if as_nobody:
        os.fchown(slave, NOBODY, NOBODY)

    def become_run():
        os.setsid()
        fcntl.ioctl(0, termios.TIOCSCTTY, 0)
        if as_nobody:
            os.setgroups([])
            os.setgid(NOBODY)
            os.setuid(NOBODY)

    process = subprocess.Popen(
        [binary, expr], stdin=slave, stdout=subprocess.DEVNULL,
        stderr=subprocess.DEVNULL, cwd=directory,
        env={"CMDLINE": f"zambrik {expr}"}, preexec_fn=become_run)
    os.close(slave)
    return process, master


def round_of(directory, expressions, as_nobody):
    started = [start(directory, e, as_nobody) for e in expressions]
    # Every run is in its wait by now; the byte ends it.
    time.sleep(0.5)
    for _, master in started:
        os.write(master, b"x")
    statuses = []
    for process, master in started:
        statuses.append(process.wait())
        os.close(master)
    return statuses


scratch = tempfile.mkdtemp(prefix="zambrik-writers-")
try:
    os.chmod(scratch, 0o755)
    expressions = [expression(i) for i in range(runs)]
    # Each run's line, as a run alone writes it.
    alone = os.path.join(scratch, "alone")
    os.mkdir(alone)
    lines = set()
    for e in expressions:
        round_of(alone, [e], False)
        with open(os.path.join(alone, "zambrik.txt"), "rb") as log:
            lines.add(log.read())
    print(f"binary: {binary}; {rounds} rounds of {runs} runs at once, "
          f"{len(lines)} different lines")
    for case in ("symbolic link", "hard links", "owner as nobody",
                 "directory that takes no new file"):
        directory = os.path.join(scratch, case.replace(" ", "-"))
        os.mkdir(directory)
        log = os.path.join(directory, "zambrik.txt")
        target = log
        as_nobody = False
        if case == "symbolic link":
            target = os.path.join(directory, "target.txt")
            os.symlink("target.txt", log)
        with open(target, "wb") as out:
            out.write(b"old content\r\n")
        if case == "hard links":
            os.link(log, os.path.join(directory, "other.txt"))
        if case == "owner as nobody":
            os.chmod(directory, 0o777)
            os.chmod(log, 0o666)
            as_nobody = True
        if case == "directory that takes no new file":
            os.chown(log, NOBODY, NOBODY)
            os.chmod(directory, 0o755)
            as_nobody = True
        known = set(os.listdir(directory))
        broken = 0
        examples = []
        ends = {}
        began = time.perf_counter()
        for _ in range(rounds):
            for status in round_of(directory, expressions, as_nobody):
                ends[status] = ends.get(status, 0) + 1
            with open(target, "rb") as out:
                content = out.read()
            if content not in lines:
                broken += 1
                if len(examples) < 3:
                    examples.append(content)
        strays = sorted(set(os.listdir(directory)) - known)
        print(f"{case}: {broken} of {rounds} rounds without one whole line "
              f"{examples if examples else ''}; ends "
              + ", ".join(f"{c} with {s}" for s, c in sorted(ends.items()))
              + f"; {len(strays)} stray files; "
              f"{time.perf_counter() - began:.0f} s")
finally:
    shutil.rmtree(scratch)
