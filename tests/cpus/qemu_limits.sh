#!/usr/bin/env bash
# Shows, with a small program of the target's for each, what qemu-user
# cannot show, for which the tests named here run natively on x86-64 only
# (scripts/test-cpus leaves them out under qemu):
#   tests/cpus/qemu_limits.sh TRIPLET QEMU
# e.g. tests/cpus/qemu_limits.sh aarch64-linux-gnu qemu-aarch64-static.
# Each limit is checked, not assumed: the script fails when qemu shows a
# limit no longer, so that its tests can then run under qemu too.
#   - A signal that ends the program (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
#     SIGABRT) is qemu's to report: it writes "qemu: uncaught target
#     signal" to the terminal, which the terminal tests of the end signals
#     see (TerminalEdge/EndSignal.GivesTheTerminalBack/{Segv,Bus,Fpe,Ill,Abrt}).
#   - A limit of the address space (ulimit -v) is qemu's own: it cannot
#     allocate its translator's buffer under the limit the test gives the
#     program (TerminalEdge.HugeReportedSizeRunsInLittleMemory).
#   - qemu refuses a filter of system calls (prctl PR_SET_SECCOMP), on
#     which the fault sweep of the file code and a test of the permissions
#     stand (PosixFilesFaultSweep.EachCallFailsWithEachErrnoInTurn,
#     PosixFilesTest.FreshFileThatCannotTakeThePermissionsIsDropped,
#     PosixFilesTest.LogWhoseAttributesCannotBeGivenIsWrittenInPlace).
#   - qemu refuses prctl(PR_SET_CHILD_SUBREAPER), so a test cannot wait
#     for a run its shell left behind
#     (TerminalEdge/TerminalGoneBehind.EndsThePromptAsAHangUp/*,
#     TerminalEdge.NohupRunWritesItsLogAfterAHangUp).
#   - On i686, qemu's x87 is not the x87: it raises no denormal-operand
#     flag when it loads a subnormal double, so it is no reference for our
#     extended type (ExtendedAgainstX87.*, against the x86-64 host's x87).
#   - On a big-endian CPU (s390x), qemu passes on TIOCSTI's byte as the
#     first byte of an int: the terminal gets another byte than the one
#     given back (Terminal.KeyReadBeforeTheCursorReportGoesBackToTheShell).
set -euo pipefail
triplet=$1
qemu=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "qemu_limits.sh: $*" >&2
  exit 1
}

