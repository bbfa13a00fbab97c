# What only the Windows build has, included by the top-level CMakeLists.txt
# when the toolchain targets Windows (cmake/mingw-w64-x86_64.cmake).

# The program and every test are linked statically: they import only the
# system's own DLLs, and Wine finds no compiler run-time to load.
add_link_options(-static)
# No link time in the PE header: the same sources give the same zambrik.exe.
add_link_options(-Wl,--no-insert-timestamp)

if(NOT BUILD_TESTING)
  return()
endif()

# No GoogleTest is packaged for Windows; Debian packages its sources
# (googletest), which the cross compiler builds here.
set(ZAMBRIK_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built for Windows")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${ZAMBRIK_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
# GoogleTest is not the project's code: its warnings stay warnings.
foreach(target gtest gtest_main)
  target_compile_options(${target} PRIVATE -Wno-error)
endforeach()
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)

# The test programs run under Wine, both when CTest lists their cases at
# build time and when it runs them, in a Wine prefix of the build's own.
set(ZAMBRIK_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix
    CACHE PATH "The Wine prefix the Windows tests run in")
set(CMAKE_CROSSCOMPILING_EMULATOR
    ${CMAKE_SOURCE_DIR}/tests/windows/wine-run ${ZAMBRIK_WINE_PREFIX})
