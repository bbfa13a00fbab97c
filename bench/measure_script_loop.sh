#!/usr/bin/env bash
# How long a script's loop of zambrik runs takes when it skips the waits:
# RUNS (100) runs of 'zambrik 3+4' one after another in a shell loop, each
# with ZAMBRIK_WAIT=0, standard input from /dev/null and standard output to
# a file, in one scratch directory, as a batch of commands would call it.
# Every run's output and the log file it leaves are checked; the loop's wall
# time is printed against its target of 2 seconds for 100 runs. Builds
# nothing.
#
#   bench/measure_script_loop.sh [BINARY [RUNS]]
#                                 BINARY defaults to build/core/zambrik
set -euo pipefail

binary=${1:-build/core/zambrik}
runs=${2:-100}
if [ ! -x "$binary" ]; then
  echo "measure_script_loop.sh: no binary at $binary (build the zambrik target first)" >&2
  exit 2
fi
binary=$(realpath "$binary")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
expected=$(printf 'ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik 3+4\r\n3 + 4 = 7\r\n')

start=$EPOCHREALTIME
for ((i = 0; i < runs; i++)); do
  ZAMBRIK_WAIT=0 CMDLINE='zambrik 3+4' "$binary" 3+4 </dev/null >"out.$i"
done
end=$EPOCHREALTIME

for ((i = 0; i < runs; i++)); do
  if [ "$(cat "out.$i")" != "$expected" ]; then
    echo "measure_script_loop.sh: run $i wrote something else:" >&2
    od -c "out.$i" | head >&2
    exit 1
  fi
done
if [ "$(cat zambrik.txt)" != "$(printf '3 + 4 = 7\r\n')" ]; then
  echo "measure_script_loop.sh: the log file holds something else" >&2
  exit 1
fi

seconds=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
echo "binary: $binary"
echo "$runs runs of 'zambrik 3+4' with ZAMBRIK_WAIT=0 in a shell loop: $seconds s"
if [ "$runs" -eq 100 ]; then
  if awk -v s="$seconds" 'BEGIN { exit !(s < 2) }'; then
    echo "  under the target of 2 s"
  else
    echo "  over the target of 2 s" >&2
    exit 1
  fi
fi
