# Writes the version header (cmake/korvane_version.h.in) with the project's
# version and the commit of the source tree. Run as a script at every build:
#
#   cmake -DKORVANE_SOURCE_DIR=... -DKORVANE_VERSION=... -DGIT_EXECUTABLE=...
#         -DOUTPUT=.../korvane_version.h -P KorvaneVersion.cmake
#
# The header is rewritten only when its text changes, so that a build from
# the same commit compiles nothing again.
set(KORVANE_COMMIT "unknown")
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty
                  WORKING_DIRECTORY ${KORVANE_SOURCE_DIR}
                  OUTPUT_VARIABLE described RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0 AND NOT described STREQUAL "")
    set(KORVANE_COMMIT "${described}")
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane_version.h.in ${OUTPUT} @ONLY)
