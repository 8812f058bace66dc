# The packages a user downloads, made by CPack (scripts/package makes them all): on Linux the
# Debian package qmw260, on Windows a portable zip of the program. Both carry the one version,
# project(... VERSION), in their names and contents. Rebuilt from the same commit with
# SOURCE_DATE_EPOCH set, they come out byte for byte the same: CPack takes every file time from
# it (and scripts/package runs CPack under fakeroot, so that every file is root's).
if(NOT TARGET QMW260)
  return()
endif()

set(QMW260_MAINTAINER "${QMW260_PUBLISHER} <qmw260@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QMW260_MAINTAINER})
set(CPACK_PACKAGE_HOMEPAGE_URL ${QMW260_ONLINE_URL})
set(CPACK_STRIP_FILES ON)
set(CPACK_ARCHIVE_THREADS 1)  # one compressor thread: the same bytes on every machine

# Sets OUT_VAR to TEXT in lines of at most WIDTH characters, broken between words.
function(qmw260_wrap_text out_var text width)
  string(REGEX REPLACE "[ \t\r\n]+" ";" words "${text}")
  set(lines "")
  set(line "")
  foreach(word IN LISTS words)
    if(word STREQUAL "")
      continue()
    endif()
    string(LENGTH "${line} ${word}" length)
    if(line STREQUAL "")
      set(line "${word}")
    elseif(length GREATER width)
      string(APPEND lines "${line}\n")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${out_var} "${lines}${line}" PARENT_SCOPE)
endfunction()

if(UNIX AND NOT APPLE)
  # The package's description is the metainfo's: its summary, then its paragraphs. (A
  # semicolon would part a CMake list: it stands in as %3B on the way.)
  file(READ ${QMW260_PACKAGING_DIR}/${QMW260_APP_ID}.metainfo.xml.in metainfo)
  string(REPLACE ";" "%3B" metainfo "${metainfo}")
  string(REGEX MATCH "<summary>([^<]*)</summary>" _ "${metainfo}")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
  string(REGEX MATCHALL "<p>[^<]*</p>" paragraphs "${metainfo}")
  set(description "")
  foreach(paragraph IN LISTS paragraphs)
    string(REGEX REPLACE "</?p>" "" paragraph "${paragraph}")
    qmw260_wrap_text(paragraph "${paragraph}" 76)
    if(NOT description STREQUAL "")
      string(APPEND description "\n\n")
    endif()
    string(APPEND description "${paragraph}")
  endforeach()
  string(REPLACE "%3B" ";" CPACK_PACKAGE_DESCRIPTION "${description}")

  # /usr/share/doc/qmw260: the copyright in Debian's machine-readable form, with the licence's
  # terms taken from LICENSE, the changelog that Debian wants of every package, dated by
  # SOURCE_DATE_EPOCH, and a short README.Debian. They are for the package only, not for a
  # plain install.
  string(REGEX REPLACE "^Copyright (\\(c\\) )?" "" QMW260_COPYRIGHT_YEARS_AND_HOLDER
                       "${QMW260_COPYRIGHT}")
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE license)
  string(REGEX REPLACE "^.*\nCopyright [^\n]*\n\n" "" terms "${license}")
  string(STRIP "${terms}" terms)
  string(REGEX REPLACE "\n\n" "\n.\n" terms "${terms}")
  string(REPLACE "\n" "\n " QMW260_LICENSE_TERMS " ${terms}")
  string(TIMESTAMP QMW260_RELEASE_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(debian_doc_dir ${PROJECT_BINARY_DIR}/packaging/debian)
  configure_file(${QMW260_PACKAGING_DIR}/debian/copyright.in ${debian_doc_dir}/copyright @ONLY)
  configure_file(${QMW260_PACKAGING_DIR}/debian/changelog.in ${debian_doc_dir}/changelog @ONLY)
  configure_file(${QMW260_PACKAGING_DIR}/debian/README.Debian.in ${debian_doc_dir}/README.Debian
                 @ONLY)
  qmw260_gzip(${debian_doc_dir}/changelog)
  install(FILES ${debian_doc_dir}/copyright ${debian_doc_dir}/changelog.gz
                ${debian_doc_dir}/README.Debian
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/qmw260
          COMPONENT debian EXCLUDE_FROM_ALL)

  set(CPACK_GENERATOR DEB)
  set(CPACK_INSTALL_CMAKE_PROJECTS
      "${PROJECT_BINARY_DIR};QMW260;Unspecified;/"
      "${PROJECT_BINARY_DIR};QMW260;debian;/")
  set(CPACK_DEBIAN_PACKAGE_NAME qmw260)
  # A cross build's package is of the architecture its toolchain file names, not the machine's.
  if(QMW260_DEBIAN_ARCH)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${QMW260_DEBIAN_ARCH})
  endif()
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  # In a Wayland session Qt shows the window through this plugin; without it, through XWayland.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
elseif(WIN32)
  # The portable zip: the program, where it keeps its settings file, and the licence, as text
  # files with Windows' line ends.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(QMW260_WINDOWS_ARCH x86_64)
  else()
    set(QMW260_WINDOWS_ARCH i686)
  endif()
  set(portable_dir ${PROJECT_BINARY_DIR}/packaging/windows)
  configure_file(${QMW260_PACKAGING_DIR}/windows/README.txt.in ${portable_dir}/README.txt
                 @ONLY NEWLINE_STYLE CRLF)
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${portable_dir}/LICENSE.txt
                 @ONLY NEWLINE_STYLE CRLF)
  install(TARGETS QMW260 RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
  install(FILES ${portable_dir}/README.txt ${portable_dir}/LICENSE.txt DESTINATION .
          COMPONENT portable EXCLUDE_FROM_ALL)

  # What the installer (packaging/windows/QMW260.nsi) takes from the build.
  configure_file(${QMW260_PACKAGING_DIR}/windows/release.nsh.in ${portable_dir}/release.nsh
                 @ONLY)

  set(CPACK_GENERATOR ZIP)
  set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};QMW260;portable;/")
  set(CPACK_PACKAGE_FILE_NAME QMW260-${PROJECT_VERSION}-windows-${QMW260_WINDOWS_ARCH})
endif()

include(CPack)
