# shellcheck shell=bash source-path=SCRIPTDIR
# The package stage of scripts/test: runs scripts/package and checks what it made as a user
# gets it. The Debian package: its control fields and files, lintian, and an install into a
# throwaway root with dpkg --root, where the files must be valid and in their standard places
# and the installed program must start through its desktop entry and close, and a purge that
# leaves the root as it was; in CI (CI=true), whose machine is thrown away afterwards, also
# apt-get install and purge on the machine itself. The ARM packages: stage_package_arm.sh; the
# Windows packages: stage_package_windows.sh.
# Then scripts/package runs once more and must make the same bytes. In the throwaway root the
# manual page must also render without a warning, and the program, started without a display,
# must say so in one line.
# Sourced, not run; needs common.sh, packages.sh and build.sh.

# shellcheck source=x11.sh
source "$QMW260_ROOT/scripts/lib/x11.sh"
# shellcheck source=window_design.sh
source "$QMW260_ROOT/scripts/lib/window_design.sh"
# shellcheck source=stage_package_windows.sh
source "$QMW260_ROOT/scripts/lib/stage_package_windows.sh"
# shellcheck source=stage_package_arm.sh
source "$QMW260_ROOT/scripts/lib/stage_package_arm.sh"

QMW260_APP_ID=com.example.QMW260
QMW260_ICON_SIZES=(16 32 48 64 128 256)

# The version, from the one place that holds it.
release_version() {
  sed -n 's/^project(QMW260 VERSION \([0-9.]*\).*/\1/p' "$QMW260_ROOT/CMakeLists.txt"
}

# Prints the files that an install must hold, relative to the prefix.
expected_install_files() {
  printf '%s\n' bin/QMW260 \
    "share/applications/$QMW260_APP_ID.desktop" \
    "share/metainfo/$QMW260_APP_ID.metainfo.xml" \
    "share/icons/hicolor/scalable/apps/$QMW260_APP_ID.svg" \
    share/man/man1/QMW260.1.gz
  local size
  for size in "${QMW260_ICON_SIZES[@]}"; do
    printf '%s\n' "share/icons/hicolor/${size}x${size}/apps/$QMW260_APP_ID.png"
  done
}

# The files of the Debian package: those of an install into /usr, and Debian's own.
expected_deb_files() {
  expected_install_files | sed 's|^|usr/|'
  printf '%s\n' usr/share/doc/qmw260/copyright usr/share/doc/qmw260/changelog.gz \
    usr/share/doc/qmw260/README.Debian
}

check_install_layout() {
  local prefix="$1" file status=0 size actual
  while read -r file; do
    if [[ ! -s "$prefix/$file" ]]; then
      warn "the install lacks $file"
      status=1
    fi
  done < <(expected_install_files)
  [[ -x "$prefix/bin/QMW260" ]] || { warn "the installed program is not executable"; status=1; }
  for size in "${QMW260_ICON_SIZES[@]}"; do
    file="$prefix/share/icons/hicolor/${size}x${size}/apps/$QMW260_APP_ID.png"
    [[ -f "$file" ]] || continue
    actual="$(identify -format '%wx%h' "$file" 2>/dev/null || true)"
    if [[ "$actual" != "${size}x${size}" ]]; then
      warn "the ${size}x${size} icon is ${actual:-unreadable}"
      status=1
    fi
  done
  check_icon_on_whole_pixels "$prefix/share/icons/hicolor/16x16/apps/$QMW260_APP_ID.png" ||
    status=1
  return "$status"
}

# The 16-pixel icon is drawn for its size: each pixel is opaque or clear. The large one scaled
# down blurs its frame into half-transparent pixels.
check_icon_on_whole_pixels() {
  local icon="$1" levels
  [[ -f "$icon" ]] || return 0
  levels="$(convert "$icon" -alpha extract -format %c histogram:info:- |
    awk '{ print $3 }' | sort -u | tr '\n' ' ')"
  [[ "$levels" == "#000000 #FFFFFF " || "$levels" == "#FFFFFF " ]] && return 0
  warn "the icon ${icon##*/share/icons/} has half-transparent pixels: not drawn for its size"
  return 1
}

