#!/usr/bin/env bash
# Prints the folder of a fresh Debian 12 system (debootstrap's minbase),
# made once from the Debian mirror this machine's apt is configured with and
# kept in a cache outside the tree, for tests to copy and install into:
#   packaging/repos/debian_root.sh
# The cache: $ZAMBRIK_CACHE, else $XDG_CACHE_HOME/zambrik, else
# /var/cache/zambrik (as root) or ~/.cache/zambrik.
set -euo pipefail
source "$(dirname "$0")/../../scripts/setup.sh"
zambrik_install debootstrap debian-archive-keyring
if [ -n "${ZAMBRIK_CACHE:-}" ]; then
  cache=$ZAMBRIK_CACHE
elif [ -n "${XDG_CACHE_HOME:-}" ]; then
  cache=$XDG_CACHE_HOME/zambrik
elif [ "$(id -u)" -eq 0 ]; then
  cache=/var/cache/zambrik
else
  cache=$HOME/.cache/zambrik
fi
root=$cache/debian-12-minbase
if [ -f "$root/.complete" ]; then
  echo "$root"
  exit 0
fi

# The mirror of bookworm's main in apt's sources, one-line or deb822 form.
mirror=$(
  shopt -s nullglob
  for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$list" ] || continue
    awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) while ($i !~ /\]$/) i++; if ($2 ~ /^\[/) i++;
      if ($(i + 1) == "bookworm") { print $i; exit } }' "$list"
  done
  for list in /etc/apt/sources.list.d/*.sources; do
    awk 'BEGIN { RS = ""; FS = "\n" }
      /(^|\n)Types:[^\n]*deb([ \t]|\n|$)/ && /(^|\n)Suites:([^\n]* )?bookworm([ \t]|\n|$)/ {
        for (i = 1; i <= NF; i++) if ($i ~ /^URIs:/) { split($i, uris, /[ \t]+/); print uris[2]; exit } }' "$list"
  done | head -1
)
[ -n "$mirror" ] || {
  echo "debian_root.sh: no Debian 12 (bookworm) mirror in /etc/apt/sources.list*" >&2
  exit 1
}
mkdir -p "$cache"
rm -rf "$root" "$root.partial"
echo "debian_root.sh: debootstrap --variant=minbase bookworm from $mirror into $root" >&2
if ! debootstrap --variant=minbase bookworm "$root.partial" "$mirror" >"$cache/debootstrap.log" 2>&1; then
  tail -20 "$cache/debootstrap.log" >&2
  echo "debian_root.sh: debootstrap failed (the end of its log is above)" >&2
  exit 1
fi
# The system's own sources are left out: its apt reads only what a test adds.
rm -f "$root.partial/etc/apt/sources.list"
touch "$root.partial/.complete"
mv "$root.partial" "$root"
echo "$root"
