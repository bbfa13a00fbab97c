#!/usr/bin/env bash
# Runs every example of the manual page, or of a Markdown document such as
# the README, against a zambrik binary and fails when one of them does not
# show what the page says.
#
#   man/check_examples.sh BINARY [PAGE]      PAGE defaults to man/zambrik.1
#
# The examples are the page's literal displays (.Bd -literal ... .Ed; in a
# PAGE whose name ends in .md, the fenced blocks between ``` lines, taken as
# they are, without escapes) of two kinds:
#   - a transcript: its first line starts with "$ ". Its "$ " lines are
#     commands, run one after another by sh in one fresh directory; all the
#     other lines are what they print, in order.
#   - lines "zambrik COMMAND  \(->  LINE": the command, run by sh in a fresh
#     directory, ends with status 0, its last line of output is LINE, and
#     the log file zambrik.txt holds LINE and CR LF.
# Other displays are left alone. The binary is on PATH as zambrik, and is
# also ../bin/zambrik from each run's directory. Output is compared with its
# CR LF line ends as plain line ends; a report's failure position is fixed
# per failing operation, the same on every build, and compared as it is.
# All examples run side by side, since most of them wait five seconds.
set -euo pipefail

binary=$(realpath "$1")
page=${2:-$(dirname "$0")/zambrik.1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
ln -s "$binary" "$work/bin/zambrik"

# Split the page into example files: tN.page (a transcript's lines) and
# aN.command / aN.line (a command and its line), with the page's escapes
# turned into the characters they stand for.
markdown=0
case "$page" in *.md) markdown=1 ;; esac
awk -v dir="$work" -v markdown="$markdown" '
  function fail(message) {
    printf "%s:%d: %s\n", FILENAME, FNR, message > "/dev/stderr"
    failed = 1
    exit 2
  }
  function unescape(text,   out, i, c, name) {
    out = ""
    for (i = 1; i <= length(text); i++) {
      c = substr(text, i, 1)
      if (c != "\\") { out = out c; continue }
      c = substr(text, i + 1, 1)
      name = substr(text, i + 1, 3)
      if (c == "e") { out = out "\\"; i++ }
      else if (c == "-") { out = out "-"; i++ }
      else if (c == "&") { i++ }
      else if (name == "(aq") { out = out "\047"; i += 3 }
      else if (name == "(dq") { out = out "\""; i += 3 }
      else if (name == "(->") { out = out "\001"; i += 3 }
      else fail("an escape this check does not know: " text)
    }
    return out
  }
  function trim(text) {
    sub(/^ +/, "", text)
    sub(/ +$/, "", text)
    return text
  }
  function begin_display() { in_display = 1; first = 1; transcript = 0 }
  function end_display() {
    if (transcript) close(file)
    in_display = 0
  }
  markdown && /^```/ {
    if (in_display) end_display()
    else begin_display()
    next
  }
  !markdown && /^\.Bd -literal/ { begin_display(); next }
  !markdown && /^\.Ed/ { end_display(); next }
  !in_display { next }
  {
    line = markdown ? $0 : unescape($0)
    if (first && substr(line, 1, 2) == "$ ") {
      transcript = 1
      file = dir "/t" ++transcripts ".page"
    }
    first = 0
    if (transcript) {
      print line > file
      next
    }
    arrow = index(line, "\001")
    if (arrow == 0) next
    command = trim(substr(line, 1, arrow - 1))
    if (command !~ /^zambrik /) fail("an example that is no zambrik command: " $0)
    ++arrows
    print command > (dir "/a" arrows ".command")
    print trim(substr(line, arrow + 1)) > (dir "/a" arrows ".line")
    close(dir "/a" arrows ".command")
    close(dir "/a" arrows ".line")
  }
  END {
    if (!failed) printf "%d %d\n", transcripts, arrows > (dir "/counts")
  }
' "$page"
read -r transcripts arrows <"$work/counts"
if [ $((transcripts + arrows)) -eq 0 ]; then
  echo "check_examples.sh: no example found in $page" >&2
  exit 1
fi

plain() { tr -d '\r'; }

# Starts one example in the directory run-NAME, with the binary on PATH and
# standard input from /dev/null; a run that hangs is ended after a minute.
start() {
  local name=$1
  shift
  mkdir "$work/run-$name"
  (
    cd "$work/run-$name"
    status=0
    PATH="$work/bin:$PATH" timeout 60 "$@" </dev/null >"$work/$name.output" 2>&1 ||
      status=$?
    echo "$status" >"$work/$name.status"
  ) &
}

for ((i = 1; i <= transcripts; i++)); do
  sed -n 's/^\$ //p' "$work/t$i.page" >"$work/t$i.sh"
  grep -v '^\$ ' "$work/t$i.page" | plain >"$work/t$i.expected" || true
  start "t$i" sh "$work/t$i.sh"
done
for ((i = 1; i <= arrows; i++)); do
  start "a$i" sh -c "$(cat "$work/a$i.command")"
done
wait

failures=0
report() {
  echo "check_examples.sh: $1" >&2
  failures=$((failures + 1))
}
for ((i = 1; i <= transcripts; i++)); do
  if ! plain <"$work/t$i.output" | diff -u "$work/t$i.expected" - >"$work/t$i.diff"; then
    report "the transcript that starts '$(head -n 1 "$work/t$i.page")' differs:"
    cat "$work/t$i.diff" >&2
  fi
done
for ((i = 1; i <= arrows; i++)); do
  command=$(cat "$work/a$i.command")
  line=$(cat "$work/a$i.line")
  shown=$(plain <"$work/a$i.output" | tail -n 1)
  status=$(cat "$work/a$i.status")
  if [ "$status" != 0 ]; then
    report "$command: status $status, output $(plain <"$work/a$i.output")"
  elif [ "$shown" != "$line" ]; then
    report "$command: shows '$shown', the page says '$line'"
  elif [ "$(od -An -c "$work/run-a$i/zambrik.txt")" != "$(printf '%s\r\n' "$line" | od -An -c)" ]; then
    report "$command: zambrik.txt holds '$(od -An -c "$work/run-a$i/zambrik.txt")'"
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "check_examples.sh: $failures of $((transcripts + arrows)) examples failed" >&2
  exit 1
fi
count=$((transcripts + arrows))
[ "$count" -eq 1 ] && noun=example || noun=examples
echo "$count $noun of $page: as the page says"
