# Makes the man page of one program with help2man, from the program's own
# --help text and the version its --version prints:
#
#   cmake -DHELP2MAN=... -DPROGRAM=.../korvane-cli -DDESCRIPTION="..."
#         [-DSUBCOMMANDS="run;fit;..."] -DOUTPUT=.../korvane-cli.1
#         -P KorvaneManPage.cmake
#
# help2man makes sections of the help's "Files:" and "Examples:" paragraphs;
# its "Exit status:" paragraph, which help2man leaves as a subsection of the
# options, becomes the page's EXIT STATUS section. Each subcommand's help is
# added as it is printed, under COMMANDS.

# The window program prints its help without a display.
set(ENV{QT_QPA_PLATFORM} offscreen)
get_filename_component(program_name ${PROGRAM} NAME)
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})

set(include_file ${OUTPUT}.include)
set(commands "")
foreach(subcommand ${SUBCOMMANDS})
  execute_process(COMMAND ${PROGRAM} ${subcommand} --help
                  OUTPUT_VARIABLE help RESULT_VARIABLE status ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${program_name} ${subcommand} --help failed (${status})")
  endif()
  # The text as printed, in roff: the program's path as its name, backslashes
  # and hyphens escaped, no line taken for a request.
  string(REPLACE "${PROGRAM}" "${program_name}" help "${help}")
  string(REPLACE "\\" "\\e" help "${help}")
  string(REPLACE "-" "\\-" help "${help}")
  string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
  string(APPEND commands ".SS ${subcommand}\n.nf\n${help}.fi\n")
endforeach()
set(include_option "")
if(NOT commands STREQUAL "")
  file(WRITE ${include_file} "[COMMANDS]\n${commands}")
  set(include_option --include=${include_file})
endif()

# The page's footer names the version alone: the line of --version ("NAME
# VERSION (commit ...)") is too long for it.
execute_process(COMMAND ${PROGRAM} --version OUTPUT_VARIABLE version_line RESULT_VARIABLE status
                ERROR_QUIET)
if(NOT status EQUAL 0 OR NOT version_line MATCHES "^[^ ]+ ([^ \n]+)")
  message(FATAL_ERROR "${program_name} --version printed no version: ${version_line}")
endif()
set(version ${CMAKE_MATCH_1})

execute_process(COMMAND ${HELP2MAN} --no-info --name=${DESCRIPTION} ${include_option}
                        --version-string=${version}
                        --output=${OUTPUT}.tmp ${PROGRAM}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "help2man failed for ${program_name}: ${errors}")
endif()
file(READ ${OUTPUT}.tmp page)
string(REPLACE ".SS \"Exit status:\"" ".SH \"EXIT STATUS\"" page "${page}")
# The examples (the page's last section) as printed, one command a line.
string(FIND "${page}" ".SH EXAMPLES\n" examples)
if(examples GREATER -1)
  string(SUBSTRING "${page}" 0 ${examples} head)
  string(SUBSTRING "${page}" ${examples} -1 tail)
  string(REPLACE ".IP\n" ".IP\n.nf\n" tail "${tail}")
  string(REPLACE ".br\n" "" tail "${tail}")
  set(page "${head}${tail}.fi\n")
endif()
file(WRITE ${OUTPUT} "${page}")
file(REMOVE ${OUTPUT}.tmp ${include_file})
