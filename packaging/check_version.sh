#!/usr/bin/env bash
# Checks that the version is written once: in CMakeLists.txt's project(),
# from which the builds give it to the Debian package, zambrik.exe's
# version resource and manifest, the installer and the manual page. Two
# places cannot take it from there and must agree with it:
# - the Debian changelog's newest entry, which dpkg reads;
# - the README's install lines, which name the packages' files (the Debian
#   packages, the Windows installer and zip file, the static tarballs).
# No other file of the tree holds the version.
set -euo pipefail
cd "$(dirname "$0")/.."
fail() {
  echo "check_version.sh: $*" >&2
  exit 1
}
version=$(sed -n 's/^project(zambrik VERSION \([0-9.]*\) .*/\1/p' CMakeLists.txt)
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "CMakeLists.txt's project() has no version MAJOR.MINOR.PATCH"

changelog=$(sed -n '1s/^zambrik (\([^)]*\)).*/\1/p' packaging/changelog)
[ "$changelog" = "$version" ] ||
  fail "packaging/changelog's newest entry is $changelog, the project's version $version"

# Each kind of package is named in the README, always with the version: the
# Debian packages, the Windows installer and zip file, the web page's zip
# file, the static tarballs and the folder in them.
for pattern in 'zambrik_[^ _]*_[a-z0-9]*\.deb' 'zambrik-[^ ]*-win64\.msi' 'zambrik-[^ ]*-win64\.zip' \
  'zambrik-[^ ]*-web\.zip' 'zambrik-[^ /]*-linux-[A-Za-z0-9_]*'; do
  names=$(grep -o "$pattern" README.md | sort -u || true)
  [ -n "$names" ] || fail "README.md names no package file like $pattern"
  while IFS= read -r name; do
    case $name in
      zambrik_"$version"_amd64.deb | zambrik_"$version"_arm64.deb | zambrik_"$version"_armhf.deb) ;;
      zambrik_"$version"_i386.deb | zambrik-"$version"-win64.msi | zambrik-"$version"-win64.zip) ;;
      # The tarballs, and the folder each holds.
      zambrik-"$version"-linux-x86_64 | zambrik-"$version"-linux-i686) ;;
      zambrik-"$version"-linux-aarch64 | zambrik-"$version"-linux-armv7) ;;
      zambrik-"$version"-linux-riscv64 | zambrik-"$version"-linux-ppc64le) ;;
      zambrik-"$version"-linux-s390x | zambrik-"$version"-linux-CPU) ;;
      zambrik-"$version"-web.zip) ;;
      *) fail "README.md names $name, but the version is $version" ;;
    esac
  done <<<"$names"
done

# The version nowhere else: not as a whole word in any other tracked text.
others=$(git grep -n -I -w -F "$version" -- . ':!CMakeLists.txt' ':!packaging/changelog' ':!README.md' || true)
[ -z "$others" ] || fail "the version $version is written again, not taken from CMakeLists.txt:
$others"
others=$(git grep -n -w -F "$version" -- CMakeLists.txt | grep -v '^CMakeLists.txt:[0-9]*:project(' || true)
[ -z "$others" ] || fail "CMakeLists.txt writes the version again: $others"
readme_lines=$(grep -n -w -F "$version" README.md | grep -v -e 'zambrik_[^ _]*_[a-z0-9]*\.deb' \
  -e 'zambrik-[^ ]*-win64\.\(msi\|zip\)' -e 'zambrik-[^ ]*-web\.zip' \
  -e 'zambrik-[^ /]*-linux-[A-Za-z0-9_]*' || true)
[ -z "$readme_lines" ] || fail "README.md writes the version outside a package's name: $readme_lines"
echo "version $version: CMakeLists.txt, the changelog and the README's install lines agree"
