#!/usr/bin/env python3
"""Races the log's name against the superuser's runs; builds nothing.

    bench/measure_race.py [BINARY [RUNS]]

Run as the superuser. BINARY defaults to build/core/zambrik, RUNS to 600
for each directory. The user 'nobody' may write the log's directory (its
own home, or a sticky directory that everyone may write) and exchanges the
log's name, again and again (renameat2 with RENAME_EXCHANGE), with a
symbolic link to a file of the superuser's (a new link whenever a run's
rename took the old one's place), while the superuser's runs
write the log: each an empty line typed on redirected standard input, so
that it writes at once. After each run the superuser's file is looked at:
its owner, group and mode must never change; its content may, as a write
through a link planted there would change it, except in the sticky
directory where the kernel refuses such links (fs.protected_symlinks=1).
"""
import ctypes
import mmap
import os
import platform
import shutil
import struct
import subprocess
import sys
import tempfile

binary = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else "build/core/zambrik")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 600
if not os.access(binary, os.X_OK):
    raise SystemExit(f"measure_race.py: no binary at {binary}")
if os.geteuid() != 0:
    raise SystemExit("measure_race.py: run it as the superuser")
RENAMEAT2 = {"x86_64": 316, "aarch64": 276}.get(platform.machine())
if RENAMEAT2 is None:
    raise SystemExit("measure_race.py: knows renameat2 only on x86_64 and aarch64")
NOBODY = 65534
SECRET = b"the superuser's\n"
with open("/proc/sys/fs/protected_symlinks") as setting:
    protected_symlinks = int(setting.read())


def start_swapper(directory, target, counter):
    child = os.fork()
    if child != 0:
        return child
    os.setgroups([])
    os.setgid(NOBODY)
    os.setuid(NOBODY)
    libc = ctypes.CDLL(None, use_errno=True)
    # SIGKILL when the script ends; after the change of user, which clears it.
    libc.prctl(1, 9)
    a = os.path.join(directory, "zambrik.txt").encode()
    b = os.path.join(directory, "swap").encode()
    exchange = libc.syscall
    count = 0
    while True:
        for _ in range(64):
            count += exchange(RENAMEAT2, -100, a, -100, b, 2) == 0  # RENAME_EXCHANGE
        counter[:8] = struct.pack("q", count)
        # A run's rename put a file in the link's place: a new link.
        if not os.path.islink(a) and not os.path.islink(b):
            os.unlink(b)
            os.symlink(target, b)


scratch = tempfile.mkdtemp(prefix="zambrik-race-")
try:
    os.chmod(scratch, 0o711)
    os.mkdir(os.path.join(scratch, "root"), 0o700)
    secret = os.path.join(scratch, "root", "secret")
    with open(secret, "wb") as out:
        out.write(SECRET)
    os.chmod(secret, 0o600)
    print(f"binary: {binary}; fs.protected_symlinks={protected_symlinks}")
    for name, mode, owner in (("home", 0o755, NOBODY), ("sticky", 0o1777, 0)):
        directory = os.path.join(scratch, name)
        os.mkdir(directory)
        os.chmod(directory, mode)
        os.chown(directory, owner, owner)
        log = os.path.join(directory, "zambrik.txt")
        with open(log, "wb") as out:
            out.write(b"nobody's\n")
        os.chown(log, NOBODY, NOBODY)
        os.chmod(log, 0o666)
        os.symlink(secret, os.path.join(directory, "swap"))
        os.lchown(os.path.join(directory, "swap"), NOBODY, NOBODY)
        counter = mmap.mmap(-1, 8)
        swapper = start_swapper(directory, secret, counter)
        ends = {}
        taken = 0
        written = 0
        for _ in range(runs):
            status = subprocess.run(
                [binary], input=b"\r", stdout=subprocess.DEVNULL,
                cwd=directory, env={"CMDLINE": "zambrik"}).returncode
            ends[status] = ends.get(status, 0) + 1
            info = os.lstat(secret)
            if (info.st_uid, info.st_gid, info.st_mode & 0o7777) != (0, 0, 0o600):
                taken += 1
                os.chown(secret, 0, 0)
                os.chmod(secret, 0o600)
            with open(secret, "rb") as now:
                if now.read() != SECRET:
                    written += 1
                    with open(secret, "r+b") as out:
                        out.write(SECRET)
                        out.truncate()
        os.kill(swapper, 9)
        os.waitpid(swapper, 0)
        exchanges = struct.unpack("q", counter[:8])[0]
        strays = [n for n in os.listdir(directory) if n not in ("zambrik.txt", "swap")]
        print(f"{name} ({oct(mode)}): {runs} runs, ends "
              + ", ".join(f"{c} with {s}" for s, c in sorted(ends.items()))
              + f"; {exchanges} exchanges; the superuser's file given another"
              f" owner, group or mode {taken} times, written through the link"
              f" {written} times; {len(strays)} stray files {strays}")
finally:
    shutil.rmtree(scratch)
