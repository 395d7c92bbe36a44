# The Debian package: `cpack -G DEB` in a Release build tree (see README.md).
set(CPACK_PACKAGE_NAME linkwerk)
set(CPACK_PACKAGE_VENDOR "Die Linkwerk-Entwickler")
set(CPACK_PACKAGE_CONTACT "Die Linkwerk-Entwickler <linkwerk@example.com>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "HTML-Linkseiten für die Dateien eines Ordners")
set(CPACK_PACKAGE_DESCRIPTION
    "Linkwerk schreibt HTML-Seiten mit Links auf die Dateien eines Ordners, etwa auf\n\
die Lieder eines Albums oder die Bilder einer Galerie: eine Seite mit allen\n\
Links oder eine Seite pro Datei, verkettet mit ihren Nachbarn. Ein Fenster mit\n\
deutscher Oberfläche und der Befehl „linkwerk generate“ für Skripte.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://www.example.com/linkwerk/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Libraries worked out from the binaries; besides them, what Qt loads at run time: the
# German translation of its dialogs and the SVG plugins (Debian 12: in libqt6svg6).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# ICU is loaded at run time (only for the order "Natürlich"), so shlibdeps cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-translations-l10n, libqt6svg6, ${LINKWERK_ICU_PACKAGE}")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