check_install_metadata() {
  local prefix="$1" status=0
  desktop-file-validate "$prefix/share/applications/$QMW260_APP_ID.desktop" || status=1
  check_metainfo "$prefix/share/metainfo/$QMW260_APP_ID.metainfo.xml" || status=1
  # The same for the whole tree, which also checks that the desktop entry that the metainfo
  # names is installed beside it.
  local tree_report
  if ! tree_report="$(appstreamcli validate-tree --no-net "$prefix" 2>&1)"; then
    printf '%s\n' "$tree_report" >&2
    status=1
  fi
  return "$status"
}

# AppStream's most pedantic validation, whose remarks include what a software centre would
# miss (releases-info-missing, say): only these are expected. The application id, with its
# capitals, is every installed file's name, and the build's online address is http://.
readonly METAINFO_REMARKS_EXPECTED=(cid-contains-uppercase-letter url-not-secure
  screenshot-media-url-not-secure)

# The validation, and the screenshots: the README's pictures, by their names in docs/.
check_metainfo() {
  local metainfo="$1" report remark url status=0
  report="$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)" || status=1
  while read -r remark; do
    [[ " ${METAINFO_REMARKS_EXPECTED[*]} " == *" $remark "* ]] || status=1
  done < <(awk '/^[EWIP]: / { print $3 }' <<<"$report")
  if [[ "$status" -ne 0 ]]; then
    printf '%s\n' "$report" >&2
    warn "the metainfo fails AppStream's pedantic validation or has remarks not expected"
  fi
  local urls
  urls="$(sed -n 's|.*<image[^>]*>\(.*\)</image>.*|\1|p' "$metainfo")"
  [[ -n "$urls" ]] || { warn "the metainfo has no screenshot"; status=1; }
  while read -r url; do
    [[ -z "$url" || -f "$QMW260_ROOT/docs/${url##*/}" ]] ||
      { warn "the metainfo's screenshot $url is none of the pictures in docs/"; status=1; }
  done <<<"$urls"
  return "$status"
}

# The manual page renders without a warning: as man shows it (and lintian reads it), and from
# groff with every warning on.
check_manual_page() {
  local page="$1" warnings
  warnings="$({
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -E UTF-8 -l -Tutf8 -Z "$page" >/dev/null
    zcat "$page" | groff -ww -man -Tutf8 -z
  } 2>&1)"
  [[ -z "$warnings" ]] && return 0
  printf '%s\n' "$warnings" >&2
  warn "the manual page ${page##*/} renders with warnings"
  return 1
}

