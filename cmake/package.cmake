# "cpack -G DEB" in the build folder makes a Debian package that installs
# the program folder under /opt/tarvolo (stripped, without the emulator and
# the local shop), a menu entry, the program symbol, and the copyright and
# changelog files Debian asks for. Started from the menu, tarvolo-start makes
# the user's main database in ~/.local/share/tarvolo/DATA on the first start;
# the program keeps its data there, root's in root's home: nothing of a user
# stays behind under /opt/tarvolo when the package goes.
# Only the package gets the menu entry and symbol: "cmake --install" into a
# folder leaves the desktop alone.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvolo.desktop DESTINATION /usr/share/applications
        COMPONENT desktop EXCLUDE_FROM_ALL)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/tarvolo.svg DESTINATION /usr/share/icons/hicolor/scalable/apps
        COMPONENT desktop EXCLUDE_FROM_ALL)

# Debian's copyright file and its changelog, compressed the way Debian wants
# it (gzip -9 without a time stamp), remade when the text changes.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog)
execute_process(COMMAND gzip -9 -n -c ${CMAKE_SOURCE_DIR}/packaging/changelog
                OUTPUT_FILE ${CMAKE_BINARY_DIR}/changelog.gz RESULT_VARIABLE _tarvolo_gzip)
if(NOT _tarvolo_gzip EQUAL 0)
  message(WARNING "gzip failed: the package gets no changelog")
endif()
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION /usr/share/doc/tarvolo COMPONENT desktop EXCLUDE_FROM_ALL)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvolo)
set(CPACK_PACKAGE_VENDOR "Quarnholt GmbH")
set(CPACK_PACKAGE_CONTACT "Quarnholt GmbH <support@quarnholt.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "CS1504-Scanner auslesen und als Bestellung exportieren")
# the extended description in lines Debian's tools show whole (at most 80 characters)
# (cpack puts the summary above it)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvolo liest die Barcodes eines CS1504-Taschenscanners in seine Datenbank
und exportiert sie als Bestellung an den Webshop, als Textdatei,
Excel-Arbeitsmappe, Access-Datei und gedrucktes Formular.")
set(CPACK_PACKAGING_INSTALL_PREFIX /opt/tarvolo)
# the menu entry and symbol lie outside /opt/tarvolo: installed with DESTDIR
# into the package's root, the prefix then being CPACK_INSTALL_PREFIX
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /opt/tarvolo)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
# the program folder and the desktop files; not the emulator and the local
# shop (component tools), not the mark of a portable folder
set(CPACK_COMPONENTS_ALL Unspecified desktop)
# the programs without their debugging information
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# the libraries the programs link come from dpkg-shlibdeps; Qt's plugins
# (screen, SQLite, PostgreSQL) and German texts are named here
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, libqt6sql6-sqlite")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql, qt6-translations-l10n, fonts-dejavu-core")
include(CPack)
