# shellcheck shell=bash source-path=SCRIPTDIR
# The ARM part of the package stage (stage_package.sh): the arm64 and armhf packages get the
# amd64 package's checks of their control fields, files and lintian (check_debian_package), and
# where the ARM programs run here (what ensure_arm installs), each is installed with apt-get
# into a fresh Debian 12 root of its architecture (debian_root.sh), started there from its
# desktop entry's command and purged. The roots are made while scripts/package builds, and the
# two architectures are checked side by side while the stage checks the other packages and runs
# scripts/package once more: their installs are mostly qemu running dpkg, and apt-get waiting for
# Debian's mirror.
# Sourced, not run; needs common.sh, packages.sh and build.sh.

# shellcheck source=arm.sh
source "$QMW260_ROOT/scripts/lib/arm.sh"
# shellcheck source=debian_root.sh
source "$QMW260_ROOT/scripts/lib/debian_root.sh"

ARM_ROOTS_PID=""
ARM_CHECK_PIDS=()

# The architectures whose packages scripts/package makes here.
arm_package_architectures() {
  arm_libraries_installed || return 0
  printf '%s\n' "${QMW260_ARM_ARCHITECTURES[@]}"
}

# Makes the Debian roots of both architectures in the background, where the cache has none,
# while scripts/package builds; the output goes to a log in the work folder.
start_arm_roots() {
  local work="$1" arch
  arm_set_up || return 0
  (
    arm_emulation_ready "$work/arm-probe" || exit 1
    pids=()
    for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
      debian_root_ready "$arch" &
      pids+=("$!")
    done
    status=0
    for pid in "${pids[@]}"; do
      wait "$pid" || status=1
    done
    exit "$status"
  ) >"$work/arm-roots.log" 2>&1 &
  ARM_ROOTS_PID=$!
}

# Fetches what installing the package in the root takes, into the root's own cache.
fetch_for_deb_in_root() {
  local deb="$1" root="$2" log="$3"
  as_root cp "$deb" "$root/tmp/"
  apt_get_in_debian_root "$root" /tmp install --download-only -y -q "./${deb##*/}" \
    </dev/null >"$log" 2>&1
}

# Installs the package with apt-get in a fresh root of its architecture, as a user of such a
# machine does, and checks what check_deb_with_apt checks on the machine itself. What the
# install takes is fetched first: where that fails in a root from the cache, the mirror may
# have dropped packages that the root's package lists still name, and the root is made anew.
check_deb_in_debian_root() {
  local deb="$1" arch="$2" work="$3" root="$3/root" status=0
  as_root rm -rf "$root"
  debian_root_fresh "$arch" "$root" || return 1
  say "installing ${deb##*/} with apt-get in a fresh Debian 12 root of $arch"
  if ! fetch_for_deb_in_root "$deb" "$root" "$work/fetch.log"; then
    say "the $arch root could not fetch what the package needs; making it anew"
    debian_root_fresh_anew "$arch" "$root" || return 1
    fetch_for_deb_in_root "$deb" "$root" "$work/fetch.log" ||
      { cat "$work/fetch.log" >&2; return 1; }
  fi
  check_deb_with_apt "$deb" "$work" "$root" || status=1
  as_root rm -rf "$root"
  return "$status"
}

# The checks of one ARM package, on a copy of its own, as the stage moves dist/ away. Its root
# is taken once the roots are made (a root they failed to make is tried again here).
check_arm_package() {
  local deb="$1" version="$2" arch="$3" work="$4" started status=0
  mkdir -p "$work"
  cp "$deb" "$work/"
  deb="$work/${deb##*/}"
  while [[ -n "$ARM_ROOTS_PID" ]] && process_running "$ARM_ROOTS_PID"; do
    sleep 1
  done
  started=$SECONDS
  check_debian_package "$deb" "$version" "$work" "$arch" || status=1
  say "the checks of the $arch package took $((SECONDS - started)) s"
  return "$status"
}

# Starts the checks of the ARM packages in dist/, both at once in the background; each one's
# output goes to a file of its own.
start_arm_package_checks() {
  local dist="$1" version="$2" work="$3" arch
  if ! arm_set_up && [[ -n "$(arm_package_architectures)" ]]; then
    say "the ARM packages are not installed anywhere: scripts/test without QMW260_ARM=0 installs" \
      "them in Debian roots of their architectures, which their programs run in under qemu"
  fi
  ARM_CHECK_PIDS=()
  while read -r arch; do
    [[ -n "$arch" ]] || continue
    check_arm_package "$dist/qmw260_${version}_$arch.deb" "$version" "$arch" "$work/$arch" \
      >"$work/$arch.said" 2>&1 &
    ARM_CHECK_PIDS+=("$arch:$!")
  done < <(arm_package_architectures)
}

# Waits for the roots and the checks of the ARM packages, and prints what each said.
finish_arm_package_checks() {
  local work="$1" entry status=0
  if [[ -n "$ARM_ROOTS_PID" ]]; then
    wait "$ARM_ROOTS_PID" || warn "the Debian roots of the ARM architectures could not be made:"
    cat "$work/arm-roots.log"
  fi
  for entry in "${ARM_CHECK_PIDS[@]}"; do
    wait "${entry#*:}" || status=1
    cat "$work/${entry%%:*}.said"
  done
  return "$status"
}
