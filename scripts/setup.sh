# Installs the Debian packages the build needs, those that are missing only.
# Sourced by the scripts beside it.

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
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >&2
}

zambrik_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
zambrik_jobs=$(nproc 2>/dev/null || echo 2)
