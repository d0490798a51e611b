# Runs at install time (cmake --install and CPack alike) and installs the responder's systemd unit
# and its defaults file. The unit names absolute paths, which are known only now: CPack installs
# with its own prefix (/usr), a source install usually with /usr/local.
# Expects ORVDSC_UNIT_TEMPLATE, ORVDSC_UNIT_DEFAULTS and ORVDSC_UNIT_STAGING from the caller.

set(prefix "${CMAKE_INSTALL_PREFIX}")
# The same rule as GNUInstallDirs: a system install under /usr keeps its configuration in /etc.
if(prefix STREQUAL "/usr")
  set(sysconfdir "/etc")
else()
  set(sysconfdir "${prefix}/etc")
endif()
set(ORVDSC_RESPONDER_BINARY "${prefix}/bin/orvdsc-responder")
set(ORVDSC_RESPONDER_DEFAULTS "${sysconfdir}/default/orvdsc-responder")

# One staging folder per destination, so that installs running at the same time (a DESTDIR check
# and a package build) never write the same file.
string(MD5 key "$ENV{DESTDIR}|${prefix}")
set(staging "${ORVDSC_UNIT_STAGING}/${key}")
configure_file("${ORVDSC_UNIT_TEMPLATE}" "${staging}/orvdsc-responder.service" @ONLY)
configure_file("${ORVDSC_UNIT_DEFAULTS}" "${staging}/orvdsc-responder" COPYONLY)

file(INSTALL DESTINATION "${prefix}/lib/systemd/system" TYPE FILE
  FILES "${staging}/orvdsc-responder.service")
file(INSTALL DESTINATION "${sysconfdir}/default" TYPE FILE
  FILES "${staging}/orvdsc-responder")
