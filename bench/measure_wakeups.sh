#!/usr/bin/env bash
# Counts how often one build of zambrik wakes while it waits for a key, on a
# real terminal; builds nothing.
#
#   bench/measure_wakeups.sh [BINARY [SECONDS]]
#
# BINARY defaults to build/core/zambrik, SECONDS (how long each wait is
# watched) to 10; the five-second wait is watched for 3 s of its 5, from
# 0.5 s after the result shows. tmux is the terminal: a pane of 25 x 80 that
# answers the cursor report, takes the keys sent to it and shows the screen.
#
# A process that sleeps in the kernel until a byte comes or its time is up
# wakes only then; one that polls with short rests wakes at every rest. Each
# wake-up and sleep again is one voluntary context switch, so the count in
# /proc/PID/status (voluntary_ctxt_switches), read before and after the
# watched span, gives the wake-ups per second. A process that never sleeps
# at all (a poll that returns at once, again and again) has no voluntary
# switches either: the processor time it used in the span (/proc/PID/stat)
# is shown beside them. Six waits:
#   prompt             'zambrik' at "Type calc>", no key typed
#   prompt_background  the same prompt in a background job of a shell that
#                      waits for it ('sh -m -c "zambrik & wait"'): it waits
#                      to come to the foreground; then the terminal goes
#                      away (tmux kill-server), and the time until the run
#                      has ended is shown
#   wait               'zambrik 3+4' in its five-second wait
#   wait_typed_ahead   the same wait of a typed '3+4' whose Enter came with
#                      one more key, 'z', in one write: that key waits unread
#                      in the terminal all through the wait
#   wait_key_before    'zambrik 3+4 > out.txt' in its five-second wait, a
#                      key typed before the run began waiting unread in the
#                      terminal (output to a file: no cursor report reads it)
#   key_prompt         'zambrik 7\0' at "Beliebige Taste zum Fortsetzen
#                      drücken"
set -euo pipefail

binary=${1:-build/core/zambrik}
seconds=${2:-10}
if [ ! -x "$binary" ]; then
  echo "measure_wakeups.sh: no binary at $binary (build the zambrik target first)" >&2
  exit 2
fi
if ! command -v tmux >/dev/null; then
  echo "measure_wakeups.sh: tmux is needed" >&2
  exit 2
fi
binary=$(realpath "$binary")

work=$(mktemp -d)
socket="$work/tmux.socket"
trap 'tmux -S "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT

now() { date +%s.%N; }

switches() {
  awk '/^voluntary_ctxt_switches/ { print $2 }' "/proc/$1/status"
}

# The processor time the process has used, in clock ticks (user + system:
# fields 14 and 15 of /proc/PID/stat, counted after the command's name).
cpu_ticks() {
  sed -E 's/^.*\) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

# Waits up to 10 s until the pane shows $1.
wait_for_text() {
  local deadline=$((SECONDS + 10))
  until tmux -S "$socket" capture-pane -p -t bench | grep -qF -- "$1"; do
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "measure_wakeups.sh: '$1' never showed" >&2
      tmux -S "$socket" capture-pane -p -t bench >&2
      exit 1
    fi
    sleep 0.05
  done
}

# Starts zambrik with the given command line (CMDLINE) and arguments in a new
# pane; its process id in $pid.
start() {
  local cmdline=$1
  shift
  local quoted
  quoted=$(printf ' %q' "$@")
  rm -f "$work/zambrik.txt"
  tmux -S "$socket" new-session -d -s bench -x 80 -y 25 -c "$work" \
    "exec env -i TERM=screen CMDLINE=$(printf %q "$cmdline") $(printf %q "$binary")$quoted"
  pid=$(tmux -S "$socket" list-panes -t bench -F '#{pane_pid}')
}

stop() {
  tmux -S "$socket" kill-server 2>/dev/null || true
  sleep 0.1
}

# Watches process $pid for $1 seconds; prints one line for the wait named $2.
watch() {
  local span=$1 name=$2
  local before after cpu_before cpu_after start end
  before=$(switches "$pid")
  cpu_before=$(cpu_ticks "$pid")
  start=$(now)
  sleep "$span"
  after=$(switches "$pid")
  cpu_after=$(cpu_ticks "$pid")
  end=$(now)
  awk -v name="$name" -v n=$((after - before)) -v start="$start" -v end="$end" \
    -v cpu=$((cpu_after - cpu_before)) -v hertz="$(getconf CLK_TCK)" \
    'BEGIN { t = end - start;
             printf "%-18s %6d switches in %5.2f s  %8.1f wake-ups/s  %5.1f%% CPU\n",
                    name, n, t, n / t, 100 * cpu / hertz / t }'
}

echo "binary: $binary"

start zambrik
wait_for_text "Type calc>"
sleep 0.5
watch "$seconds" prompt
stop

# Whether process $1 has ended (gone, or a zombie nobody has waited for).
ended() {
  [ ! -e "/proc/$1/stat" ] || [ "$(sed -E 's/^.*\) //' "/proc/$1/stat" | cut -d' ' -f1)" = Z ]
}

tmux -S "$socket" new-session -d -s bench -x 80 -y 25 -c "$work" \
  "exec env -i TERM=screen CMDLINE=zambrik sh -m -c '$(printf %q "$binary") & wait'"
wait_for_text "Type calc>"
pid=$(pgrep -f "^$binary\$" | head -n 1)
sleep 0.5
watch "$seconds" prompt_background
gone=$(now)
stop
until ended "$pid"; do
  if awk -v a="$gone" -v b="$(now)" 'BEGIN { exit !(b - a > 10) }'; then
    echo "prompt_background  still running 10 s after the terminal went" >&2
    kill "$pid" 2>/dev/null || true
    break
  fi
  sleep 0.01
done
if ended "$pid"; then
  awk -v a="$gone" -v b="$(now)" \
    'BEGIN { printf "%-18s ended %.2f s after the terminal went\n", "prompt_background", b - a }'
fi

start "zambrik 3+4" 3+4
wait_for_text "3 + 4 = 7"
sleep 0.5
watch 3 wait
stop

start zambrik
wait_for_text "Type calc>"
tmux -S "$socket" send-keys -t bench -l $'3+4\rz'
wait_for_text "3 + 4 = 7"
sleep 0.5
watch 3 wait_typed_ahead
stop

# The shell waits a second before it starts zambrik; the key comes then.
rm -f "$work/out.txt"
tmux -S "$socket" new-session -d -s bench -x 80 -y 25 -c "$work" \
  "env -i TERM=screen CMDLINE='zambrik 3+4' sh -c 'sleep 1; exec $(printf %q "$binary") 3+4 > out.txt'"
sleep 0.3
tmux -S "$socket" send-keys -t bench -l q
deadline=$((SECONDS + 10))
until grep -qF "3 + 4 = 7" "$work/out.txt" 2>/dev/null; do
  if [ "$SECONDS" -ge "$deadline" ]; then
    echo "measure_wakeups.sh: 'zambrik 3+4 > out.txt' showed no result" >&2
    exit 1
  fi
  sleep 0.05
done
pid=$(pgrep -f "^$binary 3\+4" | head -n 1)
sleep 0.5
watch 3 wait_key_before
stop

start 'zambrik 7\0' '7\0'
wait_for_text "Beliebige Taste"
sleep 0.5
watch "$seconds" key_prompt
stop
