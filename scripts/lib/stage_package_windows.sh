# shellcheck shell=bash source-path=SCRIPTDIR
# The Windows part of the package stage (stage_package.sh). The portable zips: their files, the
# text files' Windows line ends, the program's architecture, version resource, manifest and
# imported DLLs. The installer: its manifest's DPI awareness; then its runs under Wine, in new
# prefixes made for it, a 64-bit one and a 32-bit one side by side. In the 64-bit one: the
# files it installs silently (the 64-bit program), its shortcut's target and working directory
# read back from the .lnk, its uninstall entry, the program started from the shortcut writing
# its settings file into that working directory at Quit, and the README's silent uninstall,
# which returns only once the program is gone, leaving the prefix as it was (Temp included) but
# for that file. Then with the program running: the silent install and uninstall refuse and
# change nothing, and the uninstaller's and the installer's pages, driven with the mouse on a
# private Xvfb server and looked at on the screen, ask to close it (installing after Quit and
# Retry); an install into another folder replaces the first copy; and once more an install and
# an uninstall that removes the settings. In the 32-bit one, the 32-bit program installed and
# the uninstaller started as Explorer starts it, from a copy in Temp that goes too.
# The installer is a 32-bit program: without 32-bit Wine its runs are left out, as the Windows
# stage leaves out the 32-bit tests.
# Sourced, not run; needs common.sh, packages.sh, x11.sh and window_design.sh.

# shellcheck source=stage_windows.sh
source "$QMW260_ROOT/scripts/lib/stage_windows.sh"
# shellcheck source=installer_dialogs.sh
source "$QMW260_ROOT/scripts/lib/installer_dialogs.sh"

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

