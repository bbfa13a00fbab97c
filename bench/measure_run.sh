#!/usr/bin/env bash
# Measures whole runs of one build of zambrik from the outside; builds
# nothing.
#
#   bench/measure_run.sh [BINARY]      BINARY defaults to build/core/zambrik
#
# Two runs, each in a fresh scratch directory with standard input from
# /dev/null, standard output to a file and CMDLINE as the only environment
# entry: the error stop '7\0' (ends at once) and the normal run '3+4' (waits
# its five seconds, then writes the LogFile). Then '3+4' and /bin/true once
# more in a large environment: 100 entries of 100 bytes each before the
# CMDLINE entry, which the search thus finds last.
#
# (a) Instructions: callgrind counts every instruction of the process, from
#     its first to its end, beside /bin/true counted the same way as the floor
#     of any process. Debian's valgrind wrapper sets LD_LIBRARY_PATH and
#     GLIBCXX_FORCE_NEW for the program, which the static C library then
#     parses at start-up; the real valgrind.bin is taken when it is there, so
#     the run sees the environment it is given.
# (b) Heap: valgrind's memcheck and massif put their own malloc in place by
#     preloading it, and a static binary loads nothing, so they see no
#     allocation at all ("0 allocs"; --soname-synonyms=somalloc=NONE does not
#     help, there is no replacement to redirect to). Instead gdb stops at each
#     entry of the C library's allocator (malloc, calloc, realloc, free and
#     the aligned forms; operator new ends in malloc), reads the size asked
#     and, when the call returns, the block given, and keeps the live total
#     and its peak: the bytes that the program's code asks for. Blocks asked
#     before main are the C library's own start-up. At _exit the allocator's
#     own account (malloc_stats) follows: the bytes it took from the system
#     and those still in use, chunk headers and its cache included. A dynamic
#     libstdc++ would reserve a 72704-byte exception pool at load on top; the
#     check that the static binary holds no such pool comes first.
set -euo pipefail

binary=${1:-build/core/zambrik}
if [ ! -x "$binary" ]; then
  echo "measure_run.sh: no binary at $binary (build the zambrik target first)" >&2
  exit 2
fi
binary=$(realpath "$binary")
for tool in valgrind gdb nm readelf; do
  if ! command -v "$tool" >/dev/null; then
    echo "measure_run.sh: $tool is needed" >&2
    exit 2
  fi
done
if [ "$(uname -m)" != x86_64 ]; then
  # The heap probe reads the allocator's arguments from the x86-64 registers.
  echo "measure_run.sh: the heap probe knows only x86-64" >&2
  exit 2
fi
valgrind=$(command -v valgrind.bin || command -v valgrind)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The gdb side of the heap probe.
cat >"$work/heap.py" <<'EOF'
import os
import gdb

MASK = (1 << 64) - 1
REGISTERS = ("$rdi", "$rsi", "$rdx")  # the first three integer arguments


class Heap:
    depth = 0  # inside an allocator already: its inner calls are its own
    in_main = False
    live = {}  # block address -> bytes asked
    live_bytes = 0
    peak_bytes = 0
    main_base = 0  # live when main starts
    main_peak_bytes = 0  # above main_base
    blocks = {"start": 0, "main": 0}
    bytes = {"start": 0, "main": 0}


def argument(n):
    return int(gdb.parse_and_eval(REGISTERS[n])) & MASK


def took(address, size):
    phase = "main" if Heap.in_main else "start"
    Heap.blocks[phase] += 1
    Heap.bytes[phase] += size
    Heap.live[address] = size
    Heap.live_bytes += size
    Heap.peak_bytes = max(Heap.peak_bytes, Heap.live_bytes)
    if Heap.in_main:
        Heap.main_peak_bytes = max(Heap.main_peak_bytes,
                                   Heap.live_bytes - Heap.main_base)


def gave(address):
    if address in Heap.live:
        Heap.live_bytes -= Heap.live.pop(address)


class Returned(gdb.FinishBreakpoint):
    def __init__(self, on_return):
        super().__init__(gdb.newest_frame(), internal=True)
        self.silent = True
        self.on_return = on_return

    def stop(self):
        Heap.depth -= 1
        self.on_return(int(gdb.parse_and_eval("$rax")) & MASK)
        return False

    def out_of_scope(self):
        Heap.depth -= 1


class Allocator(gdb.Breakpoint):
    def __init__(self, name):
        super().__init__(name, internal=True)
        self.silent = True
        self.name = name

    def stop(self):
        if Heap.depth > 0:
            return False
        if self.name == "free":
            gave(argument(0))
            return False
        if self.name == "realloc":
            old, size = argument(0), argument(1)

            def done(address):
                if address != 0 or size == 0:
                    gave(old)
                if address != 0:
                    took(address, size)
        elif self.name == "posix_memalign":
            out, size = argument(0), argument(2)

            def done(result):
                if result & 0xFFFFFFFF == 0:
                    block = gdb.parse_and_eval("*(unsigned long*)%d" % out)
                    took(int(block) & MASK, size)
        else:
            if self.name == "calloc":
                size = argument(0) * argument(1)
            elif self.name == "memalign":
                size = argument(1)
            else:
                size = argument(0)

            def done(address):
                if address != 0:
                    took(address, size)
        Heap.depth += 1
        Returned(done)
        return False


