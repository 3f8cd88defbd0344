# Writes the version header (cmake/korvane_version.h.in) with the project's
# version and the commit of the source tree. Run as a script at every build:
#
#   cmake -DKORVANE_SOURCE_DIR=... -DKORVANE_VERSION=... -DGIT_EXECUTABLE=...
#         -DOUTPUT=.../korvane_version.h -P KorvaneVersion.cmake
#
# The header is rewritten only when its text changes, so that a build from
# the same commit compiles nothing again.
set(KORVANE_COMMIT "unknown")
# Only a repository of the source tree itself counts: an unpacked copy that
# lies inside some other repository has no commit of its own.
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel
                  WORKING_DIRECTORY ${KORVANE_SOURCE_DIR}
                  OUTPUT_VARIABLE top RESULT_VARIABLE status
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  if(status EQUAL 0)
    file(REAL_PATH "${top}" top)
    file(REAL_PATH "${KORVANE_SOURCE_DIR}" source)
  endif()
  if(status EQUAL 0 AND top STREQUAL source)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --always --dirty
                    WORKING_DIRECTORY ${KORVANE_SOURCE_DIR}
                    OUTPUT_VARIABLE described RESULT_VARIABLE status
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(status EQUAL 0 AND NOT described STREQUAL "")
      set(KORVANE_COMMIT "${described}")
    endif()
  endif()
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/korvane_version.h.in ${OUTPUT} @ONLY)