# Lists the prefix's drive C: every file and folder, those in the temporary folders included.
installer_prefix_listing() {
  (cd "$WINEPREFIX/drive_c" && find . -print | sort)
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

# Where the installer puts the program, and its shortcut, as paths of this machine.
installed_folder() {
  unix_path "$(windows_variable LOCALAPPDATA)\Programs\QMW260"
}

start_menu_shortcut() {
  unix_path "$(windows_variable APPDATA)\Microsoft\Windows\Start Menu\Programs\QMW260.lnk"
}

# The uninstall entry's values as NAME=VALUE lines.
uninstall_entry() {
  "$WINE_RUN" wine reg query "$UNINSTALL_KEY" 2>>"$WINEPREFIX.log" </dev/null |
    tr -d '\r' | awk -F '    ' 'NF >= 4 { print $2 "=" $4 }'
}

# The size of the files in a folder in KiB, as a decimal fraction.
folder_kib() {
  find "$1" -type f -printf '%s\n' | awk '{ bytes += $1 } END { printf "%.1f\n", bytes / 1024 }'
}

# True when the sizes in KiB (decimal fractions) differ by no more than the rounding up of each
# of the three installed files: what the installer counts is what it installs.
about_the_size() {
  awk -v a="$1" -v b="$2" 'BEGIN { exit !(a - b <= 3 && b - a <= 3) }'
}

check_uninstall_entry() {
  local version="$1" program="$2" uninstaller="$3" entry expected status=0 folder size installed
  entry="$(uninstall_entry)"
  folder="${program%\\QMW260.exe}"
  for expected in DisplayName=QMW260 "DisplayVersion=$version" \
    "Publisher=The QMW260 developers" "DisplayIcon=$program,0" "InstallLocation=$folder" \
    "UninstallString=\"$uninstaller\" _?=$folder" \
    "QuietUninstallString=\"$uninstaller\" /S _?=$folder" NoModify=0x1 NoRepair=0x1; do
    grep -qxF "$expected" <<<"$entry" ||
      { warn "the uninstall entry lacks $expected; it holds:"$'\n'"$entry"; status=1; }
  done
  size="$(sed -n 's/^EstimatedSize=//p' <<<"$entry")"
  installed="$(folder_kib "$(unix_path "$folder")")"
  if [[ ! "$size" =~ ^0x[0-9a-f]+$ ]] || ! about_the_size "$((size))" "$installed"; then
    warn "the uninstall entry's EstimatedSize ($size KiB) is not what is installed" \
      "($installed KiB)"
    status=1
  fi
  return "$status"
}

# The ids of the running QMW260.exe processes of this prefix.
program_processes() {
  local dir pid
  for dir in /proc/[0-9]*; do
    pid="${dir#/proc/}"
    tr '\0' '\n' 2>/dev/null <"$dir/cmdline" | grep -q 'QMW260\.exe$' || continue
    tr '\0' '\n' 2>/dev/null <"$dir/environ" | grep -qxF "WINEPREFIX=$WINEPREFIX" &&
      printf '%s\n' "$pid"
  done
}

# Starts the program through the shortcut, as the Start menu does, on the private Xvfb server;
# prints its window's id once it shows. (Wine's start hands a shortcut on and returns at once.)
start_program_from_shortcut() {
  local shortcut="$1" work="$2"
  if ! (cd / && DISPLAY="$XVFB_DISPLAY" "$WINE_RUN" wine start /unix "$shortcut") \
    </dev/null >"$work/program-wine.log" 2>&1; then
    warn "Wine could not start the shortcut; its output:"
    cat "$work/program-wine.log" >&2
    return 1
  fi
  DISPLAY="$XVFB_DISPLAY" wait_for_window "$XVFB_PID" "$CAPTION_PATTERN" 60 ||
    { warn "the program started from the shortcut showed no window"; return 1; }
}

# Presses Quit in the program's window and waits until the program has ended.
quit_program() {
  local window="$1" x y deadline=$((SECONDS + 30))
  read -r x y <<<"$(button_centre quit)"
  DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool mousemove --window "$window" "$x" "$y" click 1 ||
    return 1
  while [[ -n "$(program_processes)" ]]; do
    ((SECONDS < deadline)) || { warn "the program did not end at Quit"; return 1; }
    sleep 0.2
  done
}

# The program started from the shortcut writes its settings file into the shortcut's working
# directory at Quit.
check_program_from_shortcut() {
  local shortcut="$1" settings="$2" work="$3" window status=0
  xvfb_start "$work/xvfb-wine.log" || return 1
  if window="$(start_program_from_shortcut "$shortcut" "$work")"; then
    quit_program "$window" || status=1
  else
    status=1
  fi
  windows_wine_stop
  xvfb_stop
  [[ "$status" -ne 0 || -s "$settings" ]] ||
    { warn "the program wrote no settings file into the shortcut's working directory"; status=1; }
  return "$status"
}

# Waits until every program of the prefix has ended, for up to a minute.
installer_wine_wait() {
  timeout 60 wineserver -w 2>/dev/null || true
}

# Writes a file that cmd runs to run the command as a user types it there, so that its quotes
# and its %VARIABLES% reach cmd as they are written; prints the file's Windows path.
cmd_file() {
  printf '@%s\r\n' "$1" >"$2"
  printf 'Z:%s\n' "${2//\//\\}"
}

# Runs a command in cmd as a user types it there; passes on its status.
run_in_cmd() {
  "$WINE_RUN" wine cmd /c "$(cmd_file "$1" "$WINEPREFIX.command.cmd")" </dev/null \
    >>"$WINEPREFIX.log" 2>&1
}

# The silent uninstall as the README gives it.
documented_silent_uninstall() {
  # shellcheck disable=SC2016  # the backquotes of Markdown, not the shell's
  grep -oh '`"%LOCALAPPDATA%\\Programs\\QMW260\\Uninstall\.exe" /S [^`]*`' \
    "$QMW260_ROOT/README.md" "$QMW260_ROOT"/docs/*.md 2>/dev/null | head -n 1 | tr -d '`'
}

# Runs the README's silent uninstall, with the given options after its /S, and checks that it
# returns only once the program, its shortcut and its entry are gone; the uninstaller's own
# file cannot go while it runs, and goes with the folder a moment after it has ended.
check_documented_uninstall() {
  local options="$1" programs="$2" shortcut="$3" command status=0 deadline
  command="$(documented_silent_uninstall)"
  [[ -n "$command" ]] || { warn "the README gives no silent uninstall"; return 1; }
  run_in_cmd "${command/ \/S / /S${options:+ $options} }" ||
    { warn "the silent uninstall ($command) failed"; return 1; }
  for file in "$programs/QMW260.exe" "$programs/LICENSE.txt" "$shortcut"; do
    [[ ! -e "$file" ]] ||
      { warn "the silent uninstall returned before ${file##*/} was gone"; status=1; }
  done
  ! uninstall_entry | grep -q . ||
    { warn "the silent uninstall returned before the uninstall entry was gone"; status=1; }
  deadline=$((SECONDS + 10))
  while [[ -e "$programs" ]]; do
    ((SECONDS < deadline)) || { warn "the uninstall left $programs"; status=1; break; }
    sleep 0.2
  done
  installer_wine_wait
  return "$status"
}

