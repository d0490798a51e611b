# Shared helpers of the package checks; sourced, never run.
# Every check reads its setting from the environment that tests/package/CMakeLists.txt gives it:
#   ORVDSC_BUILD_DIR, ORVDSC_SOURCE_DIR, ORVDSC_VERSION, ORVDSC_APP_ID, ORVDSC_ICON_SIZES,
#   ORVDSC_TOOLS (the binaries this configuration builds), ORVDSC_ABSENT_TOOLS, ORVDSC_DEB_DIR.

failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

note() {
  echo "$*"
}

# Ends a check: a non-zero status when any check failed.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

has_tool() {
  [[ " $ORVDSC_TOOLS " == *" $1 "* ]]
}

report_absent_tools() {
  local t
  for t in $ORVDSC_ABSENT_TOOLS; do
    note "SKIP: $t is not built in this configuration, so its checks are skipped"
  done
}

# Binaries run only inside a private network namespace: should one ignore --help and start
# discovery with its defaults, its multicast must not leave this machine. Sets the array
# `isolated` to the command prefix, or returns 1 when no namespace can be made here.
isolation() {
  if unshare -n true 2>/dev/null; then
    isolated=(unshare -n --)
  elif unshare -rn true 2>/dev/null; then
    isolated=(unshare -rn --)
  else
    return 1
  fi
}

# Width and height of a PNG file, read from its IHDR chunk: "W H".
png_size() {
  local b
  read -ra b < <(od -An -v -tu1 -j16 -N8 "$1")
  ((${#b[@]} == 8)) || return 1
  echo "$(((b[0] << 24) | (b[1] << 16) | (b[2] << 8) | b[3])) $(((b[4] << 24) | (b[5] << 16) | (b[6] << 8) | b[7]))"
}

# Renders a manual page with every groff warning on; fails on any warning or an empty page.
check_man_page() {
  local page=$1 tool=$2 out err
  err=$(mktemp)
  if ! out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$err"); then
    fail "man -l $page failed: $(cat "$err")"
  elif [[ -s $err ]]; then
    fail "manual page of $tool renders with warnings:"$'\n'"$(cat "$err")"
  elif ! grep -q "^NAME" <<<"$out" || ! grep -q "$tool" <<<"$out"; then
    fail "manual page of $tool has no NAME section naming it"
  elif ! grep -qF "orvdsc $ORVDSC_VERSION" <<<"$out"; then
    fail "manual page of $tool does not carry version $ORVDSC_VERSION"
  fi
  rm -f "$err"
}

# The packages this configuration makes: orvdsc, and orvdsc-tools with the template compiler.
expected_packages() {
  echo orvdsc
  has_tool orvdsc-tmplc && echo orvdsc-tools
  return 0
}

# The file of package $1 that build-deb made in ORVDSC_DEB_DIR, or nothing.
deb_of() {
  find "$ORVDSC_DEB_DIR" -maxdepth 1 -name "${1}_*.deb" | head -n 1
}

# The package that holds the binary $1.
package_of_tool() {
  if [[ $1 == orvdsc-tmplc ]]; then echo orvdsc-tools; else echo orvdsc; fi
}
