# What only the web page's build has, included by the top-level
# CMakeLists.txt when the toolchain is emscripten's (emcmake).

# WebAssembly rounds to nearest and has no status flags: the numeric rules
# take their faults from the results there, and the flags that ask the
# compiler to keep another rounding or the flags' order ask for nothing.
add_compile_options(-Wno-unsupported-floating-point-opt)

# The program of the page: a module that web/page.js makes afresh for each
# run (createZambrik), without a file system of emscripten's own (the page
# keeps the files). Asyncify lets the waits sleep without blocking the page;
# its stack holds the call chain from main down to a wait.
function(zambrik_browser_program target)
  target_link_options(${target} PRIVATE
    -sMODULARIZE=1 -sEXPORT_NAME=createZambrik -sENVIRONMENT=web
    -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
    -sFILESYSTEM=0 -sEXIT_RUNTIME=1 -sINITIAL_MEMORY=4194304
    -sTOTAL_STACK=1048576 -sALLOW_MEMORY_GROWTH=1)
endfunction()

if(NOT BUILD_TESTING)
  return()
endif()

# The tests run under Node, not under emcmake's emulator line, which gives
# Node an option that newer ones refuse.
find_program(ZAMBRIK_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZAMBRIK_NODE})
# The simulated machine ends a run by throwing, so the tests catch C++
# exceptions. The module is compiled as it loads, from the file beside it:
# the glue would otherwise fetch it, and a Node with fetch of its own takes
# the file's path for an address.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sTOTAL_STACK=4194304
                 -sNODERAWFS=1 -sENVIRONMENT=node -sWASM_ASYNC_COMPILATION=0)
set(ZAMBRIK_GOOGLETEST_SOURCE /usr/src/googletest
    CACHE PATH "GoogleTest's sources, built with emscripten")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${ZAMBRIK_GOOGLETEST_SOURCE}
                 ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