# Installs silently, checks what was installed, and uninstalls silently with the given options:
# with the README's command, or (HOW "plainly") by starting the uninstaller as Explorer does,
# without _?=, so that it runs from a copy that it makes in Temp.
install_and_uninstall() {
  local setup="$1" version="$2" program="$3" work="$4" options="$5" how="${6:-}" status=0
  local local_app_data programs shortcut fields target working_dir unix_working_dir
  windows_wine "$setup" /S || { warn "the silent install failed"; return 1; }
  installer_wine_wait
  local_app_data="$(windows_variable LOCALAPPDATA)"
  programs="$(installed_folder)"
  for file in QMW260.exe LICENSE.txt Uninstall.exe; do
    [[ -f "$programs/$file" ]] || { warn "the installer did not install $file"; status=1; }
  done
  cmp -s "$program" "$programs/QMW260.exe" ||
    { warn "the installed program is not the one for $WINEARCH Windows"; status=1; }
  shortcut="$(start_menu_shortcut)"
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
  if [[ "$how" == plainly ]]; then
    # shellcheck disable=SC2086  # the options are words
    windows_wine "${target%QMW260.exe}Uninstall.exe" /S $options ||
      { warn "the silent uninstall failed"; status=1; }
    installer_wine_wait
  else
    check_documented_uninstall "$options" "$programs" "$shortcut" || status=1
  fi
  return "$status"
}

# What the installer and the uninstaller must leave alone when they change nothing: the
# installed files with their sizes, times and contents, the shortcut and the uninstall entry.
install_state() {
  local programs="$1" shortcut="$2"
  (cd "$programs" && find . -printf '%P %s %T@\n' | sort && sha256sum -- *) 2>&1
  stat -c '%s %Y' "$shortcut" 2>&1
  uninstall_entry
}

# Runs a command that must end with status 2 and change nothing while QMW260 runs.
check_refused() {
  local what="$1" before="$2" programs="$3" shortcut="$4" status=0 code=0
  shift 4
  "$@" || code=$?
  [[ "$code" -eq 2 ]] ||
    { warn "$what while QMW260 runs ended with status $code, not 2"; status=1; }
  [[ "$(install_state "$programs" "$shortcut")" == "$before" ]] ||
    { warn "$what while QMW260 runs changed the install"; status=1; }
  [[ -n "$(program_processes)" ]] || { warn "QMW260 did not outlive $what"; status=1; }
  return "$status"
}

# The box that asks to close QMW260, shown on the screen with its two buttons; prints the line
# of its Retry or Cancel button, as asked.
check_running_box() {
  local title="$1" button="$2" line window text
  line="$(dialog_wait_for "$title" Static '^QMW260 is running')" || return 1
  window="$(control_window "$line")"
  dialog_shown "$line" || return 1
  for text in '^&Retry$' '^Cancel$'; do
    dialog_shown "$(dialog_wait_for "$title" Button "$text" "$window")" || return 1
  done
  dialog_wait_for "$title" Button "^$button\$" "$window"
}

