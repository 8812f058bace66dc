# shellcheck shell=bash
# Running the ARM Linux programs (arm64, armhf) on this machine as if they were its own: the
# kernel hands every ARM program to Debian's qemu-user-static through binfmt_misc, which must be
# mounted and hold qemu's entries. Sourced, not run; needs common.sh, packages.sh and build.sh.

BINFMT_MISC=/proc/sys/fs/binfmt_misc

# qemu's binfmt_misc entry of an ARM architecture, as binfmt-support names it.
arm_binfmt_entry() {
  local triplet
  triplet="$(arm_triplet "$1")"
  printf 'qemu-%s\n' "${triplet%%-*}"
}

# Mounts binfmt_misc where it is not (many systems mount it at boot, some do not) and enables
# the entry of each ARM architecture that is missing; binfmt-support keeps those that
# qemu-user-static brought, or imports them first. The entries carry qemu's F flag: the kernel
# opens qemu once, here, so that it runs ARM programs inside other roots too.
arm_binfmt_register() {
  if [[ ! -e "$BINFMT_MISC/status" ]]; then
    say "mounting binfmt_misc, so that the kernel hands ARM programs to qemu"
    as_root mount -t binfmt_misc binfmt_misc "$BINFMT_MISC" ||
      { warn "binfmt_misc could not be mounted (a container may forbid it)"; return 1; }
  fi
  if [[ "$(cat "$BINFMT_MISC/status")" != enabled ]]; then
    warn "binfmt_misc is turned off ($BINFMT_MISC/status): the ARM programs cannot run here"
    return 1
  fi
  local arch entry
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    entry="$(arm_binfmt_entry "$arch")"
    if [[ -e "$BINFMT_MISC/$entry" ]]; then
      [[ "$(head -n 1 "$BINFMT_MISC/$entry")" == enabled ]] && continue
      say "turning $entry on in binfmt_misc"
      as_root sh -c "echo 1 >'$BINFMT_MISC/$entry'" || return 1
    elif [[ -e "/var/lib/binfmts/$entry" ]]; then
      say "registering $entry with binfmt_misc"
      as_root update-binfmts --enable "$entry" || return 1
    else
      say "registering $entry with binfmt_misc"
      as_root update-binfmts --import "$entry" || return 1
    fi
  done
}

# True when an ARM program of the architecture runs here as a native one would, started
# directly: a small program built for it must say how wide its pointers are. (Built in the
# given directory; dynamically linked, so that the architecture's loader and C library, which
# multiarch puts beside the machine's own, are tried too.)
arm_program_runs() {
  local arch="$1" dir="$2" bits=64 probe="$2/arm_probe" said
  [[ "$arch" == armhf ]] && bits=32
  mkdir -p "$dir"
  printf '#include <cstdio>\nint main() { std::printf("%%u-bit\\n", %s); }\n' \
    'unsigned(sizeof(void*) * 8)' |
    "$(arm_triplet "$arch")-g++" -x c++ -o "$probe" - || return 1
  said="$("$probe" 2>&1)" || true
  [[ "$said" == "$bits-bit" ]] ||
    { warn "an $arch program does not run here${said:+; it said: $said}"; return 1; }
}

# Makes sure that the ARM programs of every architecture run here; the probes are built in the
# given directory.
arm_emulation_ready() {
  local dir="$1" arch
  arm_binfmt_register || return 1
  for arch in "${QMW260_ARM_ARCHITECTURES[@]}"; do
    arm_program_runs "$arch" "$dir" || return 1
  done
}
