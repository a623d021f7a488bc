# Installs the build into PREFIX and checks what the desktop gets: the menu entry passes
# desktop-file-validate without a word and names the icon and the type; update-mime-database
# takes the type; and under that prefix gio names the type for both bundled samples, by their
# names and by their bytes alone, and not for a file that is no model.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)
set(Share ${PREFIX}/share)

set(Entry ${Share}/applications/wirepose.desktop)
execute_process(COMMAND desktop-file-validate ${Entry} RESULT_VARIABLE Result
                OUTPUT_VARIABLE Said ERROR_VARIABLE Said)
if(NOT Result EQUAL 0 OR NOT Said STREQUAL "")
  message(FATAL_ERROR "desktop-file-validate ${Entry} gave ${Result}: ${Said}")
endif()
file(STRINGS ${Entry} Lines)
foreach(Line "Exec=wirepose-open --hold-on-error %f" "Terminal=true" "Icon=wirepose" "MimeType=model/x-mdl;")
  if(NOT Line IN_LIST Lines)
    message(FATAL_ERROR "${Entry} has no line ${Line}")
  endif()
endforeach()
if(NOT EXISTS ${Share}/icons/hicolor/scalable/apps/wirepose.svg)
  message(FATAL_ERROR "no icon named wirepose")
endif()
file(STRINGS ${Share}/thumbnailers/wirepose.thumbnailer Lines)
foreach(Line "TryExec=wirepose-render" "Exec=wirepose-render -f --turn --fit --thumbnail %s %i %o"
             "MimeType=model/x-mdl;")
  if(NOT Line IN_LIST Lines)
    message(FATAL_ERROR "the thumbnailer has no line ${Line}")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${Share} XDG_DATA_HOME=${Share}
                        update-mime-database ${Share}/mime RESULT_VARIABLE Result
                OUTPUT_VARIABLE Said ERROR_VARIABLE Said)
if(NOT Result EQUAL 0 OR NOT Said STREQUAL "")
  message(FATAL_ERROR "update-mime-database gave ${Result}: ${Said}")
endif()

# The samples under their names, and copies without a name that says anything.
set(Bare ${PREFIX}/bare)
file(MAKE_DIRECTORY ${Bare})
file(COPY_FILE ${SAMPLES}/torus.mdl ${Bare}/first)
file(COPY_FILE ${SAMPLES}/torus_later.mdl ${Bare}/later)
file(COPY_FILE ${Entry} ${Bare}/entry)
foreach(Case "${SAMPLES}/torus.mdl=model/x-mdl" "${SAMPLES}/torus_later.mdl=model/x-mdl"
             "${Bare}/first=model/x-mdl" "${Bare}/later=model/x-mdl" "${Bare}/entry=other")
  string(REPLACE "=" ";" Case ${Case})
  list(GET Case 0 File)
  list(GET Case 1 Expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env XDG_DATA_DIRS=${Share} XDG_DATA_HOME=${Share}
                          gio info -a standard::content-type ${File}
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Info ERROR_VARIABLE Info)
  string(REGEX MATCH "standard::content-type: ([^\n]*)" Type "${Info}")
  if(NOT Result EQUAL 0 OR NOT Type)
    message(FATAL_ERROR "gio info ${File} gave ${Result}: ${Info}")
  endif()
  if(Expected STREQUAL "model/x-mdl" AND NOT CMAKE_MATCH_1 STREQUAL Expected OR
     Expected STREQUAL "other" AND CMAKE_MATCH_1 STREQUAL "model/x-mdl")
    message(FATAL_ERROR "${File} has the type ${CMAKE_MATCH_1}, not ${Expected}")
  endif()
endforeach()
