# Installs VORLIX like any Linux desktop program and describes its Debian
# package:
#   cmake --install <build>   bin/vorlix, the desktop entry, the icon in the
#                             hicolor theme (SVG and PNG sizes), the AppStream
#                             metadata, the manual page vorlix.1, and the
#                             copyright and change log under share/doc/vorlix
#   cpack -G DEB              vorlix_<version>_amd64.deb of the same files
#                             (scripts/package builds and checks it)
# The box simulator, the demo, the tests and the benchmarks are not installed.
if(NOT TARGET vorlix OR NOT UNIX OR APPLE)
  return()
endif()

include(GNUInstallDirs)

set(vorlix_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(vorlix_generated ${PROJECT_BINARY_DIR}/packaging)
# The desktop entry's name and the AppStream id; the program names the same
# entry (kDesktopFileName in app/DesktopIdentity.h).
set(vorlix_app_id example.vorlix.vorlix)
set(vorlix_maintainer "The VORLIX developers <maintainers@vorlix.example>")

install(TARGETS vorlix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped install (cmake --install --strip, the package) also drops the
# compilers' version stamps, as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/vorlix\"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()")
install(FILES ${vorlix_packaging}/${vorlix_app_id}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${vorlix_packaging}/${vorlix_app_id}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${vorlix_packaging}/icons/vorlix.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${vorlix_packaging}/icons/vorlix-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME vorlix.png)
endforeach()

# The manual page with the project's version filled in, and the change log,
# both compressed as Debian keeps them: gzip -9n stores no name or time, so
# the same text always gives the same bytes.
configure_file(${vorlix_packaging}/vorlix.1.in ${vorlix_generated}/vorlix.1 @ONLY)
configure_file(${vorlix_packaging}/changelog ${vorlix_generated}/changelog COPYONLY)
foreach(text vorlix.1 changelog)
  add_custom_command(OUTPUT ${vorlix_generated}/${text}.gz
    COMMAND gzip -9nkf ${text}
    DEPENDS ${vorlix_generated}/${text}
    WORKING_DIRECTORY ${vorlix_generated}
    VERBATIM)
endforeach()
add_custom_target(vorlix_docs ALL
  DEPENDS ${vorlix_generated}/vorlix.1.gz ${vorlix_generated}/changelog.gz)
install(FILES ${vorlix_generated}/vorlix.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${vorlix_packaging}/copyright ${vorlix_generated}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its dependencies are read off the binary by
# dpkg-shlibdeps; the fonts that stand in for the window's design fonts are
# named here, since no library links them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorlix)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The VORLIX developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${vorlix_maintainer})
set(CPACK_DEBIAN_PACKAGE_SECTION comm)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-liberation)
# Qt's Wayland platform: without it a Wayland desktop runs the window on XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS qt6-wayland)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "load a firmware image into a dbox2 set-top box")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "VORLIX loads a firmware image into a dbox2 set-top box through the box's
RS-232 serial console. Pick the port and the line rate, open the port, watch
the box console in the terminal view and type to it.

Buttons send the box its fixed console commands: switch the line rate to
115200 or back to 9600 baud (the PC follows), start a download and stream
the image file you choose, byte by byte, with a progress bar, and send the
command chorus 800000. Another button copies everything the box has sent to
the clipboard as a report, with the values the box prints after dsID masked.")
include(CPack)
