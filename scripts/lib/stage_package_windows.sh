# shellcheck shell=bash source-path=SCRIPTDIR
# The Windows part of the package stage (stage_package.sh). The portable zips: their files, the
# text files' Windows line ends, the program's architecture, version resource, manifest and
# imported DLLs. The installer, run silently under Wine in new prefixes made for it. In a
# 64-bit one: the files it installs (the 64-bit program), its shortcut's target and working
# directory read back from the .lnk, its uninstall entry, the program started from the shortcut
# writing its settings file into that working directory at Quit, and the silent uninstall
# leaving the prefix as it was but for that file; then once more, with the settings removed.
# In a 32-bit one, the same but for the program's run, with the 32-bit program installed.
# The installer is a 32-bit program: without 32-bit Wine its run is left out, as the Windows
# stage leaves out the 32-bit tests.
# Sourced, not run; needs common.sh, packages.sh, x11.sh and window_design.sh.

# shellcheck source=stage_windows.sh
source "$QMW260_ROOT/scripts/lib/stage_windows.sh"

readonly UNINSTALL_KEY='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\QMW260'

# Checks an exe's version resource and manifest, read back with the target's windres.
check_exe_resources() {
  local exe="$1" arch="$2" version="$3" resources expected status=0
  resources="$("$arch-w64-mingw32-windres" --input "$exe" --output-format rc)" || return 1
  # windres writes a quote inside a string twice.
  for expected in '"ProductName", "QMW260"' "\"FileVersion\", \"$version\"" \
    "\"ProductVersion\", \"$version\"" '"CompanyName", "The QMW260 developers"' \
    '"FileDescription", "QMW260"' '"LegalCopyright", "Copyright (c) ' 'MIT License."' \
    'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' \
    'requestedExecutionLevel level=""asInvoker""'; do
    if [[ "$resources" != *"$expected"* ]]; then
      warn "$exe: its resources lack $expected"
      status=1
    fi
  done
  return "$status"
}

check_windows_zip() {
  local zip="$1" arch="$2" version="$3" work="$4" top status=0
  top="QMW260-$version-windows-$arch"
  say "checking ${zip##*/}"
  if ! diff <(printf '%s\n' "$top/LICENSE.txt" "$top/QMW260.exe" "$top/README.txt") \
    <(unzip -Z1 "$zip" | sort) >&2; then
    warn "${zip##*/} (>) does not hold the files expected (<)"
    return 1
  fi
  unzip -q -d "$work/zip-$arch" "$zip" || return 1
  local dir="$work/zip-$arch/$top" file
  for file in README.txt LICENSE.txt; do
    if grep -q $'[^\r]$\|^$' "$dir/$file"; then
      warn "${zip##*/}: $file has lines without Windows line ends"
      status=1
    fi
  done
  sed 's/$/\r/' "$QMW260_ROOT/LICENSE" | cmp -s - "$dir/LICENSE.txt" ||
    { warn "${zip##*/}: LICENSE.txt is not LICENSE"; status=1; }
  grep -q 'QMW260ini.txt' "$dir/README.txt" ||
    { warn "${zip##*/}: README.txt does not say where the settings file goes"; status=1; }
  local format=pei-x86-64
  [[ "$arch" == i686 ]] && format=pei-i386
  "$arch-w64-mingw32-objdump" -f "$dir/QMW260.exe" | grep -q "file format $format" ||
    { warn "${zip##*/}: QMW260.exe is not a $format program"; status=1; }
  check_exe_resources "$dir/QMW260.exe" "$arch" "$version" || status=1
  cmake -DOBJDUMP="$arch-w64-mingw32-objdump" -DPROGRAM="$dir/QMW260.exe" \
    -P "$QMW260_ROOT/cmake/CheckSystemDlls.cmake" >"$work/dlls-$arch.log" 2>&1 ||
    { cat "$work/dlls-$arch.log" >&2; status=1; }
  return "$status"
}

# Lists the prefix's drive C: every file, and every folder outside the temporary folders, where
# Windows itself leaves what it deletes only at its next start.
installer_prefix_listing() {
  (cd "$WINEPREFIX/drive_c" && find . \( -type f -o -not -path '*/Temp/*' \) -print | sort)
}

# The value of a Windows environment variable, such as LOCALAPPDATA.
windows_variable() {
  "$WINE_RUN" wine cmd /c echo "%$1%" 2>>"$WINEPREFIX.log" </dev/null | tr -d '\r'
}

# A Windows path as a path of this machine, below drive C's folder.
unix_path() {
  local path
  path="$("$WINE_RUN" wine winepath -u "$1" 2>>"$WINEPREFIX.log" </dev/null)"
  path="${path%/}"
  printf '%s\n' "$WINEPREFIX/drive_c/${path#*/dosdevices/c:/}"
}

