# What the scripts beside it share, sourced by each: the Debian packages
# the build needs, installed when missing, with apt's output shown only when
# it fails; the job counts; a quiet step and the sweep comparison; the
# readers of the CPU table (scripts/cpus.tsv) and the target's libraries
# that a CPU's tests link.

zambrik_install() {
  local missing=()
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
  local log
  log=$(mktemp)
  zambrik_quietly "$log" zambrik_apt_install "${missing[@]}" || {
    rm -f "$log"
    return 1
  }
  rm -f "$log"
}

# zambrik_apt_install PACKAGE...: apt-get's install, as root. Several builds
# of one machine may install at once: apt's own locks make the second fail
# rather than wait, so they take turns, and each waits for a package manager
# started by anything else.
zambrik_apt_install() {
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" flock /tmp/zambrik-apt.lock sh -c '
    apt-get -o DPkg::Lock::Timeout=600 update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 install -y -qq \
      --no-install-recommends "$@"' apt "$@"
}

# zambrik_quietly LOG COMMAND...: runs COMMAND with its output in the file
# LOG, and shows that output only when COMMAND fails.
zambrik_quietly() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "$(basename "$0"): $* failed (its output is above)" >&2
    return 1
  fi
}

# zambrik_compare_sweeps COUNT REFERENCE NAME OTHER OTHER_NAME: the numeric
# sweep (tests/sweep/numeric_sweep) of COUNT arguments written by one build
# into the file REFERENCE and by another into OTHER must be the same, line
# for line; when they are not, the first differences are shown.
zambrik_compare_sweeps() {
  local count=$1 reference=$2 name=$3 other=$4 other_name=$5
  if [ ! -s "$reference" ]; then
    echo "The sweep of $name ($reference) is empty" >&2
    return 1
  fi
  if ! cmp -s "$reference" "$other"; then
    echo "$other_name and $name differ on the sweep (first differences below):" >&2
    diff "$reference" "$other" | head -20 >&2
    return 1
  fi
  echo "$other_name: $count arguments each for sine, cosine, power, square root and arctangent, the same as $name's"
}

zambrik_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
# Parallel jobs for builds and tests: ZAMBRIK_JOBS, or one for each processor.
zambrik_jobs=${ZAMBRIK_JOBS:-$(nproc 2>/dev/null || echo 2)}
# Tests run at once: twice the processors, as most of the slow ones spend
# their time waiting (on the program's five-second wait, on a terminal's
# answer), not computing; ZAMBRIK_TEST_JOBS if set.
zambrik_test_jobs=${ZAMBRIK_TEST_JOBS:-$((zambrik_jobs * 2))}

# The CPUs of the Linux builds, in scripts/cpus.tsv: a line each, its fields
# named by the first line, separated by tabs:
#   cpu        the CPU as `uname -m` spells it there (the tarballs' name)
#   triplet    the compilers' triplet (g++-TRIPLET)
#   qemu       qemu-user's name of the CPU (qemu-NAME-static); - for the
#              build machine's own, x86_64, which needs no qemu
#   debian     Debian's architecture
#   multiarch  the folder of its libraries under /usr/lib
#   loader     the C library's loader
#   deb        yes if a Debian package is made for it
#   rpm        rpm's architecture
#   libvterm   yes if Debian 12 has libvterm-dev for it (the terminal tests
#              need it: without, the build has none)
zambrik_cpu_table=$zambrik_root/scripts/cpus.tsv

# zambrik_cpus [cross]: the CPUs, or with "cross" those built with a cross
# compiler and run under qemu, one a line; fails when there is none.
zambrik_cpus() {
  awk -F '\t' -v cross="${1:-}" '
    NR > 1 && (cross == "" || $3 != "-") { print $1; found = 1 }
    END { exit !found }' "$zambrik_cpu_table"
}

# zambrik_cpu CPU FIELD: the FIELD of CPU; fails, saying so, for a CPU or a
# field that the table does not have.
zambrik_cpu() {
  awk -F '\t' -v cpu="$1" -v field="$2" '
    NR == 1 {
      for (i = 1; i <= NF; i++) if ($i == field) column = i
      if (!column) exit 1
      next
    }
    $1 == cpu { print $column; found = 1 }
    END { exit !found }' "$zambrik_cpu_table" || {
    echo "$(basename "$0"): scripts/cpus.tsv has no $2 for the CPU '$1'; its CPUs:" $(zambrik_cpus) >&2
    return 1
  }
}

# zambrik_target_architectures CPU...: dpkg learns the Debian architectures
# of those CPUs whose libvterm field is yes, so that apt reads their lists
# and can download their packages (one update for all of them).
zambrik_target_architectures() {
  local cpu architecture architectures=()
  for cpu in "$@"; do
    [ "$(zambrik_cpu "$cpu" libvterm)" = yes ] || continue
    architecture=$(zambrik_cpu "$cpu" debian)
    dpkg --print-foreign-architectures | grep -qx "$architecture" ||
      architectures+=("$architecture")
  done
  [ ${#architectures[@]} -eq 0 ] && return 0
  echo "Adding the architectures ${architectures[*]} to dpkg's" >&2
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  "${sudo[@]}" flock /tmp/zambrik-apt.lock sh -c '
    for architecture; do dpkg --add-architecture "$architecture"; done
    apt-get -o DPkg::Lock::Timeout=600 update -qq' add "${architectures[@]}" >/dev/null
}

# zambrik_target_libraries CPU ROOT: what a build of CPU's tests links from
# the target's Debian packages, in ROOT: libvterm-dev of the CPU's
# architecture (zambrik_target_architectures first), downloaded and
# unpacked, its static library alone (the tests link it in: no library of
# the target to install or to load). Nothing for a CPU whose libvterm field
# is no.
zambrik_target_libraries() {
  local cpu=$1 root=$2 architecture multiarch
  [ "$(zambrik_cpu "$cpu" libvterm)" = yes ] || return 0
  architecture=$(zambrik_cpu "$cpu" debian)
  multiarch=$(zambrik_cpu "$cpu" multiarch)
  [ -f "$root/usr/lib/$multiarch/libvterm.a" ] && return 0
  rm -rf "$root" "$root.download"
  mkdir -p "$root.download"
  # apt writes the file as its own user where it may, else as the caller.
  chmod 0777 "$root.download"
  (cd "$root.download" && apt-get download -qq "libvterm-dev:$architecture" 2>&1) |
    grep -v unsandboxed >&2 || true
  dpkg-deb --extract "$root.download"/libvterm-dev_*_"$architecture".deb "$root"
  rm -rf "$root.download"
  rm -f "$root/usr/lib/$multiarch/libvterm.so"
}