# The uninstaller's components page: each name whole on the screen (a blank margin after the
# longest), a description where the mouse points, and no space required.
check_components_page() {
  local title="$1" tree rows description margin
  tree="$(dialog_wait_for "$title" SysTreeView32 '')" || return 1
  margin="$(screen_pixels right-margin "$(control_rect "$tree")")"
  [[ "$margin" -ge 8 ]] ||
    { warn "the components page cuts its names (a margin of $margin pixels)"; return 1; }
  ! dialog_controls "$title" | grep -q $'^Static\tSpace required' ||
    { warn "the uninstaller's components page shows a space required"; return 1; }
  rows="$(screen_pixels rows "$(control_rect "$tree")")"
  [[ "$(wc -l <<<"$rows")" -eq 2 ]] ||
    { warn "the components page does not show two components: rows $rows"; return 1; }
  local left top right bottom first last
  read -r left top right bottom <<<"$(control_rect "$tree")"
  read -r first last < <(sed -n 2p <<<"$rows")
  DISPLAY="$XVFB_DISPLAY" timeout 10 xdotool mousemove $((left + 60)) \
    $((top + (first + last) / 2))
  description="$(dialog_wait_for "$title" Static "^Your window's place")" ||
    { warn "the components page describes nothing where the mouse points"; return 1; }
  dialog_shown "$description"
}

# The installer's pages up to the box: the first says whom it installs for, the branding line
# names the release, and the space required is what the install holds.
install_interactively_up_to_the_box() {
  local title="$1" version="$2" programs="$3" line required
  version="${version//./\\.}"
  line="$(dialog_wait_for "$title" Static 'for you alone, no administrator rights needed')" &&
    dialog_shown "$line" && dialog_press "$title" Button '^&Next >$' || return 1
  line="$(dialog_wait_for "$title" Static "^QMW260 $version ?\$")" || return 1
  dialog_shown "$line" && dialog_press "$title" Button '^I &Agree$' || return 1
  line="$(dialog_wait_for "$title" Static '^Space required: [0-9.]+ KB$')" || return 1
  required="$(cut -f 2 <<<"$line")"
  required="${required#Space required: }"
  required="${required% KB}"
  about_the_size "$required" "$(folder_kib "$programs")" ||
    { warn "the installer requires $required KB for $(folder_kib "$programs") KiB"; return 1; }
  dialog_press "$title" Button '^&Install$'
}

# Starts a Windows program on the Xvfb server in the background; sets DIALOG_PID.
start_dialog() {
  (DISPLAY="$XVFB_DISPLAY" exec "$WINE_RUN" wine "$@" </dev/null >>"$WINEPREFIX.log" 2>&1) &
  DIALOG_PID=$!
}

# Waits up to 30 seconds for the program of start_dialog to end, and expects the given status.
wait_for_dialog_end() {
  local expected="$1" what="$2" code=0
  if ! wait_until_ended "$DIALOG_PID" 30; then
    warn "$what did not end"
    stop_process "$DIALOG_PID"
    return 1
  fi
  wait "$DIALOG_PID" || code=$?
  [[ "$code" -eq "$expected" ]] ||
    { warn "$what ended with status $code, not $expected"; return 1; }
}

