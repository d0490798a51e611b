# The Debian package: everything that `cmake --install` puts in place, under /usr, with its
# dependencies taken by dpkg-shlibdeps from the shared libraries that the binaries really link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvdsc)
set(CPACK_PACKAGE_VENDOR Orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "find the devices on the local network that carry a web server")
set(CPACK_PACKAGE_DESCRIPTION "\
Embedded Webserver Discovery lists the printers, cameras, controllers and other
devices on the local network that carry an embedded web server, each with a
link, a description and an icon, and opens a device's pages in the default
browser with one click. Devices are found with a small UDP multicast protocol.
.
This package holds the window (orvdsc), a headless scanner (orvdsc-scan), the
device-side responder with a systemd service (orvdsc-responder) and the
template compiler (orvdsc-tmplc).")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVDSC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVDSC_PUBLIC_URL}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
if(TARGET orvdsc)
  # The discovery sound is played by GStreamer elements that are loaded at run time, so
  # dpkg-shlibdeps cannot see them; the window works without them, silently.
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
endif()
if(TARGET orvdsc-responder)
  # The administrator's list of devices survives upgrades and is kept on removal until purge.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles "/etc/default/orvdsc-responder\n")
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles)
endif()

include(CPack)
