# The Debian packages: everything that `cmake --install` puts in place, under /usr, one package
# per install component, with dependencies taken by dpkg-shlibdeps from the shared libraries that
# the binaries really link.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvdsc)
set(CPACK_PACKAGE_VENDOR Orvanta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
# Each package's description below begins with its own summary line. CPack would put the common
# summary in front of it unless that is left at CPack's default, which this names.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
set(CPACK_COMPONENTS_ALL orvdsc)
if(TARGET orvdsc-tmplc)
  list(APPEND CPACK_COMPONENTS_ALL tools)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVDSC_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
if(ORVDSC_PUBLIC_URL)
  set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${ORVDSC_PUBLIC_URL}")
endif()
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# orvdsc: the window, the scanner and the responder.
set(CPACK_DEBIAN_ORVDSC_PACKAGE_NAME orvdsc)
set(CPACK_COMPONENT_ORVDSC_DESCRIPTION "\
find the devices on the local network that carry a web server
Embedded Webserver Discovery lists the printers, cameras, controllers and other
devices on the local network that carry an embedded web server, each with a
link, a description and an icon, and opens a device's pages in the default
browser with one click. Devices are found with a small UDP multicast protocol.
.
This package holds the window (orvdsc), a headless scanner (orvdsc-scan) and
the device-side responder with a systemd service (orvdsc-responder).")
if(TARGET orvdsc)
  # The discovery sound is played by GStreamer elements that are loaded at run time, so
  # dpkg-shlibdeps cannot see them; the window works without them, silently.
  set(CPACK_DEBIAN_ORVDSC_PACKAGE_RECOMMENDS
    "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good")
endif()
if(TARGET orvdsc-tmplc)
  set(CPACK_DEBIAN_ORVDSC_PACKAGE_SUGGESTS orvdsc-tools)
endif()
if(TARGET orvdsc-responder)
  # The administrator's list of devices survives upgrades and is kept on removal until purge.
  # The maintainer scripts neither enable nor start the responder; purge removes the links that
  # enabling it made.
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles "/etc/default/orvdsc-responder\n")
  set(CPACK_DEBIAN_ORVDSC_PACKAGE_CONTROL_EXTRA
    ${CMAKE_CURRENT_BINARY_DIR}/debian/conffiles
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postinst
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/prerm
    ${CMAKE_CURRENT_SOURCE_DIR}/debian/postrm)
endif()

# orvdsc-tools: the template compiler.
set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvdsc-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_TOOLS_DESCRIPTION "\
template compiler of Embedded Webserver Discovery
orvdsc-tmplc compiles the readable source of an endpoint template into the
record format that Embedded Webserver Discovery renders its devices with, and
dumps a compiled template record by record. It serves who builds variants of
the program; the installed window carries its own template.")

include(CPack)