# The uninstall entry's values as NAME=VALUE lines.
uninstall_entry() {
  "$WINE_RUN" wine reg query "$UNINSTALL_KEY" 2>>"$WINEPREFIX.log" </dev/null |
    tr -d '\r' | awk -F '    ' 'NF >= 4 { print $2 "=" $4 }'
}

check_uninstall_entry() {
  local version="$1" program="$2" uninstaller="$3" entry expected status=0
  entry="$(uninstall_entry)"
  for expected in DisplayName=QMW260 "DisplayVersion=$version" \
    "Publisher=The QMW260 developers" "DisplayIcon=$program,0" \
    "UninstallString=\"$uninstaller\"" "QuietUninstallString=\"$uninstaller\" /S" \
    NoModify=0x1 NoRepair=0x1; do
    grep -qxF "$expected" <<<"$entry" ||
      { warn "the uninstall entry lacks $expected; it holds:"$'\n'"$entry"; status=1; }
  done
  grep -qx 'EstimatedSize=0x[0-9a-f]*[1-9a-f][0-9a-f]*' <<<"$entry" ||
    { warn "the uninstall entry has no EstimatedSize"; status=1; }
  return "$status"
}

# Starts the program through the shortcut, as the Start menu does, on a private Xvfb server;
# presses Quit and expects the settings file in the shortcut's working directory. (Wine's start
# hands a shortcut on and returns at once, so the program is followed by its window and by
# Wine's server, which ends a few seconds after the last program of the prefix.)
check_program_from_shortcut() {
  local shortcut="$1" settings="$2" work="$3" window x y status=0
  xvfb_start "$work/xvfb-wine.log" || return 1
  if ! (cd / && DISPLAY="$XVFB_DISPLAY" "$WINE_RUN" wine start /unix "$shortcut") \
    </dev/null >"$work/program-wine.log" 2>&1; then
    warn "Wine could not start the shortcut; its output:"
    cat "$work/program-wine.log" >&2
    status=1
  elif window="$(DISPLAY="$XVFB_DISPLAY" wait_for_window "$XVFB_PID" "$CAPTION_PATTERN" 60)"; then
    read -r x y <<<"$(button_centre quit)"
    DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool mousemove --window "$window" "$x" "$y" click 1 ||
      status=1
    timeout 30 wineserver -w || { warn "the program did not end at Quit"; status=1; }
  else
    warn "the program started from the shortcut showed no window"
    status=1
  fi
  windows_wine_stop
  xvfb_stop
  [[ "$status" -ne 0 || -s "$settings" ]] ||
    { warn "the program wrote no settings file into the shortcut's working directory"; status=1; }
  return "$status"
}

# Waits until every program of the prefix has ended: the uninstaller hands its work to a copy
# of itself and returns at once.
installer_wine_wait() {
  wineserver -w 2>/dev/null || true
}

# Installs silently, checks what was installed, and uninstalls silently with the given options.
install_and_uninstall() {
  local setup="$1" version="$2" program="$3" work="$4" options="$5" status=0
  local local_app_data programs start_menu shortcut fields target working_dir unix_working_dir
  windows_wine "$setup" /S || { warn "the silent install failed"; return 1; }
  installer_wine_wait
  local_app_data="$(windows_variable LOCALAPPDATA)"
  programs="$(unix_path "$local_app_data\Programs\QMW260")"
  for file in QMW260.exe LICENSE.txt Uninstall.exe; do
    [[ -f "$programs/$file" ]] || { warn "the installer did not install $file"; status=1; }
  done
  cmp -s "$program" "$programs/QMW260.exe" ||
    { warn "the installed program is not the one for $WINEARCH Windows"; status=1; }
  start_menu="$(windows_variable APPDATA)\Microsoft\Windows\Start Menu\Programs"
  shortcut="$(unix_path "$start_menu\QMW260.lnk")"
  fields="$(python3 "$QMW260_ROOT/scripts/lib/read_lnk.py" "$shortcut")" ||
    { warn "the installer made no Start-menu shortcut"; return 1; }
  target="$(sed -n 's/^target=//p' <<<"$fields")"
  working_dir="$(sed -n 's/^working_dir=//p' <<<"$fields")"
  unix_working_dir="$(unix_path "$working_dir")"
  [[ "$target" == "$local_app_data\Programs\QMW260\QMW260.exe" ]] ||
    { warn "the shortcut starts '$target'"; status=1; }
  [[ "$working_dir" == "$local_app_data\QMW260" ]] ||
    { warn "the shortcut's working directory is '$working_dir'"; status=1; }
  [[ -d "$unix_working_dir" ]] ||
    { warn "the installer did not make the shortcut's working directory"; status=1; }
  check_uninstall_entry "$version" "$target" "${target%QMW260.exe}Uninstall.exe" || status=1
  if [[ "$options" != *REMOVESETTINGS* ]]; then
    check_program_from_shortcut "$shortcut" "$unix_working_dir/QMW260ini.txt" \
      "$work" || status=1
  fi
  # shellcheck disable=SC2086  # the options are words
  windows_wine "${target%QMW260.exe}Uninstall.exe" $options ||
    { warn "the silent uninstall failed"; status=1; }
  installer_wine_wait
  # The uninstaller runs from a copy in the temporary folder, which Windows deletes at its next
  # start; so does Wine's.
  windows_wine wineboot --restart
  installer_wine_wait
  ! uninstall_entry | grep -q . || { warn "the uninstall entry is left"; status=1; }
  return "$status"
}

