# What `cmake --install` puts under the prefix: the programs in bin/, the
# Python module (python/CMakeLists.txt), the window's desktop entry and
# icon, the man pages made from the programs' --help texts, and the example
# cases in share/korvane/examples.
include(GNUInstallDirs)

install(TARGETS korvane-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET korvane-cli-mpi)
  install(TARGETS korvane-cli-mpi RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()
if(TARGET korvane)
  install(TARGETS korvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(FILES ${PROJECT_SOURCE_DIR}/app/korvane.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/app/korvane.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

# The example cases, their option and target files only (not the results of
# a run made in the source tree).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/
        DESTINATION ${CMAKE_INSTALL_DATADIR}/korvane/examples
        USE_SOURCE_PERMISSIONS
        FILES_MATCHING PATTERN "*.r" PATTERN "*.dat" PATTERN "*.md" PATTERN "*.py" PATTERN "*.sh")

# The man pages, made at build time with help2man (Debian: help2man); a
# build without it makes none and says so.
find_program(KORVANE_HELP2MAN help2man)
if(NOT KORVANE_HELP2MAN)
  message(STATUS "Man pages: not made (help2man not found)")
  set(KORVANE_MAN_PAGES "" CACHE INTERNAL "")
  return()
endif()
set(KORVANE_MAN_DIR ${CMAKE_BINARY_DIR}/man)
set(pages "")

# korvane_man_page(TARGET DESCRIPTION [SUBCOMMANDS...])
function(korvane_man_page target description)
  set(page ${KORVANE_MAN_DIR}/${target}.1)
  add_custom_command(OUTPUT ${page}
    COMMAND ${CMAKE_COMMAND} -DHELP2MAN=${KORVANE_HELP2MAN} -DPROGRAM=$<TARGET_FILE:${target}>
            -DDESCRIPTION=${description} "-DSUBCOMMANDS=${ARGN}" -DOUTPUT=${page}
            -P ${PROJECT_SOURCE_DIR}/cmake/KorvaneManPage.cmake
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/KorvaneManPage.cmake
    COMMENT "Making the man page ${target}.1"
    VERBATIM)
  set(pages ${pages} ${page} PARENT_SCOPE)
endfunction()

korvane_man_page(korvane-cli "inverse design of compressor cascade blades, without a window"
                 run fit blade analyze profile export sweep new batch)
if(TARGET korvane)
  korvane_man_page(korvane "inverse design of compressor cascade blades, the window program")
endif()
add_custom_target(man_pages ALL DEPENDS ${pages})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
set(KORVANE_MAN_PAGES ${pages} CACHE INTERNAL "The man pages the build makes")
