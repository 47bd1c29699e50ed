# Desktop integration and the Debian package.
#
# Installed under /usr: the executables in bin/ (each by its own install rule), the shipped
# data in share/orlinda/ (data/CMakeLists.txt), and here the desktop entry, the icon in the
# hicolor theme (scalable SVG and PNG sizes) and the AppStream metadata.
# "scripts/package" (or cpack in the build folder) makes orlinda_<version>_<arch>.deb with
# its dependencies computed by dpkg-shlibdeps.

set(ORLINDA_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${ORLINDA_DESKTOP_DIR}/Orlinda.desktop DESTINATION share/applications)
install(FILES ${ORLINDA_DESKTOP_DIR}/com.tarvell.Orlinda.metainfo.xml DESTINATION share/metainfo)
install(FILES ${CMAKE_SOURCE_DIR}/resources/orlinda.svg DESTINATION share/icons/hicolor/scalable/apps)

# The PNG sizes are drawn from the SVG at build time (needs Qt's SVG module).
set(ORLINDA_ICON_SIZES 16 22 24 32 48 64 128 256)
if(TARGET Qt6::Svg)
  add_executable(orlinda-iconpng ${CMAKE_SOURCE_DIR}/tools/iconpng/iconpng.cpp)
  target_link_libraries(orlinda-iconpng PRIVATE Qt6::Gui Qt6::Svg)
  set(ORLINDA_ICON_DIR ${CMAKE_BINARY_DIR}/share/icons/hicolor)
  set(icon_pngs)
  foreach(s ${ORLINDA_ICON_SIZES})
    list(APPEND icon_pngs ${ORLINDA_ICON_DIR}/${s}x${s}/apps/orlinda.png)
  endforeach()
  add_custom_command(
    OUTPUT ${icon_pngs}
    COMMAND orlinda-iconpng ${CMAKE_SOURCE_DIR}/resources/orlinda.svg ${ORLINDA_ICON_DIR} ${ORLINDA_ICON_SIZES}
    DEPENDS orlinda-iconpng ${CMAKE_SOURCE_DIR}/resources/orlinda.svg
    COMMENT "Drawing the program's icon in its PNG sizes"
    VERBATIM)
  add_custom_target(orlinda_icons ALL DEPENDS ${icon_pngs})
  foreach(s ${ORLINDA_ICON_SIZES})
    install(FILES ${ORLINDA_ICON_DIR}/${s}x${s}/apps/orlinda.png DESTINATION share/icons/hicolor/${s}x${s}/apps)
  endforeach()
endif()

# ---- Documents of the package: copyright, changelog, manual pages --------------------------
# Debian wants the changelog and the manual pages compressed with "gzip -9n" (no name, no
# time in the header: the same bytes on every build).
set(ORLINDA_DOC_DIR ${CMAKE_BINARY_DIR}/share/doc-build)
set(ORLINDA_MAN_PAGES Orlinda OrlindaContact orlinda-cli)
if(TARGET orlinda-service)
  list(APPEND ORLINDA_MAN_PAGES orlinda-service)
  # The service's unit: not enabled by the package; "systemctl enable --now orlinda-service".
  install(FILES ${CMAKE_SOURCE_DIR}/resources/systemd/orlinda-service.service DESTINATION /lib/systemd/system)
endif()
# The automatic greetings without a desktop: a user timer, not enabled by the package;
# "systemctl --user enable --now orlinda-send-due.timer".
install(FILES ${CMAKE_SOURCE_DIR}/resources/systemd/orlinda-send-due.service
              ${CMAKE_SOURCE_DIR}/resources/systemd/orlinda-send-due.timer
        DESTINATION lib/systemd/user)
set(gzipped)
foreach(page ${ORLINDA_MAN_PAGES})
  add_custom_command(
    OUTPUT ${ORLINDA_DOC_DIR}/${page}.1.gz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${ORLINDA_DOC_DIR}
    COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/man/${page}.1 > ${ORLINDA_DOC_DIR}/${page}.1.gz
    DEPENDS ${CMAKE_SOURCE_DIR}/resources/man/${page}.1
    COMMENT "Compressing the manual page of ${page}")
  list(APPEND gzipped ${ORLINDA_DOC_DIR}/${page}.1.gz)
  install(FILES ${ORLINDA_DOC_DIR}/${page}.1.gz DESTINATION share/man/man1)
endforeach()
add_custom_command(
  OUTPUT ${ORLINDA_DOC_DIR}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${ORLINDA_DOC_DIR}
  COMMAND gzip -9n -c ${CMAKE_SOURCE_DIR}/resources/debian/changelog > ${ORLINDA_DOC_DIR}/changelog.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/resources/debian/changelog
  COMMENT "Compressing the changelog")
list(APPEND gzipped ${ORLINDA_DOC_DIR}/changelog.gz)
add_custom_target(orlinda_docs ALL DEPENDS ${gzipped})
install(FILES ${ORLINDA_DOC_DIR}/changelog.gz ${CMAKE_SOURCE_DIR}/resources/debian/copyright
        DESTINATION share/doc/orlinda)

# ---- CPack: the Debian package ----------------------------------------------------------
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orlinda)
set(CPACK_PACKAGE_VENDOR "Tarvell")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "holidays reminder with greetings (Russian interface)")
# Lines of the extended description stay within 80 characters.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Orlinda keeps the people to congratulate, a calendar of Russian and\n"
       "Ukrainian holidays and free-form reminders, shows a notification when an\n"
       "occasion comes near, and offers greeting texts from its own library, sent\n"
       "by e-mail or posted on VKontakte or Odnoklassniki. Contacts come in from\n"
       "vCard files; the occasions go out to any calendar as iCalendar. Also\n"
       "contains orlinda-cli, the command-line tool over the program's data files,\n"
       "and orlinda-service, a greeting, feedback and update service of your own\n"
       "on SQLite or PostgreSQL.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# No address of a host we do not run: ".invalid" never resolves (RFC 2606).
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Orlinda developers <orlinda@developers.invalid>")
# The Qt platform plugins are loaded at run time, so shlibdeps cannot see them.
if(TARGET Qt6::Widgets)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
endif()
set(CPACK_STRIP_FILES ON)
include(CPack)
