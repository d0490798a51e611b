# Sourced by run-under-wine, inside its network namespace and Wine prefix, after
# tools-end-to-end.sh (for wait_for_exit), with $build set. The installer made by the build
# installs silently for the current user and then for all users; each time the programs, the
# documents, the Start-menu entries and the uninstall key are where the mode puts them and
# nowhere else, an installed program runs, and the registered quiet uninstaller removes all of
# it again.

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\orvdsc'
settings_key='Software\orvdsc'

# The value $2 of registry key $1, or nothing (status 1) when the key or the value is absent.
reg_value() {
  local out
  out=$(wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r') || return 1
  sed -n "s/^ *$2 *REG_[A-Z_]* *//p" <<<"$out"
}

reg_key_exists() {
  wine reg query "$1" >/dev/null 2>&1
}

# A folder named by an environment variable of Windows (APPDATA, ProgramData), as a Unix path.
windows_folder() {
  winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"
}

# Waits, at most $1 seconds, until the command in the remaining arguments succeeds.
wait_until() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}

# Installs in mode $1 (CurrentUser or AllUsers), with its registry root $2, the other root $3
# and the environment variable $4 of its Start-menu folder; checks and uninstalls.
check_install_mode() {
  local mode=$1 root=$2 other=$3 menu_base=$4 ok=0
  echo "  install for $mode"
  wine "$installer" /S "/$mode" &
  wait_for_exit $! 120 || { echo "the installer did not finish with 0 ($mode)"; return 1; }

  local location dir menu quiet
  location=$(reg_value "$root\\$uninstall_key" InstallLocation) || {
    echo "no uninstall key under $root ($mode)"; return 1; }
  dir=$(winepath -u "$location")
  menu="$(windows_folder "$menu_base")/Microsoft/Windows/Start Menu/Programs/Embedded Webserver Discovery"
  echo "    installed in $location"
  if [[ $mode == AllUsers && $location != 'C:\Program Files\'* ]]; then
    echo "a per-machine installation outside Program Files"; ok=1
  fi
  if [[ $mode == CurrentUser && $location != 'C:\users\'* ]]; then
    echo "a per-user installation outside the user's profile"; ok=1
  fi
  local file
  for file in orvdsc.exe orvdsc-scan.exe orvdsc-responder.exe orvdsc-tmplc.exe uninstall.exe orvdsc.ico \
    docs/README.md docs/tools.md docs/template-syntax.md docs/about.txt; do
    [[ -f $dir/$file ]] || { echo "missing after installing: $file"; ok=1; }
  done
  for file in "Embedded Webserver Discovery.lnk" "Discovery tools (command prompt).lnk" \
    "Discovery tools manual.lnk" \
    "Uninstall Embedded Webserver Discovery.lnk"; do
    [[ -f $menu/$file ]] || { echo "missing in the Start menu: $file"; ok=1; }
  done
  if reg_key_exists "$other\\$uninstall_key"; then
    echo "an uninstall key under $other too"; ok=1
  fi
  [[ $(reg_value "$root\\$uninstall_key" DisplayName) == "Embedded Webserver Discovery" ]] || {
    echo "the uninstall key has no display name"; ok=1; }
  local version
  version=$(wine "$dir/orvdsc-scan.exe" --version | tr -d '\r')
  [[ $version == "orvdsc-scan "[0-9]* ]] || { echo "the installed scanner said '$version'"; ok=1; }

  # The quiet uninstaller as Windows would run it: it copies itself away and returns at once,
  # and the copy removes everything, so the checks wait for the result.
  quiet=$(reg_value "$root\\$uninstall_key" QuietUninstallString)
  local uninstaller=${quiet#\"}
  uninstaller=${uninstaller%%\"*}
  local -a arguments
  read -r -a arguments <<<"${quiet#*\" }"
  echo "  uninstall: $quiet"
  wine "$(winepath -u "$uninstaller")" "${arguments[@]}" &
  wait_for_exit $! 120 || { echo "the uninstaller did not start cleanly ($mode)"; return 1; }
  gone() {
    ! reg_key_exists "$root\\$uninstall_key" && ! reg_key_exists "$root\\$settings_key" &&
      [[ ! -e $dir && ! -e $menu ]]
  }
  if ! wait_until 60 gone; then
    echo "left behind after uninstalling ($mode):"
    reg_key_exists "$root\\$uninstall_key" && echo "  the uninstall key"
    reg_key_exists "$root\\$settings_key" && echo "  the settings key"
    [[ -e $dir ]] && find "$dir" | sed 's/^/  /'
    [[ -e $menu ]] && find "$menu" | sed 's/^/  /'
    ok=1
  fi
  return $ok
}

run_installer_checks() {
  local package_dir version
  package_dir=$(sed -n 's/^ORVDSC_PACKAGE_DIR:PATH=//p' "$build/CMakeCache.txt")
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
  installer=$package_dir/orvdsc-$version-win64-setup.exe
  [[ -f $installer ]] || { echo "no installer at $installer"; return 1; }
  echo "  $installer ($(stat -c %s "$installer") bytes)"
  local ok=0
  check_install_mode CurrentUser HKCU HKLM APPDATA || ok=1
  check_install_mode AllUsers HKLM HKCU ProgramData || ok=1
  return $ok
}
