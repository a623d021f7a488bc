# Runs the installed thumbnailer's Exec line as a file manager does, every % field replaced (%s
# the size, %i the input, %o the output), with the installed programs first on PATH: on both
# bundled samples it writes an RGB PNG that fits the size, its longer side the size itself, both
# where the output does not exist yet and where the file manager has made it empty beforehand (as
# one that takes a temporary file for it does); on a file it refuses it ends with 1 and writes
# nothing.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/install_prefix.cmake)
file(STRINGS ${PREFIX}/share/thumbnailers/wirepose.thumbnailer Exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=" "" Exec "${Exec}")

set(Work ${PREFIX}/thumbnails)
file(MAKE_DIRECTORY ${Work})
file(WRITE ${Work}/refused.mdl "not a model")
set(Size 128)
foreach(Case "${SAMPLES}/torus.mdl=0=new" "${SAMPLES}/torus_later.mdl=0=new"
        "${SAMPLES}/torus.mdl=0=made" "${SAMPLES}/torus_later.mdl=0=made"
        "${Work}/refused.mdl=1=new")
  string(REPLACE "=" ";" Case ${Case})
  list(GET Case 0 In)
  list(GET Case 1 Expected)
  list(GET Case 2 Output)
  get_filename_component(Name ${In} NAME_WE)
  set(Out ${Work}/${Name}-${Output}.png)
  if(Output STREQUAL "made")
    file(TOUCH ${Out})
  endif()
  string(REPLACE "%s" ${Size} Command "${Exec}")
  string(REPLACE "%i" ${In} Command "${Command}")
  string(REPLACE "%o" ${Out} Command "${Command}")
  separate_arguments(Command UNIX_COMMAND "${Command}")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env "PATH=${PREFIX}/bin:$ENV{PATH}" ${Command}
                  RESULT_VARIABLE Result OUTPUT_VARIABLE Said ERROR_VARIABLE Said)
  if(NOT Result EQUAL Expected)
    message(FATAL_ERROR "${Command} gave ${Result}, not ${Expected}: ${Said}")
  endif()
  if(Expected EQUAL 1)
    if(EXISTS ${Out})
      message(FATAL_ERROR "${Command} refused ${In} but left ${Out}")
    endif()
    continue()
  endif()
  # The PNG signature, the IHDR chunk: width, height (big-endian), bit depth, colour type (2: RGB).
  file(READ ${Out} Head LIMIT 26 HEX)
  string(SUBSTRING "${Head}" 0 32 Signature)
  string(SUBSTRING "${Head}" 32 8 Width)
  string(SUBSTRING "${Head}" 40 8 Height)
  string(SUBSTRING "${Head}" 48 4 Kind)
  math(EXPR Width "0x${Width}")
  math(EXPR Height "0x${Height}")
  if(NOT Signature STREQUAL "89504e470d0a1a0a0000000d49484452" OR NOT Kind STREQUAL "0802" OR
     Width GREATER Size OR Height GREATER Size OR (NOT Width EQUAL Size AND NOT Height EQUAL Size))
    message(FATAL_ERROR "${Out} is not an RGB PNG of at most ${Size} x ${Size} with a side of "
                        "${Size}: ${Head} (${Width} x ${Height})")
  endif()
endforeach()