# A new prefix of the given architecture (win64 or win32) for the installer, in a subshell's
# environment; Wine ends with the subshell.
installer_prefix() {
  windows_wine_env "$1"
  # Wine would add the shortcut to this machine's own menus too.
  export WINEARCH="$2" WINEDLLOVERRIDES="$WINEDLLOVERRIDES;winemenubuilder.exe=d"
  trap windows_wine_stop EXIT
  mkdir -p "$WINEPREFIX"
  windows_wine wineboot --init || { cat "$WINEPREFIX.log" >&2; return 1; }
  installer_wine_wait
}

# On 64-bit Windows: installs, runs the program from the shortcut and uninstalls keeping the
# settings file; then installs and uninstalls with the settings removed.
check_installer_on_win64() {
  local setup="$1" version="$2" program="$3" work="$4" settings_dir
  installer_prefix "$work/wine" win64 || return 1
  installer_prefix_listing >"$work/prefix-before"
  install_and_uninstall "$setup" "$version" "$program" "$work" /S || return 1
  settings_dir="$(unix_path "$(windows_variable LOCALAPPDATA)\QMW260")"
  settings_dir=".${settings_dir#"$WINEPREFIX/drive_c"}"
  diff "$work/prefix-before" <(installer_prefix_listing) >"$work/prefix-diff" || true
  if [[ "$(grep '^[<>]' "$work/prefix-diff")" != \
    "> $settings_dir"$'\n'"> $settings_dir/QMW260ini.txt" ]]; then
    warn "the uninstall did not leave the settings file alone (> what is left, < gone):"
    cat "$work/prefix-diff" >&2
    return 1
  fi
  say "installing again, and uninstalling with /REMOVESETTINGS"
  install_and_uninstall "$setup" "$version" "$program" "$work" '/S /REMOVESETTINGS' &&
    check_prefix_as_before "$work/prefix-before"
}

# On 32-bit Windows: installs (the 32-bit program) and uninstalls.
check_installer_on_win32() {
  local setup="$1" version="$2" program="$3" work="$4"
  installer_prefix "$work/wine32" win32 || return 1
  installer_prefix_listing >"$work/prefix32-before"
  install_and_uninstall "$setup" "$version" "$program" "$work" '/S /REMOVESETTINGS' &&
    check_prefix_as_before "$work/prefix32-before"
}

check_prefix_as_before() {
  diff "$1" <(installer_prefix_listing) >&2 && return 0
  warn "the uninstall left the prefix changed (> is left, < is gone)"
  return 1
}

check_installer() {
  local setup="$1" version="$2" work="$3" status=0
  if ! wine32_installed; then
    if wine32_wanted; then
      warn "the installer is to be run, but 32-bit Wine ($QMW260_WINE32_PACKAGE) is missing"
      return 1
    fi
    say "the installer is not run: it is a 32-bit program, and Wine here runs only 64-bit" \
      "ones (QMW260_WINE32=1 scripts/test runs it)"
    return 0
  fi
  say "running the installer silently under Wine, in a new 64-bit prefix"
  (check_installer_on_win64 "$setup" "$version" \
    "$work/zip-x86_64/QMW260-$version-windows-x86_64/QMW260.exe" "$work") || status=1
  say "running it in a new 32-bit prefix"
  (check_installer_on_win32 "$setup" "$version" \
    "$work/zip-i686/QMW260-$version-windows-i686/QMW260.exe" "$work") || status=1
  return "$status"
}

check_windows_packages() {
  local dist="$1" version="$2" work="$3" arch status=0
  for arch in x86_64 i686; do
    check_windows_zip "$dist/QMW260-$version-windows-$arch.zip" "$arch" "$version" "$work" ||
      status=1
  done
  check_installer "$dist/QMW260-$version-setup.exe" "$version" "$work" || status=1
  return "$status"
}