class Main(gdb.Breakpoint):
    def __init__(self):
        super().__init__("main", internal=True)
        self.silent = True

    def stop(self):
        Heap.in_main = True
        Heap.main_base = Heap.live_bytes
        return False


for name in ("malloc", "calloc", "realloc", "free", "memalign",
             "posix_memalign", "valloc", "pvalloc"):
    try:
        Allocator(name)
    except gdb.error:
        pass  # not in this binary, so nothing can call it
Main()


def report(event):
    with open(os.environ["HEAP_FIGURES"], "w") as out:
        out.write("  exit status: %s\n" % getattr(event, "exit_code", "?"))
        out.write("  heap, gdb on the allocator's entry points (bytes asked):\n")
        out.write("    C library start-up, before main: %d blocks, %d bytes\n"
                  % (Heap.blocks["start"], Heap.bytes["start"]))
        out.write("    the program, from main on:       %d blocks, %d bytes;"
                  " peak %d bytes live at once\n"
                  % (Heap.blocks["main"], Heap.bytes["main"],
                     Heap.main_peak_bytes))
        out.write("    whole process: peak %d bytes live; %d bytes still live"
                  " at the end\n" % (Heap.peak_bytes, Heap.live_bytes))


gdb.events.exited.connect(report)
EOF

# The large environment: 100 entries of 100 bytes each ("V001=xxx...").
large_environment=()
for ((i = 1; i <= 100; i++)); do
  entry=$(printf 'V%03d=' "$i")
  while [ ${#entry} -lt 100 ]; do entry+=x; done
  large_environment+=("$entry")
done
# The entries before CMDLINE in a run: none, or the large environment.
before=()

# Instructions of one process under callgrind: the program, then the command
# it is given.
instructions() {
  local program=$1 command=${2-} directory
  directory=$(mktemp -d "$work/run-XXXXXX")
  (
    cd "$directory"
    env -i ${before[@]+"${before[@]}"} "CMDLINE=zambrik $command" \
      "$valgrind" --tool=callgrind \
      --callgrind-out-file="$work/callgrind.out" "$program" ${2+"$command"} \
      </dev/null >"$directory/.output" 2>"$work/callgrind.log" || true
  )
  sed -n 's/^summary: //p' "$work/callgrind.out"
}

# The heap probe on one run of the binary with the given command, which must
# hold no blank. gdb starts the program itself, without a shell between, so
# the program's environment is CMDLINE alone and its standard input and
# output are gdb's: /dev/null and a file.
heap_figures() {
  local command=$1 directory
  directory=$(mktemp -d "$work/run-XXXXXX")
  cat >"$work/gdb.commands" <<EOF
set pagination off
set confirm off
set startup-with-shell off
unset environment
set environment CMDLINE=zambrik $command
source $work/heap.py
break _exit
commands
  silent
  call (void) malloc_stats()
  continue
end
run $command
EOF
  (
    cd "$directory"
    env -i PATH=/usr/bin:/bin HOME="$work" HEAP_FIGURES="$work/heap.figures" \
      gdb --batch -nx -q -x "$work/gdb.commands" "$binary" \
      </dev/null >"$directory/.output" 2>"$work/gdb.log"
  )
  if [ ! -s "$work/heap.figures" ]; then
    echo "measure_run.sh: the heap probe gave nothing; gdb said:" >&2
    cat "$work/gdb.log" >&2
    exit 1
  fi
  cat "$work/heap.figures"
  rm -f "$work/heap.figures"
  # malloc_stats writes to the program's standard error, which is gdb's.
  local system in_use
  system=$(awk '/^Total/ { total = 1 } total && /system bytes/ { print $4 }' \
    "$work/gdb.log")
  in_use=$(awk '/^Total/ { total = 1 } total && /in use bytes/ { print $5 }' \
    "$work/gdb.log")
  echo "  heap, the allocator's own account at _exit (malloc_stats):"
  echo "    taken from the system: ${system:-?} bytes; in use: ${in_use:-?} bytes"
}

echo "binary: $binary"
if readelf -l "$binary" | grep -q INTERP; then
  echo "  linked dynamically"
else
  echo "  linked statically"
fi
if readelf -d "$binary" 2>/dev/null | grep -q 'libstdc++'; then
  echo "  libstdc++ loaded at start: its exception pool (72704 bytes) is in the start-up heap"
elif nm -C "$binary" 2>/dev/null | grep -q emergency_pool; then
  echo "  the C++ exception emergency pool is linked in (72704 bytes at start-up)"
else
  echo "  no C++ exception emergency pool linked in (nm: no emergency_pool)"
fi
echo "valgrind: $valgrind"
echo

echo "== /bin/true"
echo "  instructions, callgrind, whole process: $(instructions /bin/true)"
echo

for command in '7\0' '3+4'; do
  echo "== zambrik $command"
  echo "  instructions, callgrind, whole process: $(instructions "$binary" "$command")"
  heap_figures "$command"
  echo
done

echo "== the large environment: 100 entries of 100 bytes before CMDLINE"
before=("${large_environment[@]}")
true_large=$(instructions /bin/true | awk '{ print $1 }')
run_large=$(instructions "$binary" '3+4' | awk '{ print $1 }')
echo "  /bin/true, instructions, callgrind, whole process: $true_large"
echo "  zambrik 3+4, instructions, callgrind, whole process: $run_large"
awk -v run="$run_large" -v floor="$true_large" \
  'BEGIN { printf "  zambrik 3+4 / /bin/true: %.3f\n", run / floor }'
