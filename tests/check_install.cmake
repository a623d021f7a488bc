# Installs the build into PREFIX and checks what lands there: the viewer, which runs and shows its
# usage screen, and a manual page that man reads without a warning.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE Result OUTPUT_QUIET)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "install failed: ${Result}")
endif()

execute_process(COMMAND ${PREFIX}/bin/wirepose RESULT_VARIABLE Result OUTPUT_VARIABLE Usage)
if(NOT Result EQUAL 1 OR NOT Usage MATCHES "^Wirepose viewer")
  message(FATAL_ERROR "the installed viewer gave ${Result}: ${Usage}")
endif()

set(Page ${PREFIX}/share/man/man1/wirepose.1)
if(NOT EXISTS ${Page})
  message(FATAL_ERROR "no manual page at ${Page}")
endif()
execute_process(COMMAND groff -man -Tutf8 -ww -z ${Page} RESULT_VARIABLE Result ERROR_VARIABLE Warnings)
if(NOT Result EQUAL 0 OR NOT Warnings STREQUAL "")
  message(FATAL_ERROR "the manual page does not format cleanly: ${Warnings}")
endif()
