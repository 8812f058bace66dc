# Installs QMW260 like a desktop program. On freedesktop systems that is the program, its
# desktop entry, its icon in the hicolor theme (SVG and PNG sizes), its AppStream metainfo, all
# named by the application id, and its manual page; on Windows the program carries its icon and
# manifest itself (Windows.cmake).
include(GNUInstallDirs)

set(QMW260_APP_ID com.example.QMW260)
set(QMW260_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(QMW260_ICON_SIZES 16 32 48 64 128 256)

# The release's day, for the manual page and the metainfo: SOURCE_DATE_EPOCH's, which
# scripts/package sets to the commit's time, or else today's.
string(TIMESTAMP QMW260_RELEASE_DAY "%Y-%m-%d" UTC)

if(TARGET QMW260)
  install(TARGETS QMW260 RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# Compresses FILE into FILE.gz at build time, as Debian wants manual pages and changelogs:
# at the best compression, with neither the file's name nor a time inside.
function(qmw260_gzip file)
  add_custom_command(OUTPUT ${file}.gz COMMAND gzip -9nc ${file} > ${file}.gz
                     DEPENDS ${file} VERBATIM)
  get_filename_component(name ${file} NAME)
  add_custom_target(qmw260_gzip_${name} ALL DEPENDS ${file}.gz)
endfunction()

if(TARGET QMW260 AND UNIX AND NOT APPLE)
  install(FILES ${QMW260_PACKAGING_DIR}/${QMW260_APP_ID}.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  configure_file(${QMW260_PACKAGING_DIR}/QMW260.1.in ${PROJECT_BINARY_DIR}/packaging/QMW260.1
                 @ONLY)
  qmw260_gzip(${PROJECT_BINARY_DIR}/packaging/QMW260.1)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/QMW260.1.gz
          DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # The metainfo names the online address that the program hands out as its home page, and
  # its screenshot is the README's picture of the window (docs/screenshot.png), which the site
  # publishes beside that page.
  string(REGEX REPLACE "/+$" "" QMW260_PICTURES_URL "${QMW260_ONLINE_URL}")
  string(APPEND QMW260_PICTURES_URL "/")
  configure_file(${QMW260_PACKAGING_DIR}/${QMW260_APP_ID}.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/${QMW260_APP_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${QMW260_APP_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  set(QMW260_ICON_DIR ${QMW260_PACKAGING_DIR}/icons)
  install(FILES ${QMW260_ICON_DIR}/${QMW260_APP_ID}.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS QMW260_ICON_SIZES)
    install(FILES ${QMW260_ICON_DIR}/hicolor/${size}x${size}/${QMW260_APP_ID}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()
