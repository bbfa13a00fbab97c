# The manual page as the packages carry it, in ZAMBRIK_MANUAL; included by
# the packages of every build (packaging/, web/).

# The version is written once, in the project() call; everything that shows
# it takes it from there. The manual page that is installed names it in its
# footer: man/zambrik.1's bare .Os gets the project and its version.
file(READ ${PROJECT_SOURCE_DIR}/man/zambrik.1 manual)
string(REGEX REPLACE "\n\\.Os\n" "\n.Os ZAMBRIK ${PROJECT_VERSION}\n"
       versioned_manual "${manual}")
if(versioned_manual STREQUAL manual)
  message(FATAL_ERROR "man/zambrik.1 has no bare .Os line for the version")
endif()
set(ZAMBRIK_MANUAL ${CMAKE_CURRENT_BINARY_DIR}/zambrik.1)
# Written only when it changes, so that what is made from it is not made again.
set(old_manual "")
if(EXISTS ${ZAMBRIK_MANUAL})
  file(READ ${ZAMBRIK_MANUAL} old_manual)
endif()
if(NOT old_manual STREQUAL versioned_manual)
  file(WRITE ${ZAMBRIK_MANUAL} "${versioned_manual}")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/man/zambrik.1)
