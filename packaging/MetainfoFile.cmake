# Writes the AppStream file from its template. The homepage and the screenshot are written only
# when a public address is configured: an address that does not exist would make every check of
# the file fail, and a software centre would show a dead link.
# Expects ORVDSC_METAINFO_TEMPLATE, ORVDSC_METAINFO_OUTPUT and ORVDSC_PUBLIC_URL (may be empty).
# Also runs as a script (cmake -D... -P MetainfoFile.cmake), for the package checks.

set(ORVDSC_METAINFO_LINKS "")
if(ORVDSC_PUBLIC_URL)
  string(CONCAT ORVDSC_METAINFO_LINKS
    "  <url type=\"homepage\">${ORVDSC_PUBLIC_URL}</url>\n"
    "  <screenshots>\n"
    "    <screenshot type=\"default\">\n"
    "      <caption>The window listing the devices it found</caption>\n"
    "      <image>${ORVDSC_PUBLIC_URL}/docs/screenshot.png</image>\n"
    "    </screenshot>\n"
    "  </screenshots>\n")
endif()
configure_file("${ORVDSC_METAINFO_TEMPLATE}" "${ORVDSC_METAINFO_OUTPUT}" @ONLY)