# With QMW260 running, started from its shortcut: the silent install and the README's silent
# uninstall change nothing and end with status 2; the uninstaller's pages (its components page
# too) ask to close it, and Cancel changes nothing; the installer's pages ask, again after a
# Retry while it still runs, and install after Quit and Retry. Driven with the mouse and
# looked at on the screen, on a private Xvfb server.
check_program_running() {
  local setup="$1" version="$2" work="$3" programs="$4" shortcut="$5" window before status=0
  local setup_title="^QMW260 ${version//./\\.} Setup ?\$"
  local uninstall_title="^QMW260 ${version//./\\.} Uninstall ?\$"
  windows_wine "$setup" /S || { warn "the silent install failed"; return 1; }
  installer_wine_wait
  dialog_probe_build "$work" >"$work/probe.log" 2>&1 ||
    { cat "$work/probe.log" >&2; return 1; }
  xvfb_start "$work/xvfb-dialogs.log" || return 1
  window="$(start_program_from_shortcut "$shortcut" "$work")" || { xvfb_stop; return 1; }
  before="$(install_state "$programs" "$shortcut")"
  say "installing and uninstalling silently while QMW260 runs"
  check_refused "the silent install" "$before" "$programs" "$shortcut" \
    windows_wine "$setup" /S || status=1
  check_refused "the silent uninstall" "$before" "$programs" "$shortcut" \
    run_in_cmd "$(documented_silent_uninstall)" || status=1

  say "uninstalling through the uninstaller's pages while QMW260 runs"
  local line
  start_dialog cmd /c "$(cmd_file "$(uninstall_entry | sed -n 's/^UninstallString=//p')" \
    "$work/uninstall.cmd")"
  if dialog_press "$uninstall_title" Button '^&Next >$' &&
    check_components_page "$uninstall_title" &&
    dialog_press "$uninstall_title" Button '^&Uninstall$' &&
    line="$(check_running_box "$uninstall_title" Cancel)" && dialog_click_closing "$line" &&
    dialog_press "$uninstall_title" Button '^Cancel$'; then
    wait_for_dialog_end 2 "the uninstaller, cancelled while QMW260 runs," || status=1
  else
    stop_process "$DIALOG_PID"
    status=1
  fi
  [[ "$(install_state "$programs" "$shortcut")" == "$before" ]] ||
    { warn "the uninstaller, cancelled while QMW260 runs, changed the install"; status=1; }

  say "installing through the installer's pages while QMW260 runs"
  start_dialog "$setup"
  if install_interactively_up_to_the_box "$setup_title" "$version" "$programs" &&
    line="$(check_running_box "$setup_title" '&Retry')" && dialog_click_closing "$line" &&
    line="$(check_running_box "$setup_title" '&Retry')" &&
    [[ "$(install_state "$programs" "$shortcut")" == "$before" ]] &&
    quit_program "$window" && dialog_click "$line" &&
    line="$(dialog_wait_for "$setup_title" Button "^&Run QMW260 ${version//./\\.}\$")" &&
    dialog_click "$line" && dialog_press "$setup_title" Button '^&Finish$'; then
    wait_for_dialog_end 0 "the installer" || status=1
    [[ "$(install_state "$programs" "$shortcut")" != "$before" ]] ||
      { warn "Retry after Quit installed nothing"; status=1; }
  else
    warn "the installer did not ask to close QMW260, again after Retry, and install after" \
      "Quit and Retry"
    stop_process "$DIALOG_PID"
    status=1
  fi
  windows_wine_stop
  xvfb_stop
  return "$status"
}

# An install into another folder removes the copy that the uninstall entry names: one copy,
# one entry, the shortcut to the new one.
check_reinstall_elsewhere() {
  local setup="$1" programs="$2" shortcut="$3" elsewhere='C:\QMW260' status=0 target
  windows_wine "$setup" /S "/D=$elsewhere" ||
    { warn "the install into $elsewhere failed"; return 1; }
  installer_wine_wait
  [[ ! -e "$programs" ]] || { warn "the install into $elsewhere left the first copy"; status=1; }
  [[ -f "$(unix_path "$elsewhere")/QMW260.exe" ]] ||
    { warn "the install into $elsewhere installed nothing there"; status=1; }
  grep -qxF "InstallLocation=$elsewhere" < <(uninstall_entry) ||
    { warn "the uninstall entry does not name $elsewhere"; status=1; }
  target="$(python3 "$QMW260_ROOT/scripts/lib/read_lnk.py" "$shortcut" | sed -n 's/^target=//p')"
  [[ "$target" == "$elsewhere\QMW260.exe" ]] ||
    { warn "the shortcut starts '$target' after the install into $elsewhere"; status=1; }
  run_in_cmd "$(uninstall_entry | sed -n 's/^QuietUninstallString=//p')" ||
    { warn "the silent uninstall from $elsewhere failed"; status=1; }
  installer_wine_wait
  [[ ! -e "$(unix_path "$elsewhere")" ]] || { warn "the uninstall left $elsewhere"; status=1; }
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
# settings file; installs over the running program and uninstalls beside it, into another
# folder; then installs and uninstalls with the settings removed.
check_installer_on_win64() {
  local setup="$1" version="$2" program="$3" work="$4" settings_dir programs shortcut status=0
  installer_prefix "$work/wine" win64 || return 1
  installer_prefix_listing >"$work/prefix-before"
  install_and_uninstall "$setup" "$version" "$program" "$work" "" || return 1
  settings_dir="$(unix_path "$(windows_variable LOCALAPPDATA)\QMW260")"
  settings_dir=".${settings_dir#"$WINEPREFIX/drive_c"}"
  diff "$work/prefix-before" <(installer_prefix_listing) >"$work/prefix-diff" || true
  if [[ "$(grep '^[<>]' "$work/prefix-diff")" != \
    "> $settings_dir"$'\n'"> $settings_dir/QMW260ini.txt" ]]; then
    warn "the uninstall did not leave the settings file alone (> what is left, < gone):"
    cat "$work/prefix-diff" >&2
    return 1
  fi
  programs="$(installed_folder)"
  shortcut="$(start_menu_shortcut)"
  check_program_running "$setup" "$version" "$work" "$programs" "$shortcut" || status=1
  say "installing into another folder"
  check_reinstall_elsewhere "$setup" "$programs" "$shortcut" || status=1
  say "installing again, and uninstalling with /REMOVESETTINGS"
  install_and_uninstall "$setup" "$version" "$program" "$work" /REMOVESETTINGS &&
    check_prefix_as_before "$work/prefix-before" || status=1
  return "$status"
}

# On 32-bit Windows: installs (the 32-bit program) and uninstalls, the uninstaller started as
# Explorer starts it; its copy in Temp goes too.
check_installer_on_win32() {
  local setup="$1" version="$2" program="$3" work="$4"
  installer_prefix "$work/wine32" win32 || return 1
  installer_prefix_listing >"$work/prefix32-before"
  install_and_uninstall "$setup" "$version" "$program" "$work" /REMOVESETTINGS plainly &&
    check_prefix_as_before "$work/prefix32-before"
}

check_prefix_as_before() {
  diff "$1" <(installer_prefix_listing) >&2 && return 0
  warn "the uninstall left the prefix changed (> is left, < is gone)"
  return 1
}

# The installer's manifest declares DPI awareness, so that Windows does not stretch it into a
# blur at larger scales.
check_installer_manifest() {
  grep -aq '<dpiAware[^>]*>true</dpiAware>' "$1" ||
    { warn "${1##*/} declares no DPI awareness"; return 1; }
}

check_installer() {
  local setup="$1" version="$2" work="$3" status=0 decision=0
  check_installer_manifest "$setup" || status=1
  wine32_decision "the installer is to be run" \
    "the installer, a 32-bit program, is not run" || decision=$?
  case "$decision" in
    1) return "$status" ;;
    2) return 1 ;;
  esac
  # Side by side, each in a prefix of its own, as they mostly wait for Wine; each says what it
  # found once both have ended.
  say "running the installer under Wine, in a new 64-bit prefix and in a new 32-bit one"
  local win64 win32
  (check_installer_on_win64 "$setup" "$version" \
    "$work/zip-x86_64/QMW260-$version-windows-x86_64/QMW260.exe" "$work") \
    >"$work/win64.said" 2>&1 &
  win64=$!
  (check_installer_on_win32 "$setup" "$version" \
    "$work/zip-i686/QMW260-$version-windows-i686/QMW260.exe" "$work") \
    >"$work/win32.said" 2>&1 &
  win32=$!
  wait "$win64" || status=1
  wait "$win32" || status=1
  cat "$work/win64.said" "$work/win32.said"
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
