# Installs the build into PREFIX and checks what lands there: the viewer, the converter and the
# renderer, which run and show their usage, and their manual pages, which man reads without a
# warning.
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

execute_process(COMMAND ${PREFIX}/bin/wirepose-convert --help RESULT_VARIABLE Result
                OUTPUT_VARIABLE Usage)
if(NOT Result EQUAL 0 OR NOT Usage MATCHES "^Usage: wirepose-convert")
  message(FATAL_ERROR "the installed converter gave ${Result}: ${Usage}")
endif()

execute_process(COMMAND ${PREFIX}/bin/wirepose-render --help RESULT_VARIABLE Result
                OUTPUT_VARIABLE Usage)
if(NOT Result EQUAL 0 OR NOT Usage MATCHES "^Usage: wirepose-render")
  message(FATAL_ERROR "the installed renderer gave ${Result}: ${Usage}")
endif()

foreach(Name wirepose wirepose-convert wirepose-render)
  set(Page ${PREFIX}/share/man/man1/${Name}.1)
  if(NOT EXISTS ${Page})
    message(FATAL_ERROR "no manual page at ${Page}")
  endif()
  execute_process(COMMAND groff -man -Tutf8 -ww -z ${Page} RESULT_VARIABLE Result
                  ERROR_VARIABLE Warnings)
  if(NOT Result EQUAL 0 OR NOT Warnings STREQUAL "")
    message(FATAL_ERROR "${Page} does not format cleanly: ${Warnings}")
  endif()
endforeach()
