# Cross-compiles for Linux on another CPU with Debian's cross compilers
# (g++-TRIPLET), the tests run under qemu-user (qemu-user-static):
#   cmake -S . -B build-cpus/aarch64 -DZAMBRIK_CPU=aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake
# ZAMBRIK_CPU is the CPU as `uname -m` spells it on that machine: i686,
# aarch64, armv7, riscv64, ppc64le or s390x.
set(CMAKE_SYSTEM_NAME Linux)
# ZAMBRIK_TARGET_ROOT, if given: a folder holding Debian packages of the
# target's architecture unpacked (libvterm-dev, for the terminal tests), as
# scripts/test-cpus makes it. try_compile's projects read this file again
# and need both too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZAMBRIK_CPU ZAMBRIK_TARGET_ROOT)

# CPU: the compilers' triplet, qemu's name of the CPU, Debian's
# architecture, the folder of its libraries (multiarch's triplet), and the
# C library's loader.
set(ZAMBRIK_CPUS
    "i686:i686-linux-gnu:i386:i386:i386-linux-gnu:ld-linux.so.2"
    "aarch64:aarch64-linux-gnu:aarch64:arm64:aarch64-linux-gnu:ld-linux-aarch64.so.1"
    "armv7:arm-linux-gnueabihf:arm:armhf:arm-linux-gnueabihf:ld-linux-armhf.so.3"
    "riscv64:riscv64-linux-gnu:riscv64:riscv64:riscv64-linux-gnu:ld-linux-riscv64-lp64d.so.1"
    "ppc64le:powerpc64le-linux-gnu:ppc64le:ppc64el:powerpc64le-linux-gnu:ld64.so.2"
    "s390x:s390x-linux-gnu:s390x:s390x:s390x-linux-gnu:ld64.so.1")
set(ZAMBRIK_TRIPLET "")
foreach(entry IN LISTS ZAMBRIK_CPUS)
  string(REPLACE ":" ";" fields "${entry}")
  list(GET fields 0 cpu)
  if(cpu STREQUAL "${ZAMBRIK_CPU}")
    list(GET fields 1 ZAMBRIK_TRIPLET)
    list(GET fields 2 ZAMBRIK_QEMU_CPU)
    list(GET fields 3 ZAMBRIK_DEBIAN_ARCH)
    list(GET fields 4 ZAMBRIK_MULTIARCH)
    list(GET fields 5 ZAMBRIK_LOADER)
  endif()
endforeach()
if(NOT ZAMBRIK_TRIPLET)
  message(FATAL_ERROR "ZAMBRIK_CPU is '${ZAMBRIK_CPU}', none of: ${ZAMBRIK_CPUS}")
endif()
set(CMAKE_SYSTEM_PROCESSOR ${ZAMBRIK_CPU})

set(CMAKE_C_COMPILER ${ZAMBRIK_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${ZAMBRIK_TRIPLET}-g++)
if(ZAMBRIK_CPU STREQUAL "i686")
  # Doubles computed in the SSE registers, each operation rounded to double
  # as on x86-64, not in the x87 unit's wider registers. (The i686 program
  # needs a processor with SSE2.)
  set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
  set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
endif()

# The target's libraries: the cross compiler's own tree, and the unpacked
# packages; pkg-config reads only theirs, never the host's.
set(CMAKE_FIND_ROOT_PATH /usr/${ZAMBRIK_TRIPLET} ${ZAMBRIK_TARGET_ROOT})
set(CMAKE_LIBRARY_ARCHITECTURE ${ZAMBRIK_MULTIARCH})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(ZAMBRIK_TARGET_ROOT)
  set(ENV{PKG_CONFIG_LIBDIR}
      ${ZAMBRIK_TARGET_ROOT}/usr/lib/${ZAMBRIK_MULTIARCH}/pkgconfig)
  set(ENV{PKG_CONFIG_SYSROOT_DIR} ${ZAMBRIK_TARGET_ROOT})
else()
  set(ENV{PKG_CONFIG_LIBDIR} /nonexistent)
endif()

# The Debian package names the target's architecture, not the host's.
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ZAMBRIK_DEBIAN_ARCH})

# Every program the build runs (the tests, when CTest lists and runs them)
# starts under qemu-user, through the target's loader of the cross
# compiler's tree and with its libraries. Not with qemu's -L, which would
# show that tree in place of "/" to the program, nor through the host's
# ld.so.cache, which leads to another build of the C library where
# multiarch has installed one for the target's architecture.
set(ZAMBRIK_QEMU /usr/bin/qemu-${ZAMBRIK_QEMU_CPU}-static)
set(ZAMBRIK_SYSROOT /usr/${ZAMBRIK_TRIPLET})
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZAMBRIK_QEMU}
    ${ZAMBRIK_SYSROOT}/lib/${ZAMBRIK_LOADER}
    --library-path ${ZAMBRIK_SYSROOT}/lib)