cat >"$work/limits.c" <<'PROGRAM'
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc > 1 && strcmp(argv[1], "signal") == 0) {
    raise(SIGBUS);
    return 1;
  }
  if (argc > 1 && strcmp(argv[1], "seccomp") == 0) {
    struct sock_filter allow = BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW);
    struct sock_fprog filter = {1, &allow};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
      printf("seccomp: %s\n", strerror(errno));
      return 1;
    }
    printf("seccomp: set\n");
    return 0;
  }
  if (argc > 1 && strcmp(argv[1], "tiocsti") == 0) {
    /* "AB" given back to a terminal of a session of the
       child's own, then read from it. */
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 2;
    const pid_t child = fork();
    if (child == 0) {
      setsid();
      const int terminal = open(ptsname(master), O_RDWR);
      struct termios settings;
      tcgetattr(terminal, &settings);
      cfmakeraw(&settings);
      settings.c_cc[VMIN] = 0;
      settings.c_cc[VTIME] = 10;
      tcsetattr(terminal, TCSANOW, &settings);
      const char given[] = "AB";
      for (int i = 0; i < 2; ++i) {
        if (ioctl(terminal, TIOCSTI, &given[i]) != 0) {
          printf("tiocsti: %s\n", strerror(errno));
          fflush(stdout);
          _exit(1);
        }
      }
      unsigned char got[2] = {0, 0};
      const ssize_t count = read(terminal, got, 2);
      printf("tiocsti: gave 41 42, read %zd bytes: %02x %02x\n", count,
             got[0], got[1]);
      fflush(stdout);
      _exit(count == 2 && got[0] == 'A' && got[1] == 'B' ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 4;
  }
  if (argc > 1 && strcmp(argv[1], "subreaper") == 0) {
    /* A grandchild whose parent has ended, waited for as its subreaper. */
    int fds[2];
    if (pipe(fds) != 0) return 2;
    const int set = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0 ? 0 : errno;
    const pid_t child = fork();
    if (child == 0) {
      const pid_t grandchild = fork();
      if (grandchild == 0) {
        usleep(200000);
        _exit(7);
      }
      write(fds[1], &grandchild, sizeof grandchild);
      _exit(0);
    }
    waitpid(child, NULL, 0);
    pid_t grandchild = 0;
    if (read(fds[0], &grandchild, sizeof grandchild) != sizeof grandchild) return 2;
    int status = 0;
    const pid_t got = waitpid(grandchild, &status, 0);
    printf("subreaper: prctl %s, the orphan's wait %s\n",
           set == 0 ? "set" : strerror(set),
           got == grandchild ? "found it" : "found none");
    return got == grandchild ? 0 : 1;
  }
#if defined(__i386__)
  if (argc > 1 && strcmp(argv[1], "x87") == 0) {
    /* The smallest subnormal double loaded: the x87 raises DE (0x02). */
    const double subnormal = 4.9406564584124654e-324;
    unsigned short status = 0;
    __asm__ volatile("fnclex\n\tfldl %1\n\tfstp %%st(0)\n\tfnstsw %0"
                     : "=m"(status)
                     : "m"(subnormal));
    printf("x87: a subnormal double loaded, flags %02x\n", status & 0x3F);
    return (status & 0x02) != 0 ? 0 : 1;
  }
#endif
  printf("ran\n");
  return 0;
}
PROGRAM
"$triplet-gcc" -D_GNU_SOURCE -static -O2 -o "$work/limits" "$work/limits.c"

# The signal: natively the program ends by SIGBUS and says nothing.
status=0
# (Through sh, so that this script's shell does not report the signal too.)
sh -c '"$0" "$1" signal' "$qemu" "$work/limits" 2>"$work/signal.err" || status=$?
case $triplet in
  riscv64-*)
    # qemu writes its report where it writes a core file, which it does not
    # for riscv64 (whose build has no terminal tests anyway).
    ! grep -q 'qemu: uncaught target signal' "$work/signal.err" ||
      fail "qemu now reports the guest's SIGBUS on riscv64 too: $(cat "$work/signal.err")"
    echo "signal: no report of qemu's on riscv64 (status $status)"
    ;;
  *)
    grep -q 'qemu: uncaught target signal 7' "$work/signal.err" ||
      fail "qemu no longer reports the guest's SIGBUS itself (status $status: $(cat "$work/signal.err"))"
    echo "signal: $(head -n 1 "$work/signal.err") (status $status)"
    ;;
esac

# The memory limit of HugeReportedSizeRunsInLittleMemory, 64 MiB.
status=0
(ulimit -v 65536 && exec "$qemu" "$work/limits") >"$work/memory.out" 2>&1 || status=$?
if grep -qx ran "$work/memory.out"; then
  fail "qemu now starts under a 64 MiB address space limit"
fi
echo "memory limit: $(head -n 1 "$work/memory.out") (status $status)"

# The filter of system calls.
status=0
"$qemu" "$work/limits" seccomp >"$work/seccomp.out" 2>&1 || status=$?
grep -q '^seccomp: set' "$work/seccomp.out" && fail "qemu now sets a filter of system calls"
echo "$(cat "$work/seccomp.out") (status $status)"

# The subreaper.
status=0
"$qemu" "$work/limits" subreaper >"$work/subreaper.out" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "qemu now makes a subreaper: $(cat "$work/subreaper.out")"
echo "$(cat "$work/subreaper.out") (status $status)"

# TIOCSTI: given back as it is on a CPU of the host's byte order, another
# byte on a big-endian one.
status=0
"$qemu" "$work/limits" tiocsti >"$work/tiocsti.out" 2>&1 || status=$?
case $triplet in
  s390x-*)
    [ "$status" -ne 0 ] || fail "qemu now gives TIOCSTI's byte back right: $(cat "$work/tiocsti.out")"
    ;;
  *)
    [ "$status" -eq 0 ] || fail "TIOCSTI under qemu: $(cat "$work/tiocsti.out") (status $status)"
    ;;
esac
echo "$(cat "$work/tiocsti.out") (status $status)"

# The x87 of i686: the hardware raises DE on a subnormal operand.
case $triplet in
  i686-*)
    status=0
    "$qemu" "$work/limits" x87 >"$work/x87.out" 2>&1 || status=$?
    [ "$status" -ne 0 ] || fail "qemu's x87 now raises the denormal-operand flag: $(cat "$work/x87.out")"
    echo "$(cat "$work/x87.out") under qemu, not DE (status $status)"
    ;;
esac
