# The Debian package: `cpack -G DEB` in a build dir configured as scripts/build-deb.sh does
# (a distribution build, -DVELMORA_AD_HOC_BUILD=OFF). Its run-time libraries come from the
# binary (dpkg-shlibdeps); the commands and data it runs or reads are named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <support@velmora.app>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "notch-shaped control surface at the top of the screen")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_PACKAGE_RELEASE ${VELMORA_DEB_RELEASE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The Velmora developers <support@velmora.app>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://velmora.app)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# xdg-open opens files and links, gio launches desktop entries; libcanberra and libheif are loaded
# at the first sound and the first HEIF file, so the package tools do not see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils, libglib2.0-bin, libcanberra0, libheif1")
# The panel's typeface, more image formats for the shelf's converter, event sounds, the
# desktop's calendars and the camera's video elements: the app runs without each of them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
  "fonts-inter, qt6-image-formats-plugins, sound-theme-freedesktop, evolution-data-server, gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
set(CPACK_PACKAGE_DESCRIPTION "Velmora puts a small black notch at the top centre of the screen. Resting the
pointer on it drops down a panel with one of seventeen tools: focus timers,
today's calendar, tasks and notes, a shelf for files dropped on the notch,
music controls, a camera mirror, system statistics, a calculator with units
and currencies, the usage of coding agents, screen time and weekly recaps.
While collapsed, the notch shows one live activity beside it.

It runs on X11 desktops and in Wayland sessions through XWayland.")
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)

include(CPack)
