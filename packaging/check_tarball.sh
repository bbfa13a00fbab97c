#!/usr/bin/env bash
# Checks a static tarball made by make_tarball.sh:
#   packaging/check_tarball.sh TARBALL CPU [QEMU]
# - its name is zambrik-VERSION-linux-CPU.tar.gz, its one folder
#   zambrik-VERSION-linux-CPU;
# - it holds exactly the folder, zambrik and zambrik.1, with their modes,
#   owned by root;
# - zambrik is a static binary of that CPU, stripped;
# - zambrik.1 is the manual page with the version in its footer;
# - unpacked, the binary (under QEMU, for another CPU than the host's) runs
#   '3+4': status 0, the result shown and logged.
set -euo pipefail
tarball=$(realpath "$1")
cpu=$2
qemu=${3:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_tarball.sh: $*" >&2
  exit 1
}

version=$(sed -n 's/^project(zambrik VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
name=zambrik-$version-linux-$cpu
[ "$(basename "$tarball")" = "$name.tar.gz" ] || fail "$(basename "$tarball") is not $name.tar.gz"

tar -tvzf "$tarball" | awk '{ print $1, $2, $6 }' >"$work/members"
cat >"$work/expected" <<MEMBERS
drwxr-xr-x 0/0 $name/
-rwxr-xr-x 0/0 $name/zambrik
-rw-r--r-- 0/0 $name/zambrik.1
MEMBERS
diff -u "$work/expected" "$work/members" || fail "the tarball's members differ from those above"

tar -xzf "$tarball" -C "$work"
declare -A machines=([x86_64]=x86-64 [i686]="Intel 80386" [aarch64]="ARM aarch64"
  [armv7]="ARM, EABI5" [riscv64]="RISC-V" [ppc64le]="64-bit PowerPC" [s390x]="IBM S/390")
description=$(file -b "$work/$name/zambrik")
[[ "$description" == *"${machines[$cpu]}"* ]] || fail "zambrik is not for $cpu: $description"
[[ "$description" == *"statically linked"* ]] || fail "zambrik is not static: $description"
[[ "$description" == *", stripped"* ]] || fail "zambrik is not stripped: $description"
sed "s/^\.Os\$/.Os ZAMBRIK $version/" "$source_dir/man/zambrik.1" | cmp - "$work/$name/zambrik.1" ||
  fail "zambrik.1 is not man/zambrik.1 with version $version"

mkdir "$work/run"
# Called by its name, as a user calls it.
status=0
if [ -n "$qemu" ]; then
  (cd "$work/run" && timeout 60 "$qemu" -0 zambrik "$work/$name/zambrik" '3+4' </dev/null >output 2>&1) ||
    status=$?
else
  (cd "$work/run" && PATH="$work/$name:$PATH" timeout 60 zambrik '3+4' </dev/null >output 2>&1) ||
    status=$?
fi
[ "$status" = 0 ] || fail "'3+4' ends with status $status: $(cat "$work/run/output")"
[ "$(cat "$work/run/output")" = "$(printf 'ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik 3+4\r\n3 + 4 = 7\r')" ] ||
  fail "'3+4' shows $(od -c "$work/run/output")"
[ "$(od -An -c "$work/run/zambrik.txt")" = "$(printf '3 + 4 = 7\r\n' | od -An -c)" ] ||
  fail "'3+4' logs $(od -c "$work/run/zambrik.txt")"
echo "$(basename "$tarball"): $(stat -c %s "$tarball") bytes, $description; '3+4' status 0"
