# The tests of a build for another CPU (cmake/linux-cross.cmake), included by
# the top-level CMakeLists.txt.

# GoogleTest built for the target from Debian's sources (googletest).
set(ZAMBRIK_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built for the target")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZAMBRIK_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)

# The end-to-end tests start zambrik by its path, also from a shell, and with
# an argv[0] of their choosing. The host's kernel cannot run the target's
# binary itself (no binfmt_misc here), so they start a small program of the
# host in its place, built with the host's compiler, which starts the
# target's zambrik under qemu with the argv[0] it was given.
set(ZAMBRIK_HOST_CXX c++ CACHE STRING "The host's C++ compiler")
set(ZAMBRIK_LAUNCHED_BINARY ${CMAKE_BINARY_DIR}/tests/cpus/zambrik)
add_custom_command(
  OUTPUT ${ZAMBRIK_LAUNCHED_BINARY}
  COMMAND ${ZAMBRIK_HOST_CXX} -std=c++17 -O2 -Wall -Wextra
          "-DZAMBRIK_QEMU=\"${ZAMBRIK_QEMU}\""
          "-DZAMBRIK_TARGET_BINARY=\"$<TARGET_FILE:zambrik>\""
          -o ${ZAMBRIK_LAUNCHED_BINARY}
          ${CMAKE_SOURCE_DIR}/tests/cpus/qemu_launcher.cpp
  DEPENDS ${CMAKE_SOURCE_DIR}/tests/cpus/qemu_launcher.cpp
  COMMENT "Building the host's launcher of zambrik under qemu"
  VERBATIM)
add_custom_target(zambrik_launcher ALL DEPENDS ${ZAMBRIK_LAUNCHED_BINARY})
