# Builds the Debian package in BUILD with CPack and checks it: its fields (Depends computed from
# the programs' libraries), its whole file list, programs that run from it, and lintian, which
# must find no error.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND cpack -G DEB WORKING_DIRECTORY ${BUILD} RESULT_VARIABLE Result
                OUTPUT_VARIABLE Said ERROR_VARIABLE Said)
execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE Architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE)
set(Deb ${BUILD}/wirepose_${VERSION}_${Architecture}.deb)
if(NOT Result EQUAL 0 OR NOT EXISTS ${Deb})
  message(FATAL_ERROR "cpack -G DEB gave ${Result} and no ${Deb}: ${Said}")
endif()

# Depends names the libraries the programs link, each at the version its symbols need.
set(Library "\\(>= [0-9.-]+\\)")
set(Libraries ".*libc6 ${Library}.*libgif7 ${Library}")
string(APPEND Libraries ".*libpng16-16 ${Library}.*libsdl2-2\\.0-0 ${Library}")
foreach(Field "Package=wirepose" "Version=${VERSION}" "Architecture=${Architecture}"
              "Section=graphics" "Maintainer=The Wirepose developers <wirepose@example.org>"
              "Depends=${Libraries}"
              "Description=viewer for alias-model files as turning wireframes\n [^\n]+\n")
  string(FIND ${Field} "=" At)
  string(SUBSTRING ${Field} 0 ${At} Name)
  math(EXPR At "${At} + 1")
  string(SUBSTRING ${Field} ${At} -1 Pattern)
  execute_process(COMMAND dpkg-deb -f ${Deb} ${Name} OUTPUT_VARIABLE Value)
  if(NOT Value MATCHES "^${Pattern}")
    message(FATAL_ERROR "${Name} of the package is ${Value}, not ${Pattern}")
  endif()
endforeach()

execute_process(COMMAND dpkg-deb -c ${Deb} OUTPUT_VARIABLE Listing)
string(REGEX MATCHALL "\\./usr/[^\n]*[^/\n]\n" Files "${Listing}")
list(TRANSFORM Files STRIP)
list(SORT Files)
set(Expected
    ./usr/bin/wirepose
    ./usr/bin/wirepose-convert
    ./usr/bin/wirepose-open
    ./usr/bin/wirepose-render
    ./usr/share/applications/wirepose.desktop
    ./usr/share/doc/wirepose/changelog.gz
    ./usr/share/doc/wirepose/copyright
    ./usr/share/icons/hicolor/scalable/apps/wirepose.svg
    ./usr/share/man/man1/wirepose-convert.1.gz
    ./usr/share/man/man1/wirepose-open.1.gz
    ./usr/share/man/man1/wirepose-render.1.gz
    ./usr/share/man/man1/wirepose.1.gz
    ./usr/share/mime/packages/wirepose.xml
    ./usr/share/thumbnailers/wirepose.thumbnailer)
if(NOT Files STREQUAL Expected)
  message(FATAL_ERROR "the package holds\n${Files}\nnot\n${Expected}")
endif()

set(Unpacked ${WORK}/unpacked)
file(REMOVE_RECURSE ${Unpacked})
file(MAKE_DIRECTORY ${Unpacked})
execute_process(COMMAND dpkg-deb -x ${Deb} ${Unpacked} RESULT_VARIABLE Result)
execute_process(COMMAND ${Unpacked}/usr/bin/wirepose-open --version OUTPUT_VARIABLE Version)
if(NOT Result EQUAL 0 OR NOT Version STREQUAL "wirepose-open (Wirepose) ${VERSION}\n")
  message(FATAL_ERROR "wirepose-open from the package gave ${Version}")
endif()

execute_process(COMMAND lintian ${Deb} RESULT_VARIABLE Result OUTPUT_VARIABLE Said
                ERROR_VARIABLE Said)
if(NOT Result EQUAL 0 OR Said MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian gave ${Result}: ${Said}")
endif()
message(STATUS "lintian: ${Said}")
