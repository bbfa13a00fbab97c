#!/usr/bin/env bash
# Makes the static tarball of a built Linux build, for those who install
# without a package manager:
#   packaging/make_tarball.sh BUILD CPU DIST
# DIST/zambrik-VERSION-linux-CPU.tar.gz holds the folder
# zambrik-VERSION-linux-CPU with the program, stripped, and its manual page
# with the version in its footer: zambrik and zambrik.1. CPU is the machine
# as `uname -m` spells it. The same build gives the same bytes: the members
# in a fixed order, modes 0755 and 0644 whatever the umask, owned by root,
# dated SOURCE_DATE_EPOCH (the epoch when unset), gzip without a name or a
# time.
set -euo pipefail
build=$(realpath "$1")
cpu=$2
dist=$(realpath "$3")
cache_value() {
  sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"
}
version=$(cache_value CMAKE_PROJECT_VERSION)
strip=$(cache_value CMAKE_STRIP)
[ -n "$version" ] && [ -n "$strip" ] || {
  echo "make_tarball.sh: $build has no project version or strip in its cache" >&2
  exit 1
}
name=zambrik-$version-linux-$cpu
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/$name"
"$strip" -o "$work/$name/zambrik" "$build/core/zambrik"
cp "$build/packaging/zambrik.1" "$work/$name/zambrik.1"
chmod 0755 "$work/$name" "$work/$name/zambrik"
chmod 0644 "$work/$name/zambrik.1"
tar -C "$work" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@${SOURCE_DATE_EPOCH:-0}" -cf - "$name" |
  gzip -9n >"$dist/$name.tar.gz"
