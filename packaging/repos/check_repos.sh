#!/usr/bin/env bash
# Checks a release's repositories and manifests as users install from them,
# on this machine:
#   packaging/repos/check_repos.sh DIST WORK
# DIST is a release's dist/ (scripts/release); WORK is emptied first and
# keeps what the checks make. The release's repositories are made again from
# DIST's packages (packaging/repos/make_repos) for the address where WORK's
# copy is served, 127.0.0.1, and signed with a throwaway key made in a
# temporary GNUPGHOME, removed at the end; so is a second key, which is not
# the repository's. Then:
#   - every RPM package passes rpm -K, and rpmlint says nothing but what
#     zambrik.spec justifies;
#   - SHA256SUMS.asc verifies with the public key, as the README shows, and
#     fails for a changed SHA256SUMS; sha256sum -c fails for a changed file;
#   - winget's and Scoop's manifests: they parse, they have every field
#     their formats require, their hashes are the files', their versions and
#     codes the MSI's (packaging/repos/check_manifests.py);
#   - apt, in a fresh Debian 12 root (packaging/repos/debian_root.sh):
#     the keyring and the source added, apt-get update, apt-get install
#     zambrik, zambrik 3+4; a newer version (the commit built again with
#     another version number) taken by apt-get upgrade; a changed package,
#     a changed Release and the repository signed with the other key
#     refused, with apt's error shown;
#   - dnf --installroot and zypper --root, with the key imported and gpgcheck
#     on: install, zambrik 3+4, upgrade to the newer version; a changed
#     package refused, and a package signed by the other key in metadata
#     signed by the right one.
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"
zambrik_install gnupg rpm rpmlint createrepo-c dnf zypper python3 python3-yaml \
  msitools cmake ninja-build g++ dpkg-dev file git
