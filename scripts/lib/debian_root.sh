# shellcheck shell=bash
# Fresh Debian 12 roots of the ARM architectures, in which the packages are installed as on a
# machine of theirs. debootstrap makes a root in two stages: the first here (it fetches the base
# system and unpacks it), the second inside the root, where the root's own programs run under
# emulation (arm.sh). That takes a minute or more, so the finished root is kept as a tar file in
# the build tree, and each check unpacks a fresh copy; one older than a week is made anew, as
# Debian's mirrors soon drop the packages that updates replace.
# Sourced, not run; needs common.sh and packages.sh, and root's rights (as_root).

DEBIAN_ROOT_SUITE=bookworm
DEBIAN_ROOT_MIRROR="${QMW260_DEBIAN_MIRROR:-http://deb.debian.org/debian}"
DEBIAN_ROOT_DAYS_KEPT=7
# Inside a root, the search path of a Debian system rather than the caller's.
DEBIAN_ROOT_PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

debian_root_cache() {
  printf '%s-arm/debian-roots\n' "$(qmw260_build_dir)"
}

# Sets LAUNCHER to the words that run a command inside the root, in the given directory of it,
# with the root's own /proc: in a mount namespace of the command's own, so that no mount
# outlives it, whatever becomes of it. Every word is a path, so that the caller's search path
# finds nothing of the root's.
debian_root_launcher() {
  local root="$1" dir="$2" unshare
  unshare="$(command -v unshare)"
  LAUNCHER=("$(command -v env)" PATH="$DEBIAN_ROOT_PATH" "$unshare" --mount --propagation private
    --mount-proc --root="$root" --wd="$dir")
  if [[ "$(id -u)" -ne 0 ]]; then
    LAUNCHER=(sudo "${LAUNCHER[@]}")
  fi
}

# Runs a command inside the root, in the given directory of it.
in_debian_root() {
  local root="$1" dir="$2" LAUNCHER=()
  shift 2
  debian_root_launcher "$root" "$dir"
  "${LAUNCHER[@]}" "$@"
}

# Runs apt-get inside the root, in the given directory of it, as a script does. Without the
# recommended packages: in a bare root they would be all of GTK, which takes emulated dpkg
# minutes to set up and which a desktop has already; what the Depends bring must suffice.
apt_get_in_debian_root() {
  local root="$1" dir="$2"
  shift 2
  in_debian_root "$root" "$dir" env DEBIAN_FRONTEND=noninteractive \
    apt-get -o APT::Install-Recommends=false "$@"
}

debian_root_tar() {
  printf '%s/debian-12-%s.tar\n' "$(debian_root_cache)" "$1"
}

# Makes the root of the architecture with debootstrap and keeps it in the cache; the output
# goes to a log beside it, shown when it fails.
debian_root_make() {
  local arch="$1" cache dir log tar started=$SECONDS
  cache="$(debian_root_cache)"
  dir="$cache/$arch"
  log="$cache/$arch.log"
  tar="$(debian_root_tar "$arch")"
  mkdir -p "$cache"
  as_root rm -rf "$dir" "$tar"
  say "making a Debian 12 root of $arch with debootstrap from $DEBIAN_ROOT_MIRROR"
  {
    as_root debootstrap --foreign --arch="$arch" --variant=minbase "$DEBIAN_ROOT_SUITE" "$dir" \
      "$DEBIAN_ROOT_MIRROR" &&
      debian_root_proc_folder "$dir" &&
      in_debian_root "$dir" / /debootstrap/debootstrap --second-stage &&
      as_root tar --numeric-owner -C "$dir" -cf "$tar.new" . &&
      as_root mv "$tar.new" "$tar"
  } >"$log" 2>&1 || {
    cat "$log" >&2
    warn "debootstrap could not make the $arch root"
    return 1
  }
  as_root rm -rf "$dir"
  say "the $arch root took $((SECONDS - started)) s to make"
}

# Where debootstrap takes the machine for a container (Docker's /.dockerenv), the first stage
# makes the root's /proc a link to the machine's; the root gets a /proc of its own.
debian_root_proc_folder() {
  local dir="$1"
  [[ -L "$dir/proc" ]] || return 0
  as_root rm "$dir/proc" && as_root mkdir "$dir/proc"
}

# True when the cache holds a root of the architecture made within the last week.
debian_root_cached() {
  local tar
  tar="$(debian_root_tar "$1")"
  [[ -n "$(find "$tar" -mtime "-$DEBIAN_ROOT_DAYS_KEPT" 2>/dev/null)" ]]
}

# Makes sure that the cache holds a recent root of the architecture.
debian_root_ready() {
  debian_root_cached "$1" || debian_root_make "$1"
}

# Unpacks a fresh root of the architecture into the directory, which must not exist; makes the
# root first when the cache holds none or an old one.
debian_root_fresh() {
  local arch="$1" root="$2"
  debian_root_ready "$arch" || return 1
  as_root mkdir "$root" &&
    as_root tar --numeric-owner -C "$root" -xpf "$(debian_root_tar "$arch")"
}

# Makes the cached root of the architecture anew and unpacks a fresh copy into the directory,
# for a check that failed in a root from the cache, which the mirror may have outgrown.
debian_root_fresh_anew() {
  local arch="$1" root="$2"
  as_root rm -rf "$root"
  debian_root_make "$arch" && debian_root_fresh "$arch" "$root"
}
