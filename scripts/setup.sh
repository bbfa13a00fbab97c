# Installs the Debian packages the build needs, those that are missing only,
# and shows apt's output only when it fails. Sourced by the scripts beside
# it.

zambrik_install() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  local log
  log=$(mktemp)
  # Several builds of one machine may install at once: apt's own locks make
  # the second fail rather than wait, so they take turns, and each waits for
  # a package manager started by anything else.
  if ! { "${sudo[@]}" flock /tmp/zambrik-apt.lock sh -c '
      apt-get -o DPkg::Lock::Timeout=600 update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
        --no-install-recommends "$@"' apt "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    rm -f "$log"
    echo "Installing ${missing[*]} failed (apt's output is above)" >&2
    return 1
  fi
  rm -f "$log"
}

zambrik_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel jobs for builds and tests: ZAMBRIK_JOBS, or one for each processor.
zambrik_jobs=${ZAMBRIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
