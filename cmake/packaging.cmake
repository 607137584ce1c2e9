# cpack -G DEB (scripts/package): a Debian package of what cmake --install puts in place.
# dpkg-shlibdeps finds the shared libraries the binaries link; what they load at run time
# (QML modules, the X11 platform plugin, the SVG image plugin, the choosers' zenity) is named
# here.
set(CPACK_PACKAGE_NAME sorvella)
set(CPACK_PACKAGE_VENDOR "Sorvella")
set(CPACK_PACKAGE_CONTACT "Sorvella maintainers <maintainer@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Play and organise your music library")
set(CPACK_PACKAGE_DESCRIPTION
  "Sorvella plays the FLAC, M4A and MP3 files of the folders you name. It reads their tags,\n\
keeps a catalogue of them and groups it into albums, artists, composers, genres, labels,\n\
years and classical works, with a play queue, tag and cover editing, collections with M3U\n\
import and export, and Last.fm scrobbling.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
  ${CMAKE_BINARY_DIR}/lib)
# libmpv2 is opened at run time, when playback first needs it, so shlibdeps does not see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "qt6-qpa-plugins, libqt6svg6, qml6-module-qtqml, qml6-module-qtquick, qml6-module-qtquick-window, \
qml6-module-qtquick-controls, qml6-module-qtquick-templates, qml6-module-qtquick-layouts, \
qml6-module-qtqml-workerscript, qml6-module-qt5compat-graphicaleffects, \
libmpv2, zenity")
# The Last.fm session key lives in the desktop's secret service.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring")
set(CPACK_STRIP_FILES ON)
include(CPack)
