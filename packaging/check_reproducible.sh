#!/usr/bin/env bash
# Checks that a release is reproducible: the commit checked out, cloned twice
# into two folders of different names and depths, released by scripts/release
# in each, the first with the other CPUs' tests built too (--with-tests, for
# scripts/test-cpus), the second without them and with its clock a year
# ahead, under the umasks 022 and 077, gives the same bytes in dist/, and the same POSIX binaries (of
# every CPU) and zambrik.exe, stripped and not, and the web page's program.
# What differs is shown by diffoscope. Both releases are signed with one
# throwaway key, made in a temporary GNUPGHOME: everything is compared but
# the signatures, which hold the time they were made. The detached and the
# inline ones are left out; the RPM packages, which hold theirs, are compared
# with it taken away (rpmsign --delsign), and the rpm repository's metadata,
# which hold the signed packages' hashes, as made again for those.
#   packaging/check_reproducible.sh WORK
# WORK is emptied first and keeps the two clones.
set -euo pipefail
source "$(dirname "$0")/../scripts/setup.sh"
zambrik_install git diffoscope-minimal faketime gnupg rpm
work=$(realpath -m "$1")
rm -rf "$work"
mkdir -p "$work"
commit=$(git -C "$zambrik_root" rev-parse HEAD)
if [ -n "$(git -C "$zambrik_root" status --porcelain)" ]; then
  echo "check_reproducible.sh: the tree has changes; the commit $commit is checked without them" >&2
fi

GNUPGHOME=$(mktemp -d)
export GNUPGHOME
trap 'gpgconf --kill all 2>/dev/null; rm -rf "$GNUPGHOME"' EXIT
gpg --batch --quiet --passphrase '' --quick-gen-key \
  "ZAMBRIK reproducibility check <reproducible@zambrik.invalid>" rsa3072 sign never >/dev/null 2>&1
ZAMBRIK_SIGNING_KEY=$(gpg --batch --with-colons --list-secret-keys 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }')
export ZAMBRIK_SIGNING_KEY

# release FOLDER UMASK OPTIONS [COMMAND...]: the commit cloned into FOLDER
# and released there with scripts/release's OPTIONS (one word, or ""),
# under COMMAND if given.
release() {
  local folder=$1 mask=$2 options=$3
  shift 3
  git clone --quiet --no-checkout "$zambrik_root" "$folder"
  git -C "$folder" checkout --quiet --detach "$commit"
  (umask "$mask" && cd "$folder" && "$@" scripts/release $options >"$folder.log" 2>&1) || {
    cat "$folder.log" >&2
    echo "check_reproducible.sh: scripts/release failed in $folder (its output is above)" >&2
    exit 1
  }
}
one=$work/one
two=$work/second-clone/of/the/same/commit
mkdir -p "$(dirname "$two")"
release "$one" 022 --with-tests
# The second one at another time: its clock (libfaketime's, for every
# program of the build) a year and a day ahead, so that no date, not only
# no second, of the clock reaches the files.
release "$two" 077 "" faketime -f +366d

# What is compared: everything in dist/, and the programs as built.
compared=(build-release/posix/core/zambrik
  build-release/windows/core/zambrik.exe
  build-release/windows/packaging/windows/files/zambrik.exe
  build-release/web/site/zambrik.wasm build-release/web/site/zambrik.js)
# The programs for the other CPUs, as built.
cross_cpus=$(zambrik_cpus cross)
for cpu in $cross_cpus; do
  compared+=("build-release/$cpu/core/zambrik")
done
# Everything in dist/ but the signatures, and the RPM packages and the rpm
# repository's metadata apart. (A plain list, not process substitution,
# which needs /dev/fd.)
signatures="SHA256SUMS.asc apt/dists/stable/InRelease apt/dists/stable/Release.gpg rpm/repodata/repomd.xml.asc"
list_files() { (cd "$1" && find . -type f | sed 's|^\./||' | LC_ALL=C sort); }
files=$(list_files "$one/dist")
[ "$files" = "$(list_files "$two/dist")" ] || {
  echo "check_reproducible.sh: the two dist/ hold other files:" $files "against" \
    $(list_files "$two/dist") >&2
  exit 1
}
for signature in $signatures; do
  grep -qxF "$signature" <<<"$files" || {
    echo "check_reproducible.sh: the release has no $signature" >&2
    exit 1
  }
done
while IFS= read -r file; do
  case " $signatures " in *" $file "*) continue ;; esac
  case $file in rpm/*.rpm | rpm/repodata/*) continue ;; esac
  compared+=("dist/$file")
done <<<"$files"
# The rpm repository without the packages' signatures: the packages, their
# metadata made again (packaging/rpm/make_repodata) and zambrik.repo.
for release in "$one" "$two"; do
  unsigned=$release/rpm-unsigned
  rm -rf "$unsigned"
  mkdir "$unsigned"
  cp "$release"/dist/rpm/*.rpm "$unsigned/"
  rpmsign --delsign "$unsigned"/*.rpm >/dev/null
  url=$(sed -n 's|^baseurl=\(.*\)/rpm$|\1|p' "$release/dist/rpm/zambrik.repo")
  (cd "$release" && SOURCE_DATE_EPOCH=$(git log -1 --format=%ct) \
    packaging/rpm/make_repodata "$unsigned" "$url")
done
unsigned_files=$(list_files "$one/rpm-unsigned")
while IFS= read -r file; do
  compared+=("rpm-unsigned/$file")
done <<<"$unsigned_files"
different=0
for file in "${compared[@]}"; do
  if cmp -s "$one/$file" "$two/$file"; then
    echo "same: $file ($(stat -c %s "$one/$file") bytes)"
  else
    echo "DIFFERENT: $file" >&2
    diffoscope --no-progress "$one/$file" "$two/$file" >&2 || true
    different=$((different + 1))
  fi
done
if [ "$different" -gt 0 ]; then
  echo "check_reproducible.sh: $different file(s) differ between two builds of $commit" >&2
  exit 1
fi
echo "reproducible: ${#compared[@]} files the same in two builds of $commit," \
  "signatures aside: not compared, as they hold their time: $signatures;" \
  "the RPM packages compared without theirs, in rpm-unsigned/ with their metadata"
