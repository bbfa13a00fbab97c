#!/usr/bin/env bash
# Writes the seed corpus of the fuzz targets into fuzz/corpus/ (run and
# calculation), from the cases below. The seeds are kept in the tree; run
# this again after changing the cases or an input layout.
set -euo pipefail
corpus="$(cd "$(dirname "$0")" && pwd)/corpus"
mkdir -p "$corpus/run" "$corpus/calculation"

# --- run_fuzzer: the layout of fuzz/run_fuzzer.cpp ---------------------------
# Flags.
input_console=1 output_console=2 typed=4 cmdline=8 old_log=16 log_dir=32
short_write=64

# The texts at the front, each ended by FuzzedDataProvider's "\" and a byte
# other than "\"; a backslash inside a text is written twice.
texts() {
  local text
  for text in "$@"; do
    printf '%s' "${text//\\/\\\\}"
    printf '\\|'
  done
}

# One byte for each number, given as the byte's value.
bytes() {
  local value
  for value in "$@"; do printf "\\x$(printf %02x "$value")"; done
}

# run_seed NAME FLAGS OPEN_ERROR WRITE_ERROR ROWS COLUMNS ROW COLUMN \
#          ENTRIES ARGUMENTS KEYS "TICKS..." -- TEXTS...
# TICKS are the ticks before each key; the texts are the environment
# entries, the arguments (when not typed), the keys' bytes interleaved as
# they are read, the old LogFile's content and the redirected input.
run_seed() {
  local name=$1 flags=$2 open=$3 write=$4 rows=$5 columns=$6 row=$7 column=$8
  local entries=$9 arguments=${10} keys=${11} ticks=${12}
  shift 13
  # The numbers are read from the back, the first one read last in the file.
  local numbers=("$flags" "$open" "$write" $((rows - 2)) $((columns - 1))
    $((row - 1)) $((column - 1)) "$entries" "$arguments")
  if ((flags & typed)); then numbers+=("$keys"); fi
  local tick
  for tick in $ticks; do numbers+=("$tick"); done
  local reversed=() i
  for ((i = ${#numbers[@]} - 1; i >= 0; i--)); do reversed+=("${numbers[i]}"); done
  { texts "$@"; bytes "${reversed[@]}"; } >"$corpus/run/$name"
}

run_seed arguments_redirected $cmdline 0 0 25 80 1 1 1 1 0 "" -- \
  "zambrik 3+4" "3+4" "" ""
run_seed arguments_on_screen $((input_console | output_console | cmdline)) \
  0 0 25 80 10 1 1 2 0 "" -- "zambrik sqr 2" "sqr" "2" "" ""
run_seed typed_line $((input_console | output_console | typed | cmdline)) \
  0 0 25 80 25 1 1 0 5 "1 1 1 1 20" -- "zambrik" "3" "+" "4" $'\r' " " "" ""
run_seed typed_backspace_escape \
  $((input_console | output_console | typed | cmdline)) 0 0 25 80 24 1 1 0 4 \
  "1 1 1 1" -- "zambrik" "1" $'\x7f' $'\x1b[D' $'\x1b' "" ""
run_seed operator_list $((output_console | cmdline)) 0 0 25 80 25 1 1 1 0 "" \
  -- "zambrik ?" "?" "" ""
run_seed error_key_prompt $((input_console | output_console | typed | cmdline)) \
  0 0 25 80 12 1 1 0 6 "1 1 1 1 1 5" -- "zambrik" "7" "\\" "0" $'\r' \
  $'\x1bOP' "x" "" ""
run_seed no_cmdline 0 0 0 25 80 1 1 1 1 0 "" -- "PATH=/bin" "3+4" "" ""
run_seed open_fault_old_log $((cmdline | old_log)) 5 0 25 80 1 1 1 1 0 "" -- \
  "zambrik 3+4" "3+4" "old" ""
run_seed write_fault $((cmdline | old_log)) 0 1 25 80 1 1 1 1 0 "" -- \
  "zambrik 2^10" "2^10" "old" ""
run_seed short_write $((cmdline | short_write)) 0 0 25 80 1 1 1 1 0 "" -- \
  "zambrik pi" "pi" "" ""
run_seed log_is_directory $((cmdline | log_dir)) 0 0 25 80 1 1 1 1 0 "" -- \
  "zambrik 3+4" "3+4" "" ""
run_seed redirected_input $cmdline 0 0 25 80 1 1 1 0 0 "" -- \
  "zambrik" "" $'12 and 10\r\n'
run_seed redirected_input_on_screen $((output_console | cmdline)) 0 0 25 80 \
  25 1 2 0 0 "" -- "zambrik" "HOME=/" "" $'dec2bin 10\r'
run_seed conversions $((output_console | cmdline)) 0 0 25 80 3 1 1 3 0 "" -- \
  "zambrik dec2&h 255" "dec2&h" "255" "&h2dec ff" "" ""
run_seed tiny_screen $((output_console | cmdline)) 0 0 2 1 2 1 1 1 0 "" -- \
  "zambrik 1e16+1" "1e16+1" "" ""
run_seed narrow_screen $((output_console | cmdline)) 0 0 5 13 5 7 1 1 0 "" -- \
  "zambrik ?" "?" "" ""
run_seed log_in_missing_directory $cmdline 0 0 25 80 1 1 1 1 0 "" -- \
  "nodir/zambrik 3+4" "3+4" "" ""
run_seed drive_prefix $cmdline 0 0 25 80 1 1 1 1 0 "" -- \
  'C:\TOOLS\ZAMBRIK.EXE 3+4' "3+4" "" ""
run_seed bad_log_name $cmdline 0 0 25 80 1 1 1 1 0 "" -- \
  "a+b 3+4" "3+4" "" ""
run_seed utf8_typed $((input_console | output_console | typed | cmdline)) \
  0 0 25 80 25 1 1 0 3 "1 1 1" -- "zambrik" "ä" "€" $'\r' "" ""

# --- calculation_fuzzer -------------------------------------------------------
calculation_seed() {
  printf '%s' "$2" >"$corpus/calculation/$1"
}
n=0
for command in '3+4' '7-2' '3*-2' '3 x 4' '7/2' '7\2' '7:2' '2^10' 'sqr 2' \
  'sin 1' 'cos 3' '-7 mod 2' '12 and 10' '12 or 3' 'pi' 'dec2bin 10' \
  'bin2dec 1010' 'dec2&h 255' '&h2dec ff' 'empty' 'hello' '1e16+1' \
  '0.1+0.2' '&hff+&o17' '5%+40000&' '7\0' 'sqr -1' '1e400+1' '2.5%+1' \
  '1,5*2' '"3" + "4"' '2^-1074' '-8^(1/3)' 'dec2bin -1' 'bin2dec 2' \
  '&h2dec ffffffffff'; do
  n=$((n + 1))
  calculation_seed "command_$(printf %02d $n)" "0$command"
done
# Numbers: a double, a 16-bit and a 32-bit integer as the machine stores them
# (little-endian), given in hexadecimal, then a text read as a number.
little_endian() {
  local hex=$1 i
  for ((i = ${#hex} - 2; i >= 0; i -= 2)); do printf "\\x${hex:i:2}"; done
}
number_seed() {
  local name=$1 double=$2 small=$3 whole=$4 text=$5
  {
    printf '1'
    little_endian "$double"
    little_endian "$small"
    little_endian "$whole"
    printf '%s' "$text"
  } >"$corpus/calculation/$name"
}
number_seed numbers_tenth 3fb999999999999a 0007 000000ff '  -12.5e1x'
number_seed numbers_1e16 4341c37937e08000 8000 00000000 '&hffff&'
number_seed numbers_negative_zero 8000000000000000 ffff 7fffffff '40000%'
number_seed numbers_largest 7fefffffffffffff 7fff ffffffff \
  '1.7976931348623158e308'
number_seed numbers_smallest 0000000000000001 0000 80000000 '&o777'
number_seed numbers_third 3fd5555555555555 0064 00010000 \
  '0.1234567890123456789'
