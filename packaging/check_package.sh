#!/usr/bin/env bash
# Checks what a built release build installs, then makes the Debian package
# from it and checks that:
#   packaging/check_package.sh BUILD [QEMU]
# - `cmake --install` puts exactly bin/zambrik and share/man/man1/zambrik.1
#   under the prefix, the page with the version in its footer;
# - cpack makes zambrik_<version>_<arch>.deb in BUILD;
# - its fields: section utils, a maintainer, the description, and no
#   dependency, as the static binary needs none;
# - its files, exactly, with their modes and owners; the manual page in it is
#   the page gzipped;
# - lintian finds no error and no warning, and its one override is used;
# - unpacked into a temporary root, its binary runs '3+4' (status 0, the
#   result shown and logged) and '7\0' (status 11, the report, no log file);
#   a build for another CPU (cmake/linux-cross.cmake) names its package by
#   the target's architecture, and its binary runs under QEMU.
set -euo pipefail
build=$(realpath "$1")
qemu=${2:-}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "check_package.sh: $*" >&2
  exit 1
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The manual page as installed: man/zambrik.1 with the version in its
# footer.
sed "s/^\.Os\$/.Os ZAMBRIK $version/" "$source_dir/man/zambrik.1" >"$work/zambrik.1"
! cmp -s "$work/zambrik.1" "$source_dir/man/zambrik.1" || fail "man/zambrik.1 has no bare .Os line"

cmake --install "$build" --prefix "$work/prefix" >"$work/install.log"
(cd "$work/prefix" && find . -type f | sort) >"$work/installed"
printf '%s\n' ./bin/zambrik ./share/man/man1/zambrik.1 | diff -u - "$work/installed" ||
  fail "cmake --install puts other files under the prefix than those above"
cmp "$work/prefix/share/man/man1/zambrik.1" "$work/zambrik.1" ||
  fail "the installed manual page is not man/zambrik.1 with version $version"
[ -x "$work/prefix/bin/zambrik" ] || fail "the installed zambrik cannot be run"
echo "cmake --install: bin/zambrik, share/man/man1/zambrik.1"

arch=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
[ -n "$arch" ] || arch=$(dpkg --print-architecture)
deb=$build/zambrik_${version}_${arch}.deb
rm -f "$build"/zambrik_*.deb
if ! (cd "$build" && cpack -G DEB) >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack failed (its output is above)"
fi
[ -f "$deb" ] || fail "no $(basename "$deb") in $build: $(ls "$build"/*.deb 2>&1)"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = zambrik ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
[ -z "$(field Depends)" ] || fail "Depends: $(field Depends), for a static binary"
[ "$(field Description | head -n 1)" = "one-shot calculator for the command line" ] ||
  fail "Description: $(field Description | head -n 1)"
[ "$(field Description | wc -l)" -ge 5 ] || fail "no long description"

dpkg-deb --contents "$deb" | awk '{ print $1, $2, $6 }' >"$work/files"
cat >"$work/expected" <<'FILES'
drwxr-xr-x root/root ./usr/
drwxr-xr-x root/root ./usr/bin/
-rwxr-xr-x root/root ./usr/bin/zambrik
drwxr-xr-x root/root ./usr/share/
drwxr-xr-x root/root ./usr/share/doc/
drwxr-xr-x root/root ./usr/share/doc/zambrik/
-rw-r--r-- root/root ./usr/share/doc/zambrik/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/zambrik/copyright
drwxr-xr-x root/root ./usr/share/lintian/
drwxr-xr-x root/root ./usr/share/lintian/overrides/
-rw-r--r-- root/root ./usr/share/lintian/overrides/zambrik
drwxr-xr-x root/root ./usr/share/man/
drwxr-xr-x root/root ./usr/share/man/man1/
-rw-r--r-- root/root ./usr/share/man/man1/zambrik.1.gz
FILES
diff -u "$work/expected" "$work/files" || fail "the package's files differ from those above"

root=$work/root
dpkg-deb --extract "$deb" "$root"
gzip -dc "$root/usr/share/man/man1/zambrik.1.gz" | cmp - "$work/zambrik.1" ||
  fail "the package's manual page is not man/zambrik.1 with version $version"

lintian --info --show-overrides "$deb" >"$work/lintian" 2>&1 || true
cat "$work/lintian"
! grep -E '^[EW]: ' "$work/lintian" >/dev/null || fail "lintian finds errors or warnings"
grep -q '^O: zambrik: statically-linked-binary' "$work/lintian" ||
  fail "lintian no longer needs the override of statically-linked-binary"

# The packaged binary, called by its name as a user calls it, each run in a
# directory of its own.
run() {
  mkdir "$work/$1"
  (
    cd "$work/$1"
    status=0
    if [ -n "$qemu" ]; then
      timeout 60 "$qemu" -0 zambrik "$root/usr/bin/zambrik" "$2" </dev/null >output 2>&1 || status=$?
    else
      PATH="$root/usr/bin:$PATH" timeout 60 zambrik "$2" </dev/null >output 2>&1 || status=$?
    fi
    echo "$status" >status
  ) &
}
run sum '3+4'
run division '7\0'
wait
[ "$(cat "$work/sum/status")" = 0 ] || fail "'3+4' ends with status $(cat "$work/sum/status")"
[ "$(cat "$work/sum/output")" = "$(printf 'ZAMBRIK  Output also in zambrik.txt\r\nCmdline=zambrik 3+4\r\n3 + 4 = 7\r')" ] ||
  fail "'3+4' shows $(od -c "$work/sum/output")"
[ "$(od -An -c "$work/sum/zambrik.txt")" = "$(printf '3 + 4 = 7\r\n' | od -An -c)" ] ||
  fail "'3+4' logs $(od -c "$work/sum/zambrik.txt")"
[ "$(cat "$work/division/status")" = 11 ] ||
  fail "'7\\0' ends with status $(cat "$work/division/status")"
grep -q '^Division durch Null in Zeile 450 von Modul ZAMBRIK  an Adresse ' "$work/division/output" ||
  fail "'7\\0' shows $(cat "$work/division/output")"
[ ! -e "$work/division/zambrik.txt" ] || fail "'7\\0' leaves a log file"
echo "the package's binary: '3+4' status 0, '7\\0' status 11"
