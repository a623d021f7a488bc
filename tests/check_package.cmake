# Builds the Debian package in BUILD with CPack and checks it: its fields (Depends computed from
# the programs' libraries), its whole file list, programs that run from it, its AppStream file,
# which appstreamcli takes without a word and which names the package's programs and type, and
# lintian, which must find no error.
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
    ./usr/share/metainfo/org.example.wirepose.metainfo.xml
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

# The tree as a software centre reads it: the metainfo file, valid, and the desktop entry it
# names beside it. Offline, as every test runs: the screenshot's address is not fetched.
execute_process(COMMAND appstreamcli validate-tree --no-net --pedantic ${Unpacked}/usr
                RESULT_VARIABLE Result OUTPUT_VARIABLE Said ERROR_VARIABLE Said)
if(NOT Result EQUAL 0 OR Said MATCHES "(^|\n) *[EWIP]: ")
  message(FATAL_ERROR "appstreamcli validate-tree gave ${Result}: ${Said}")
endif()
# It offers every program of the package, and no other, and the type the menu entry opens.
set(Metainfo ${Unpacked}/usr/share/metainfo/org.example.wirepose.metainfo.xml)
file(READ ${Metainfo} Text)
string(REGEX MATCHALL "<binary>[^<]*</binary>" Offered "${Text}")
list(TRANSFORM Offered REPLACE "<binary>([^<]*)</binary>" "./usr/bin/\\1")
list(SORT Offered)
set(Programs ${Files})
list(FILTER Programs INCLUDE REGEX "^\\./usr/bin/")
if(NOT Offered STREQUAL Programs)
  message(FATAL_ERROR "${Metainfo} offers ${Offered}, not the package's ${Programs}")
endif()
file(READ ${Unpacked}/usr/share/applications/wirepose.desktop Entry)
string(REGEX MATCH "\nMimeType=([^\n]*)" Types "${Entry}")
set(Types "${CMAKE_MATCH_1}")
string(REGEX MATCHALL "<mediatype>[^<]*</mediatype>" Named "${Text}")
set(Listed "")
foreach(Type IN LISTS Named)
  string(REGEX REPLACE "<mediatype>([^<]*)</mediatype>" "\\1" Type "${Type}")
  string(APPEND Listed "${Type};")
endforeach()
if(NOT Types STREQUAL Listed)
  message(FATAL_ERROR "${Metainfo} names the types ${Listed}, the menu entry ${Types}")
endif()

execute_process(COMMAND lintian ${Deb} RESULT_VARIABLE Result OUTPUT_VARIABLE Said
                ERROR_VARIABLE Said)
if(NOT Result EQUAL 0 OR Said MATCHES "(^|\n)E: ")
  message(FATAL_ERROR "lintian gave ${Result}: ${Said}")
endif()
message(STATUS "lintian: ${Said}")
