# What an installation holds and the Debian package made of it
# (`cpack` in the build folder makes build/<package>_<version>_<arch>.deb).
#
# A station's own package is the same program with the station's files as
# its defaults: DAVOZAZU_STATION_DIR names a folder with the station's
# kvconfig.ini and kvurls.ini, and optionally skins/ and kvrlg.jpg (the
# shipped ones are taken where the station has none).
# scripts/station-package sets these from a station folder.
set(DAVOZAZU_STATION_DIR "" CACHE PATH "A station's folder whose files become the installed defaults")
set(DAVOZAZU_PACKAGE_NAME "davozazu" CACHE STRING "The Debian package's name")
set(DAVOZAZU_MENU_NAME "daVozazu" CACHE STRING "The program's name in the desktop's menu and in software centres")
set(DAVOZAZU_HOMEPAGE "http://www.davozazu.de/" CACHE STRING "The homepage named by the package")
set(DAVOZAZU_MAINTAINER "daVozazu <info@davozazu.de>" CACHE STRING "The package's maintainer, \"Name <address>\"")

if(NOT DAVOZAZU_PACKAGE_NAME MATCHES "^[a-z0-9][a-z0-9+.-]+$")
  message(FATAL_ERROR "DAVOZAZU_PACKAGE_NAME '${DAVOZAZU_PACKAGE_NAME}' is no Debian package name (a-z, 0-9, + . -)")
endif()
set(DAVOZAZU_RELEASE_DATE "2026-12-13")
set(DAVOZAZU_RELEASE_DATE_RFC2822 "Sun, 13 Dec 2026 12:00:00 +0000")
# The desktop entry keeps its file name in every package: the player's
# desktop integration names it. Software centres tell the packages apart
# by the AppStream id.
string(REPLACE "-" "_" appstream_suffix "${DAVOZAZU_PACKAGE_NAME}")
string(REPLACE "." "_" appstream_suffix "${appstream_suffix}")
set(DAVOZAZU_APPSTREAM_ID "de.davozazu.${appstream_suffix}")
set(DAVOZAZU_PAGE_PROGRAM "/usr/libexec/davozazu/davozazu-browser")

if(DAVOZAZU_STATION_DIR)
  foreach(required kvconfig.ini kvurls.ini)
    if(NOT EXISTS "${DAVOZAZU_STATION_DIR}/${required}")
      message(FATAL_ERROR "DAVOZAZU_STATION_DIR: ${DAVOZAZU_STATION_DIR} holds no ${required}")
    endif()
  endforeach()
endif()

function(_davozazu_xml_escape text out)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
_davozazu_xml_escape("${DAVOZAZU_MENU_NAME}" DAVOZAZU_MENU_NAME_XML)
_davozazu_xml_escape("${DAVOZAZU_HOMEPAGE}" DAVOZAZU_HOMEPAGE_XML)

# Whom the package's texts say the player is made for.
set(DAVOZAZU_MADE_FOR "one radio station")
if(DAVOZAZU_STATION_DIR)
  set(DAVOZAZU_MADE_FOR "${DAVOZAZU_MENU_NAME}")
endif()
string(REPLACE "\\" "\\e" DAVOZAZU_MADE_FOR_ROFF "${DAVOZAZU_MADE_FOR}")
string(REPLACE "-" "\\-" DAVOZAZU_MADE_FOR_ROFF "${DAVOZAZU_MADE_FOR_ROFF}")

set(packaging ${CMAKE_BINARY_DIR}/packaging)
configure_file(${CMAKE_SOURCE_DIR}/packaging/davozazu.metainfo.xml.in
  ${packaging}/${DAVOZAZU_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/davozazu.1.in ${packaging}/davozazu.1 @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${packaging}/changelog @ONLY)
# The menu entry carries the station's name.
file(READ ${CMAKE_SOURCE_DIR}/assets/davozazu.desktop desktop_entry)
string(REGEX REPLACE "\nName=[^\n]*" "\nName=${DAVOZAZU_MENU_NAME}" desktop_entry "${desktop_entry}")
file(WRITE ${packaging}/davozazu.desktop.new "${desktop_entry}")
file(COPY_FILE ${packaging}/davozazu.desktop.new ${packaging}/davozazu.desktop ONLY_IF_DIFFERENT)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/assets/davozazu.desktop)
# Debian wants the manual page and the changelog compressed, without a
# time stamp in the gzip header.
foreach(file davozazu.1 changelog)
  execute_process(COMMAND gzip -9nf -k ${packaging}/${file} RESULT_VARIABLE gzipped)
  if(NOT gzipped EQUAL 0)
    message(FATAL_ERROR "gzip ${packaging}/${file} failed")
  endif()
endforeach()

set(component COMPONENT player)
set(defaults ${CMAKE_INSTALL_DATADIR}/davozazu)
foreach(item kvconfig.ini kvurls.ini skins kvrlg.jpg)
  set(source ${CMAKE_SOURCE_DIR}/assets/${item})
  if(DAVOZAZU_STATION_DIR AND EXISTS "${DAVOZAZU_STATION_DIR}/${item}")
    set(source ${DAVOZAZU_STATION_DIR}/${item})
  endif()
  if(IS_DIRECTORY ${source})
    install(DIRECTORY ${source} DESTINATION ${defaults} ${component})
  else()
    install(FILES ${source} DESTINATION ${defaults} ${component})
  endif()
endforeach()
install(FILES ${packaging}/davozazu.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications ${component})
install(FILES ${packaging}/${DAVOZAZU_APPSTREAM_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo ${component})
install(FILES assets/davozazu.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps ${component})
foreach(size 16 22 24 32 48 64 256)
  install(FILES packaging/icons/${size}x${size}/davozazu.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps ${component})
endforeach()
install(FILES ${packaging}/davozazu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 ${component})
install(FILES ${packaging}/changelog.gz packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${DAVOZAZU_PACKAGE_NAME} ${component})

# The package holds the player's component only, not the developers' tools.
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL player)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_NAME ${DAVOZAZU_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${DAVOZAZU_VERSION})
set(CPACK_PACKAGE_CONTACT "${DAVOZAZU_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_NAME ${DAVOZAZU_PACKAGE_NAME})
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${DAVOZAZU_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "internet radio player with chat for one station
A small, skinnable internet radio player made for ${DAVOZAZU_MADE_FOR}.
It plays the station's live stream in two qualities,
shows the title, bitrate and elapsed time in a scrolling info line, draws a
spectrum and lives in the system tray. Around the player it offers an IRC
chat for the station's channel, the station's news links in a built-in
browser, an update check and an options dialog. Its user interface is
German.")
if(NOT DAVOZAZU_PACKAGE_NAME STREQUAL "davozazu")
  # Every station's package installs the same program files: one of them
  # at a time.
  set(CPACK_DEBIAN_PACKAGE_PROVIDES davozazu)
  set(CPACK_DEBIAN_PACKAGE_CONFLICTS davozazu)
  set(CPACK_DEBIAN_PACKAGE_REPLACES davozazu)
endif()
include(CPack)
