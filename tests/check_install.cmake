# Installs the build into PREFIX and checks what lands there: the viewer, the converter, the
# renderer and wirepose-open, which run and show their usage or version, and their manual pages,
# compressed, which man reads without a warning.
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)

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

execute_process(COMMAND ${PREFIX}/bin/wirepose-open --version RESULT_VARIABLE Result
                OUTPUT_VARIABLE Version)
if(NOT Result EQUAL 0 OR NOT Version STREQUAL "wirepose-open (Wirepose) ${VERSION}\n")
  message(FATAL_ERROR "the installed wirepose-open gave ${Result}: ${Version}")
endif()

foreach(Name wirepose wirepose-convert wirepose-open wirepose-render)
  set(Page ${PREFIX}/share/man/man1/${Name}.1.gz)
  if(NOT EXISTS ${Page})
    message(FATAL_ERROR "no manual page at ${Page}")
  endif()
  execute_process(COMMAND gzip -dc ${Page} COMMAND groff -man -Tutf8 -ww -z
                  RESULT_VARIABLE Result ERROR_VARIABLE Warnings)
  if(NOT Result EQUAL 0 OR NOT Warnings STREQUAL "")
    message(FATAL_ERROR "${Page} does not format cleanly: ${Warnings}")
  endif()
endforeach()
