# Cross-compiles for Linux on another CPU with Debian's cross compilers
# (g++-TRIPLET), the tests run under qemu-user (qemu-user-static):
#   cmake -S . -B build-cpus/aarch64 -DZAMBRIK_CPU=aarch64 \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/linux-cross.cmake
# ZAMBRIK_CPU is the CPU as `uname -m` spells it on that machine, one of the
# cross-built CPUs of scripts/cpus.tsv: i686, aarch64, armv7, ppc64le, s390x
# and riscv64 today.
set(CMAKE_SYSTEM_NAME Linux)
# ZAMBRIK_TARGET_ROOT, if given: a folder holding Debian packages of the
# target's architecture unpacked (libvterm-dev, for the terminal tests), as
# scripts/test-cpus makes it. try_compile's projects read this file again
# and need both too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZAMBRIK_CPU ZAMBRIK_TARGET_ROOT)

# The CPU's line of scripts/cpus.tsv, the one table of the CPUs (its fields
# named by its first line, separated by tabs): the compilers' triplet,
# qemu's name of the CPU, Debian's architecture, the folder of its libraries
# (multiarch's triplet) and the C library's loader. x86_64, the build
# machine's own, is no cross build.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/../scripts/cpus.tsv zambrik_cpu_lines)
list(POP_FRONT zambrik_cpu_lines zambrik_cpu_header)
string(REPLACE "\t" ";" zambrik_cpu_fields "${zambrik_cpu_header}")
set(zambrik_cross_cpus "")
foreach(line IN LISTS zambrik_cpu_lines)
  string(REPLACE "\t" ";" values "${line}")
  list(GET values 0 cpu)
  list(FIND zambrik_cpu_fields qemu qemu_column)
  list(GET values ${qemu_column} qemu)
  if(qemu STREQUAL "-")
    continue()
  endif()
  list(APPEND zambrik_cross_cpus ${cpu})
  if(cpu STREQUAL "${ZAMBRIK_CPU}")
    foreach(field IN ITEMS triplet qemu debian multiarch loader)
      list(FIND zambrik_cpu_fields ${field} column)
      if(column LESS 0)
        message(FATAL_ERROR "scripts/cpus.tsv has no field '${field}'")
      endif()
      list(GET values ${column} zambrik_cpu_${field})
    endforeach()
  endif()
endforeach()
if(NOT zambrik_cpu_triplet)
  message(FATAL_ERROR "ZAMBRIK_CPU is '${ZAMBRIK_CPU}', none of: ${zambrik_cross_cpus}")
endif()
set(ZAMBRIK_TRIPLET ${zambrik_cpu_triplet})
set(ZAMBRIK_QEMU_CPU ${zambrik_cpu_qemu})
set(ZAMBRIK_DEBIAN_ARCH ${zambrik_cpu_debian})
set(ZAMBRIK_MULTIARCH ${zambrik_cpu_multiarch})
set(ZAMBRIK_LOADER ${zambrik_cpu_loader})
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