fail() {
  echo "check_repos.sh: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || fail "debootstrap, chroot and the package managers' roots need root"
dist=$(realpath "$1")
work=$(realpath -m "$2")
here=$zambrik_root/packaging
rm -rf "$work"
mkdir -p "$work"
# The release's time stamps are its commit's (scripts/release).
SOURCE_DATE_EPOCH=$(git -C "$zambrik_root" log -1 --format=%ct)
export SOURCE_DATE_EPOCH
started=$SECONDS
timed() {
  echo "$1: $((SECONDS - started)) s"
  started=$SECONDS
}

GNUPGHOME=$(mktemp -d)
export GNUPGHOME
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null
  # The agents of the keyrings gpg used: the throwaway keys', the user's and
  # dnf's own.
  local home
  for home in "$GNUPGHOME" "$work/user-gnupg" "$work"/dnf-cache/*/pubring; do
    [ -d "$home" ] && gpgconf --homedir "$home" --kill all 2>/dev/null
  done
  rm -rf "$GNUPGHOME"
}
trap cleanup EXIT
# make_key NAME: a key that only signs, with no passphrase; prints its
# fingerprint.
make_key() {
  gpg --batch --quiet --passphrase '' --quick-gen-key "$1" rsa3072 sign never >/dev/null 2>&1
  gpg --batch --with-colons --list-secret-keys "$1" 2>/dev/null | awk -F: '$1 == "fpr" { print $10; exit }'
}
key=$(make_key "ZAMBRIK test key <test@zambrik.invalid>")
other_key=$(make_key "Somebody else <else@zambrik.invalid>")

# dist/ served on 127.0.0.1: WORK/www is a link to the release served.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
url=http://127.0.0.1:$port
serve() { ln -sfn "$1" "$work/www"; }
serve "$work/dist"
python3 -m http.server --bind 127.0.0.1 --directory "$work/www" "$port" \
  >"$work/http.log" 2>&1 &
server=$!

# publish FOLDER: FOLDER's packages and files as a release, its repositories
# and manifests made and signed for the served address.
publish() {
  ZAMBRIK_RELEASE_URL=$url ZAMBRIK_SIGNING_KEY=$key \
    "$here/repos/make_repos" "$1" >"$1.log" 2>&1 || {
    cat "$1.log" >&2
    fail "make_repos failed for $1 (its output is above)"
  }
}
mkdir "$work/dist"
(cd "$dist" && cp -- zambrik_*.deb zambrik-*.tar.gz zambrik-*-win64.* zambrik-*-web.zip \
  SHA256SUMS "$work/dist/")
publish "$work/dist"
tail -1 "$work/dist.log"
# No secret key left the keyring: the release holds public keys only.
for public in apt/zambrik-archive-keyring.gpg rpm/RPM-GPG-KEY-zambrik zambrik-signing-key.asc; do
  packets=$(gpg --batch --list-packets "$work/dist/$public")
  grep -q '^:public key packet:' <<<"$packets" || fail "$public holds no public key"
  ! grep -q 'secret' <<<"$packets" || fail "$public holds a secret key"
done
! grep -rlI 'PRIVATE KEY' "$work/dist" || fail "the files above hold a private key"
timed "the release's repositories made again for $url and signed"

# Without a key: the same files but the signatures and the public keys, and
# the last line says so.
mkdir "$work/unsigned"
cp "$work"/dist/zambrik_*.deb "$work"/dist/zambrik-*.tar.gz "$work"/dist/zambrik-*-win64.* \
  "$work"/dist/zambrik-*-web.zip "$work/dist/SHA256SUMS" "$work/unsigned/"
ZAMBRIK_RELEASE_URL=$url ZAMBRIK_SIGNING_KEY= "$here/repos/make_repos" "$work/unsigned" \
  >"$work/unsigned.log" 2>&1 || {
  cat "$work/unsigned.log" >&2
  fail "make_repos failed without a key"
}
[[ $(tail -1 "$work/unsigned.log") == UNSIGNED:* ]] ||
  fail "make_repos without a key ends with: $(tail -1 "$work/unsigned.log")"
signed_only="SHA256SUMS.asc apt/dists/stable/InRelease apt/dists/stable/Release.gpg
apt/zambrik-archive-keyring.gpg rpm/RPM-GPG-KEY-zambrik rpm/repodata/repomd.xml.asc
zambrik-signing-key.asc"
expected=$(cd "$work/dist" && find . -type f | sed 's|^\./||' | grep -vxF "$(tr ' ' '\n' <<<"$signed_only")" | LC_ALL=C sort)
made=$(cd "$work/unsigned" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$made" = "$expected" ] || fail "without a key, make_repos makes $(echo $made), not $(echo $expected)"
echo "without a key: $(wc -l <<<"$made") files, all but the signatures and the public keys; $(tail -1 "$work/unsigned.log" | cut -d: -f1)"
timed "the unsigned release"

echo "== rpm -K and rpmlint"
rpmdb=$work/rpmdb
mkdir "$rpmdb"
rpm --dbpath "$rpmdb" --import "$work/dist/rpm/RPM-GPG-KEY-zambrik"
count=0
for package in "$work"/dist/rpm/*.rpm; do
  result=$(rpm --dbpath "$rpmdb" -K "$package")
  echo "$result"
  [[ $result == *": digests signatures OK" ]] || fail "rpm -K: $result"
  count=$((count + 1))
done
tarballs=$(ls "$work"/dist/zambrik-*-linux-*.tar.gz | wc -l)
[ "$count" -eq "$tarballs" ] || fail "$count RPM packages for $tarballs static tarballs"
# rpmlint's messages, and those zambrik.spec's comment justifies.
sed -n 's/^# - \([a-z-]*\): .*/\1/p' "$here/rpm/zambrik.spec" >"$work/rpmlint-justified.txt"
rpmlint -c "$here/rpm/rpmlint.toml" "$work"/dist/rpm/*.rpm >"$work/rpmlint.log" 2>&1 || true
grep -q "^ $count packages and 0 specfiles checked" "$work/rpmlint.log" || {
  cat "$work/rpmlint.log" >&2
  fail "rpmlint did not check the $count packages"
}
said=$(sed -n 's/^zambrik\.[a-z0-9_]*: [EW]: \([a-z-]*\).*/\1/p' "$work/rpmlint.log" | sort -u)
unjustified=$(grep -vxF -f "$work/rpmlint-justified.txt" <<<"$said" || true)
if [ -n "$unjustified" ]; then
  cat "$work/rpmlint.log" >&2
  fail "rpmlint says what zambrik.spec does not justify: $unjustified"
fi
echo "rpmlint: $(echo $said), each justified in zambrik.spec"
timed "rpm -K and rpmlint"

echo "== SHA256SUMS.asc"
# As the README has a user check it: the key imported into the user's own
# keyring, its fingerprint compared, the signature, then the sums.
user_gnupg=$work/user-gnupg
mkdir -m 700 "$user_gnupg"
GNUPGHOME=$user_gnupg gpg --batch --quiet --import "$work/dist/zambrik-signing-key.asc" 2>/dev/null
shown=$(GNUPGHOME=$user_gnupg gpg --batch --with-colons --show-keys \
  "$work/dist/zambrik-signing-key.asc" | awk -F: '$1 == "fpr" { print $10; exit }')
[ "$shown" = "$key" ] || fail "the public key's fingerprint is $shown, not $key"
GNUPGHOME=$user_gnupg gpg --batch --verify "$work/dist/SHA256SUMS.asc" "$work/dist/SHA256SUMS" 2>&1 |
  grep 'Good signature' || fail "gpg does not verify SHA256SUMS.asc"
(cd "$work/dist" && sha256sum --quiet -c SHA256SUMS)
mkdir "$work/sums"
cp "$work/dist/SHA256SUMS" "$work/dist/SHA256SUMS.asc" "$work/sums/"
# The first hash's first digit changed.
sed -i '1{s/^0/x/;s/^[1-9a-f]/0/;s/^x/1/}' "$work/sums/SHA256SUMS"
cmp -s "$work/dist/SHA256SUMS" "$work/sums/SHA256SUMS" && fail "SHA256SUMS unchanged"
if GNUPGHOME=$user_gnupg gpg --batch --verify "$work/sums/SHA256SUMS.asc" \
  "$work/sums/SHA256SUMS" 2>"$work/sums/gpg.log"; then
  fail "gpg verifies a changed SHA256SUMS"
fi
echo "a changed SHA256SUMS: $(grep -o 'BAD signature.*' "$work/sums/gpg.log")"
cp "$work/dist"/zambrik-*-linux-x86_64.tar.gz "$work/dist/SHA256SUMS" "$work/sums/"
printf x >>"$work/sums"/zambrik-*-linux-x86_64.tar.gz
if (cd "$work/sums" && sha256sum --quiet --ignore-missing -c SHA256SUMS) \
  >"$work/sums/sha256sum.log" 2>&1; then
  fail "sha256sum -c passes a changed tarball"
fi
echo "a changed tarball: $(head -1 "$work/sums/sha256sum.log")"
timed "SHA256SUMS.asc"

echo "== winget's and Scoop's manifests"
python3 "$here/repos/check_manifests.py" "$work/dist"
timed "the manifests"

# --- the newer version -------------------------------------------------------
# The commit built again with the version's last number one higher: the
# x86-64 Debian package and tarball, published beside the release's own.
echo "== a newer version"
version=$(sed -n 's/^project(zambrik VERSION \([0-9.]*\) .*/\1/p' "$zambrik_root/CMakeLists.txt")
newer=${version%.*}.$((${version##*.} + 1))
source_tree=$work/newer-source
mkdir "$source_tree"
git -C "$zambrik_root" archive HEAD | tar -x -C "$source_tree"
sed -i "s/^project(zambrik VERSION $version /project(zambrik VERSION $newer /" \
  "$source_tree/CMakeLists.txt"
(
  cmake -S "$source_tree" -B "$work/newer-build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DBUILD_TESTING=OFF -DZAMBRIK_BENCHMARKS=OFF >"$work/newer-build.log" 2>&1 &&
    cmake --build "$work/newer-build" -j "$zambrik_jobs" >>"$work/newer-build.log" 2>&1 &&
    (cd "$work/newer-build" && cpack -G DEB) >>"$work/newer-build.log" 2>&1 &&
    mkdir "$work/newer" &&
    cp "$work/newer-build"/zambrik_*.deb "$work/newer/" &&
    "$here/make_tarball.sh" "$work/newer-build" x86_64 "$work/newer" &&
    cp "$work/dist"/zambrik_*_amd64.deb "$work/dist"/zambrik-*-linux-x86_64.tar.gz \
      "$work/dist"/zambrik-*-win64.* "$work/newer/" &&
    (cd "$work/newer" && sha256sum -- * >SHA256SUMS)
) || {
  cat "$work/newer-build.log" >&2
  fail "the build of version $newer failed (its output is above)"
}
publish "$work/newer"
echo "version $newer: $(cd "$work/newer" && ls zambrik_*.deb rpm/*.rpm | tr '\n' ' ')"
timed "version $newer built and published"

# changed_copy FROM TO: a copy of the release FROM, to be changed.
changed_copy() {
  rm -rf "$2"
  cp -a "$1" "$2"
}
# flip_byte FILE: one byte in the middle of FILE changed, its size kept.
flip_byte() {
  python3 - "$1" <<'PY'
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[len(data) // 2] ^= 0xFF
open(path, "wb").write(bytes(data))
PY
}
# refused WHAT PATTERN COMMAND...: COMMAND fails, and its output, shown,
# says PATTERN.
refused() {
  local what=$1 pattern=$2 log=$work/refused.log
  shift 2
  if "$@" >"$log" 2>&1; then
    cat "$log" >&2
    fail "$what: taken (the output is above)"
  fi
  grep -E "^(E|W|Error|Warning|Problem):|$pattern" "$log" | sed 's/^/    /' || true
  grep -qE "$pattern" "$log" || fail "$what: refused, but not with '$pattern'"
  echo "$what: refused"
}

# --- apt -------------------------------------------------------------------
echo "== apt in a fresh Debian 12 root"
cached=$("$here/repos/debian_root.sh")
root=$work/apt-root
cp -a "$cached" "$root"
timed "the Debian 12 root copied from $cached"
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 "$@"; }
apt_get() { in_root apt-get -o Acquire::Retries=0 -q -y "$@"; }
# As the README has a user do it: the keyring and the source downloaded.
fetch() { python3 -c 'import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())' "$1"; }
mkdir -p "$root/etc/apt/keyrings"
fetch "$url/apt/zambrik-archive-keyring.gpg" >"$root/etc/apt/keyrings/zambrik-archive-keyring.gpg"
fetch "$url/apt/zambrik.sources" >"$root/etc/apt/sources.list.d/zambrik.sources"
apt_get update >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get update failed"
}
apt_get install zambrik >>"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install zambrik failed"
}
# check_run WHERE COMMAND...: COMMAND 3+4 shows 3 + 4 = 7.
check_run() {
  local where=$1 result
  shift
  result=$("$@" 3+4 </dev/null | tr -d '\r' | grep ' = ' || true)
  [ "$result" = "3 + 4 = 7" ] || fail "zambrik 3+4 $where shows '$result'"
  echo "zambrik 3+4 $where: $result"
}
run_in_root() { in_root sh -c 'cd /tmp && exec zambrik "$@"' zambrik "$@"; }
check_run "in the Debian root" run_in_root
installed() { in_root dpkg-query -W -f '${Version}' zambrik; }
[ "$(installed)" = "$version" ] || fail "apt installed zambrik $(installed), not $version"
echo "apt-get install zambrik: $version"

serve "$work/newer"
apt_get update >>"$work/apt.log" 2>&1 && apt_get upgrade >>"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get upgrade failed"
}
[ "$(installed)" = "$newer" ] || fail "apt-get upgrade left zambrik $(installed), not $newer"
check_run "in the Debian root" run_in_root
echo "apt-get upgrade: $version to $newer"

apt_get clean
changed_copy "$work/newer" "$work/changed"
flip_byte "$work/changed/apt/pool/main/z/zambrik/zambrik_${newer}_amd64.deb"
serve "$work/changed"
apt_get update >>"$work/apt.log" 2>&1
refused "apt: a changed package" "Hash Sum mismatch" apt_get install --reinstall zambrik

changed_copy "$work/newer" "$work/changed"
sed -i 's/^Label: ZAMBRIK$/Label: ZAMBRIK, changed/' \
  "$work/changed/apt/dists/stable/Release" "$work/changed/apt/dists/stable/InRelease"
serve "$work/changed"
refused "apt: a changed Release" "BADSIG" apt_get update --error-on=any

changed_copy "$work/newer" "$work/changed"
"$here/repos/sign" "$work/changed" "$other_key" "$url"
serve "$work/changed"
refused "apt: the repository signed by another key" "NO_PUBKEY" apt_get update --error-on=any
timed "apt"

# --- dnf and zypper --------------------------------------------------------
# Each in an empty root of its own, the key imported into its rpm database
# first, as the README has a user do it.
rpm_root() {
  local root=$1
  mkdir -p "$root/etc/yum.repos.d"
  fetch "$url/rpm/RPM-GPG-KEY-zambrik" >"$work/RPM-GPG-KEY-zambrik"
  rpm --root "$root" --import "$work/RPM-GPG-KEY-zambrik"
}
rpm_version() { rpm --root "$1" -q --qf '%{VERSION}' zambrik; }
# The newer release with its x86-64 package signed by the other key, and its
# metadata made again and signed by the repository's key: only the
# package's own signature tells.
changed_copy "$work/newer" "$work/other-signer"
rpmsign --addsign --define "__gpg $(command -v gpg)" --define "_gpg_name $other_key" \
  "$work/other-signer/rpm/zambrik-$newer-1.x86_64.rpm" </dev/null >/dev/null 2>&1
"$here/rpm/make_repodata" "$work/other-signer/rpm" "$url"
gpg --batch --yes --local-user "$key" --detach-sign --armor \
  --output "$work/other-signer/rpm/repodata/repomd.xml.asc" "$work/other-signer/rpm/repodata/repomd.xml"
[[ $(rpm --dbpath "$rpmdb" -Kv "$work/other-signer/rpm/zambrik-$newer-1.x86_64.rpm") == *"NOKEY"* ]] ||
  fail "the package signed by the other key is not seen as such by rpm -K"

echo "== dnf --installroot"
serve "$work/dist"
dnf_root=$work/dnf-root
rpm_root "$dnf_root"
fetch "$url/rpm/zambrik.repo" >"$dnf_root/etc/yum.repos.d/zambrik.repo"
dnf_() {
  dnf --installroot "$dnf_root" --setopt=reposdir="$dnf_root/etc/yum.repos.d" \
    --setopt=cachedir="$work/dnf-cache" --releasever=12 --assumeyes \
    --setopt=install_weak_deps=False --refresh "$@"
}
dnf_ install zambrik >"$work/dnf.log" 2>&1 || {
  cat "$work/dnf.log" >&2
  fail "dnf install zambrik failed"
}
[ "$(rpm_version "$dnf_root")" = "$version" ] || fail "dnf installed $(rpm_version "$dnf_root")"
check_run "from dnf's root" "$dnf_root/usr/bin/zambrik"
serve "$work/newer"
dnf_ upgrade >>"$work/dnf.log" 2>&1 || {
  cat "$work/dnf.log" >&2
  fail "dnf upgrade failed"
}
[ "$(rpm_version "$dnf_root")" = "$newer" ] || fail "dnf upgrade left $(rpm_version "$dnf_root")"
check_run "from dnf's root" "$dnf_root/usr/bin/zambrik"
echo "dnf: $version installed, upgraded to $newer"
changed_copy "$work/newer" "$work/changed"
flip_byte "$work/changed/rpm/zambrik-$newer-1.x86_64.rpm"
serve "$work/changed"
refused "dnf: a changed package" "checksum|does not match|Checksum" dnf_ reinstall zambrik
serve "$work/other-signer"
refused "dnf: a package signed by another key" "GPG|gpg|not installed" dnf_ reinstall zambrik
timed "dnf"

echo "== zypper --root"
serve "$work/dist"
zypper_root=$work/zypper-root
rpm_root "$zypper_root"
zypper_() { zypper --root "$zypper_root" --non-interactive --quiet "$@"; }
{
  zypper_ addrepo "$url/rpm/zambrik.repo" &&
    zypper_ refresh &&
    zypper_ install zambrik
} >"$work/zypper.log" 2>&1 || {
  cat "$work/zypper.log" >&2
  fail "zypper install zambrik failed"
}
[ "$(rpm_version "$zypper_root")" = "$version" ] || fail "zypper installed $(rpm_version "$zypper_root")"
check_run "from zypper's root" "$zypper_root/usr/bin/zambrik"
serve "$work/newer"
{ zypper_ refresh && zypper_ update; } >>"$work/zypper.log" 2>&1 || {
  cat "$work/zypper.log" >&2
  fail "zypper update failed"
}
[ "$(rpm_version "$zypper_root")" = "$newer" ] || fail "zypper update left $(rpm_version "$zypper_root")"
check_run "from zypper's root" "$zypper_root/usr/bin/zambrik"
echo "zypper: $version installed, updated to $newer"
changed_copy "$work/newer" "$work/changed"
flip_byte "$work/changed/rpm/zambrik-$newer-1.x86_64.rpm"
serve "$work/changed"
zypper_ clean --all >/dev/null 2>&1 || true
refused "zypper: a changed package" "corrupted|checksum|[Ss]ignature" \
  zypper_ install --force zambrik
serve "$work/other-signer"
zypper_ clean --all >/dev/null 2>&1 || true
refused "zypper: a package signed by another key" "[Ss]ignature|key" \
  zypper_ install --force zambrik
timed "zypper"
echo "repositories: apt, dnf and zypper installed, upgraded and refused what was changed"
