#!/usr/bin/env bash
# Fuzzes both targets side by side for a given time, then sums them up.
#
#   fuzz/campaign.sh SECONDS [JOBS]
#
# JOBS (default 2) is the number of fuzzing processes for each target
# (libFuzzer's -fork). Builds the targets in build-fuzz, then runs copies of
# them in a folder of its own, build-fuzz/campaign-DATE, so that a rebuild
# meanwhile does not change what runs. For each target there:
#   TARGET/corpus   the corpus, grown from fuzz/corpus/TARGET
#   TARGET/         the inputs of faults found (crash-*, leak-*, timeout-*,
#                   oom-*); libFuzzer stops a target at its first fault
#   TARGET.log      libFuzzer's log
# The summary gives each target's executions, coverage (libFuzzer's cov:
# edges and ft: features), corpus size and faults.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
zambrik_install clang-14 libclang-rt-14-dev cmake ninja-build

seconds=${1:?usage: fuzz/campaign.sh SECONDS [JOBS]}
jobs=${2:-2}
cd "$zambrik_root"
cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 >/dev/null
cmake --build build-fuzz -j "$zambrik_jobs" >/dev/null

campaign="build-fuzz/campaign-$(date +%Y%m%d-%H%M%S)"
mkdir -p "$campaign"
targets=(run calculation)
for target in "${targets[@]}"; do
  mkdir -p "$campaign/$target/corpus"
  cp "build-fuzz/${target}_fuzzer" "$campaign/"
  "$campaign/${target}_fuzzer" -fork="$jobs" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$campaign/$target/" \
    "$campaign/$target/corpus" "fuzz/corpus/$target" \
    >"$campaign/$target.log" 2>&1 &
done
echo "campaign in $campaign: ${#targets[@]} targets x $jobs jobs, $seconds s"
status=0
wait || status=$?

total=0
for target in "${targets[@]}"; do
  # Fork mode's status lines: "#EXECS: cov: N ft: N corp: N exec/s: N
  # oom/timeout/crash: N/N/N time: Ns job: N dft_time: N".
  last=$(grep -E '^#[0-9]+: cov:' "$campaign/$target.log" | tail -n 1 || true)
  execs=$(sed -E 's/^#([0-9]+):.*/\1/' <<<"$last")
  faults=$(find "$campaign/$target" -maxdepth 1 -type f | wc -l)
  echo "$target: ${last:-no status line}; fault inputs: $faults"
  total=$((total + ${execs:-0}))
done
echo "executions in all: $total"
exit "$status"