# The manual page and the metainfo carry the release: its version, and its day, the same in
# both and in the Debian changelog where there is one.
check_release_in_documents() {
  local prefix="$1" version="$2" title day release changelog status=0
  title="$(zcat "$prefix/share/man/man1/QMW260.1.gz" | head -n 1)"
  if [[ "$title" =~ ^\.TH\ QMW260\ 1\ \"([0-9]{4}-[0-9]{2}-[0-9]{2})\"\ \"QMW260\ ([^\"]*)\" ]] &&
    [[ "${BASH_REMATCH[2]}" == "$version" ]]; then
    day="${BASH_REMATCH[1]}"
  else
    warn "the manual page's title ($title) lacks the release's day or version $version"
    return 1
  fi
  release="$(grep -o '<release [^>]*>' "$prefix/share/metainfo/$QMW260_APP_ID.metainfo.xml")"
  [[ "$release" == "<release version=\"$version\" date=\"$day\"/>" ]] ||
    { warn "the metainfo's release ($release) is not version $version of $day"; status=1; }
  changelog="$prefix/share/doc/qmw260/changelog.gz"
  if [[ -f "$changelog" ]]; then
    release="$(date -u -d "$(zcat "$changelog" | sed -n 's/^ -- .*  //p')" +%F)"
    [[ "$release" == "$day" ]] ||
      { warn "the changelog's day ($release) is not the manual page's ($day)"; status=1; }
  fi
  return "$status"
}

# Starts the installed program as the desktop does, by its desktop entry's command (found on a
# PATH that begins with the prefix's bin), under a private Xvfb server in an empty working
# directory; waits for its window, asks it to close and expects a clean end with the settings
# written there. Words after the work directory start the command instead, in another root: one
# where the prefix and $work/run are seen from (debian_root_launcher).
check_installed_program_starts() {
  local prefix="$1" work="$2" command=() window pid status=0
  shift 2
  read -r -a command < <(sed -n 's/^Exec=//p' "$prefix/share/applications/$QMW260_APP_ID.desktop")
  xvfb_start "$work/xvfb.log" || return 1
  mkdir -p "$work/run"
  (cd "$work/run" && PATH="$prefix/bin:$PATH" DISPLAY="$XVFB_DISPLAY" QT_QPA_PLATFORM=xcb \
    WAYLAND_DISPLAY='' exec "$@" "${command[@]}" </dev/null >"$work/program.log" 2>&1) &
  pid=$!
  if ! window="$(DISPLAY="$XVFB_DISPLAY" wait_for_window "$pid" "$CAPTION_PATTERN" 60)"; then
    warn "the installed program (${command[*]}) showed no window; its output:"
    cat "$work/program.log" >&2 || true
    status=1
  elif ! DISPLAY="$XVFB_DISPLAY" send_close_request "$window"; then
    status=1
  fi
  if ! wait_until_ended "$pid" 20; then
    warn "the installed program did not end after the close request"
    status=1
  fi
  stop_process "$pid"
  xvfb_stop
  if [[ "$status" -eq 0 && ! -s "$work/run/QMW260ini.txt" ]]; then
    warn "the installed program wrote no settings file when it closed"
    status=1
  fi
  rm -rf "$work/run"
  return "$status"
}

# Started where there is no display, as over ssh without X forwarding, the installed program
# says so in one line on standard error that names both variables that could give one, and
# ends with status 1, not with Qt's abort and its advice to reinstall.
check_installed_program_without_display() {
  local prefix="$1" work="$2" status=0 said
  mkdir -p "$work/no-display"
  (cd "$work/no-display" && exec env -i HOME="$work/no-display" PATH="$prefix/bin:$PATH" \
    LANG=C.UTF-8 timeout 20 QMW260 </dev/null >"$work/no-display.out" \
    2>"$work/no-display.err") || status=$?
  said="$(cat "$work/no-display.out" "$work/no-display.err")"
  rm -rf "$work/no-display"
  if [[ "$status" -eq 1 && ! -s "$work/no-display.out" && "$(wc -l <<<"$said")" -eq 1 ]] &&
    grep -qw DISPLAY <<<"$said" && grep -qw WAYLAND_DISPLAY <<<"$said"; then
    return 0
  fi
  warn "without a display the installed program ended with status $status, not 1, or did not" \
    "say so in one line on standard error naming DISPLAY and WAYLAND_DISPLAY; it said:"
  printf '%s\n' "$said" >&2
  return 1
}

# The control fields: name, version, section and the rest as made; Depends as dpkg-shlibdeps
# computes it, with versions; the description the metainfo's. The architecture is the package's.
check_deb_control() {
  local deb="$1" version="$2" arch="$3" field expected actual status=0 summary
  summary="$(sed -n 's|.*<summary>\(.*\)</summary>.*|\1|p' \
    "$QMW260_ROOT/packaging/$QMW260_APP_ID.metainfo.xml.in")"
  local -A fields=([Package]=qmw260 [Version]="$version" [Architecture]="$arch"
    [Section]=graphics [Priority]=optional [Recommends]=qt6-wayland)
  for field in "${!fields[@]}"; do
    actual="$(dpkg-deb -f "$deb" "$field")"
    if [[ "$actual" != "${fields[$field]}" ]]; then
      warn "the package's $field is '$actual', expected '${fields[$field]}'"
      status=1
    fi
  done
  actual="$(dpkg-deb -f "$deb" Description | head -n 1)"
  [[ "$actual" == "$summary" ]] ||
    { warn "the package's summary is '$actual', expected the metainfo's '$summary'"; status=1; }
  [[ "$(dpkg-deb -f "$deb" Description | wc -l)" -gt 3 ]] ||
    { warn "the package has no long description"; status=1; }
  actual="$(dpkg-deb -f "$deb" Depends)"
  for expected in 'libc6 (>= ' 'libqt6widgets6 (>= ' 'libstdc++6 (>= '; do
    [[ "$actual" == *"$expected"* ]] ||
      { warn "the package's Depends ($actual) lacks $expected...)"; status=1; }
  done
  return "$status"
}

# The files and folders: exactly the expected files, all root's, with the usual modes.
check_deb_files() {
  local deb="$1" listing status=0
  listing="$(dpkg-deb -c "$deb")"
  if ! diff <(expected_deb_files | sort) \
    <(awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' <<<"$listing" | sort) >&2; then
    warn "the package's files (>) are not those expected (<)"
    status=1
  fi
  local wrong
  wrong="$(awk '$2 != "root/root" ||
    ($1 ~ /^d/ && $1 != "drwxr-xr-x") ||
    ($1 ~ /^-/ && $6 == "./usr/bin/QMW260" && $1 != "-rwxr-xr-x") ||
    ($1 ~ /^-/ && $6 != "./usr/bin/QMW260" && $1 != "-rw-r--r--")' <<<"$listing")"
  [[ -z "$wrong" ]] || { warn "wrong owner or mode in the package:"$'\n'"$wrong"; status=1; }
  return "$status"
}

# No error and no warning; the remarks that lintian makes for information are shown.
check_deb_lintian() {
  local deb="$1" report status=0
  report="$(lintian --fail-on error,warning --display-info "$deb" 2>&1)" || status=1
  # Its word against running as root is for those who build packages, not for a check.
  grep -v '^running with root privileges' <<<"$report" | sed -n 's/^./lintian: &/p'
  return "$status"
}

# Installs the package into an empty root of its own, checks the install there, purges it and
# expects the root as it was. The root has no libraries, so dpkg is told not to mind Depends;
# whether the machine's packages satisfy them, apt-get answers by a simulated install.
check_deb_in_throwaway_root() {
  local deb="$1" work="$2" root="$2/root" status=0
  mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
  : >"$root/var/lib/dpkg/status"
  find "$root" -path "$root/var/lib/dpkg" -prune -o -print | sort >"$work/root-before"
  dpkg_in_root "$root" --install "$deb" >"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; return 1; }
  check_install_layout "$root/usr" || status=1
  check_install_metadata "$root/usr" || status=1
  check_manual_page "$root/usr/share/man/man1/QMW260.1.gz" || status=1
  check_release_in_documents "$root/usr" "$(release_version)" || status=1
  say "starting the installed program from its desktop entry, and without a display"
  check_installed_program_starts "$root/usr" "$work" || status=1
  check_installed_program_without_display "$root/usr" "$work" || status=1
  dpkg_in_root "$root" --purge qmw260 >>"$work/dpkg.log" 2>&1 ||
    { cat "$work/dpkg.log" >&2; return 1; }
  if ! diff "$work/root-before" \
    <(find "$root" -path "$root/var/lib/dpkg" -prune -o -print | sort) >&2; then
    warn "the purge left the throwaway root changed (> what is left)"
    status=1
  fi
  if dpkg-query --admindir="$root/var/lib/dpkg" -W qmw260 >/dev/null 2>&1; then
    warn "dpkg still knows qmw260 in the throwaway root after the purge"
    status=1
  fi
  if ! (cd "$(dirname "$deb")" && apt-get -s install "./${deb##*/}" >"$work/apt.log" 2>&1); then
    cat "$work/apt.log" >&2
    warn "the package's Depends cannot be met on this machine"
    status=1
  fi
  return "$status"
}

dpkg_in_root() {
  local root="$1"
  shift
  dpkg --root="$root" --force-not-root --force-depends --log=/dev/null "$@"
}

# apt-get installs the package, the program starts from the installed desktop entry, and
# apt-get purge leaves none of its files: on the machine itself, in CI only, as CI's machine is
# thrown away afterwards; or, given one, in another root (debian_root.sh) with the package's
# architecture.
check_deb_with_apt() {
  local deb="$1" work="$2" root="${3:-}" files status=0 apt=(as_root_apt_get) query=(dpkg-query)
  local start=(/usr "$work")
  if [[ -n "$root" ]]; then
    as_root cp "$deb" "$root/tmp/"
    as_root install -d -o "$(id -u)" -g "$(id -g)" "$root/tmp/check"
    apt=(apt_get_in_debian_root "$root" /tmp)
    query=(in_debian_root "$root" / dpkg-query)
    local LAUNCHER=()
    debian_root_launcher "$root" /tmp/check/run
    start=("$root/usr" "$root/tmp/check" "${LAUNCHER[@]}")
  else
    say "installing the package with apt-get, as CI's machine is thrown away afterwards"
  fi
  (cd "$(dirname "$deb")" && "${apt[@]}" install -y -q "./${deb##*/}" </dev/null) \
    >"$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; return 1; }
  files="$("${query[@]}" -L qmw260)"
  check_installed_program_starts "${start[@]}" || status=1
  "${apt[@]}" purge -y -q qmw260 </dev/null >>"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; return 1; }
  local file
  while read -r file; do
    if [[ -e "$root$file" && ! -d "$root$file" ]]; then
      warn "apt-get purge left $file"
      status=1
    fi
  done <<<"$files"
  if "${query[@]}" -W -f='${Status}\n' qmw260 2>/dev/null | grep -qv 'not-installed'; then
    warn "dpkg still knows qmw260 after the purge"
    status=1
  fi
  return "$status"
}

# The checks of the package of an architecture (amd64 unless another is given). An ARM
# package is installed in a root of its own architecture instead (stage_package_arm.sh).
check_debian_package() {
  local deb="$1" version="$2" work="$3" arch="${4:-amd64}" status=0
  say "checking $deb"
  check_deb_control "$deb" "$version" "$arch" || status=1
  check_deb_files "$deb" || status=1
  check_deb_lintian "$deb" || status=1
  if [[ "$arch" != amd64 ]]; then
    if arm_set_up; then
      check_deb_in_debian_root "$deb" "$arch" "$work" || status=1
    fi
    return "$status"
  fi
  check_deb_in_throwaway_root "$deb" "$work" || status=1
  if [[ "${CI:-}" == true ]]; then
    check_deb_with_apt "$deb" "$work" || status=1
  fi
  return "$status"
}

# dist/ holds the packages by their names (the ARM ones where they are made), and SHA256SUMS
# for them.
check_dist() {
  local dist="$1" version="$2" arch arm_debs=()
  for arch in $(arm_package_architectures); do
    arm_debs+=("qmw260_${version}_$arch.deb")
  done
  if ! diff <(printf '%s\n' "qmw260_${version}_amd64.deb" "${arm_debs[@]}" \
    "QMW260-$version-windows-x86_64.zip" "QMW260-$version-windows-i686.zip" \
    "QMW260-$version-setup.exe" SHA256SUMS | sort) \
    <(find "$dist" -mindepth 1 -printf '%f\n' | sort) >&2; then
    warn "dist/ (>) does not hold the packages expected (<)"
    return 1
  fi
  (cd "$dist" && sha256sum --check --quiet SHA256SUMS)
}

# Removes a folder; root's rights are asked for only when a Debian root left in it, by a run
# that was cut short, holds files of root's.
remove_tree() {
  rm -rf "$1" 2>/dev/null || as_root rm -rf "$1"
}

# scripts/package with dist/ in the check's own folder, so that a developer's dist/ is left
# alone; its output goes to a log, shown when it fails.
run_package_script() {
  local dist="$1" log="$2"
  QMW260_DIST_DIR="$dist" "$QMW260_ROOT/scripts/package" >"$log" 2>&1 ||
    { cat "$log" >&2; warn "scripts/package failed"; return 1; }
}

stage_package() {
  local work version status=0 started=$SECONDS
  work="$(qmw260_build_dir)-package-check"
  version="$(release_version)"
  remove_tree "$work"
  mkdir -p "$work"
  start_arm_roots "$work"
  say "running scripts/package"
  run_package_script "$work/dist" "$work/package.log" ||
    { finish_arm_package_checks "$work"; return 1; }
  check_dist "$work/dist" "$version" || status=1
  start_arm_package_checks "$work/dist" "$version" "$work"
  check_debian_package "$work/dist/qmw260_${version}_amd64.deb" "$version" "$work" || status=1
  check_windows_packages "$work/dist" "$version" "$work" || status=1
  say "running scripts/package again, which must make the same bytes"
  mv "$work/dist" "$work/dist-first"
  run_package_script "$work/dist" "$work/package-again.log" || status=1
  if ! diff "$work/dist-first/SHA256SUMS" "$work/dist/SHA256SUMS" >&2; then
    warn "the packages of the second run (>) differ from those of the first (<)"
    status=1
  fi
  finish_arm_package_checks "$work" || status=1
  if [[ "$status" -eq 0 ]]; then
    remove_tree "$work"
    say "the packages are complete, valid and the same when built again"
  fi
  say "the package stage took $((SECONDS - started)) s"
  return "$status"
}
