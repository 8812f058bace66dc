# shellcheck shell=bash
# Shared by the scripts: where the repository is, and how to talk to the user.
# Sourced, not run; the caller sets the shell options.

# The repository root, found from this file's own place (scripts/lib/).
QMW260_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export QMW260_ROOT

# The build directory: build/ at the repository root unless QMW260_BUILD_DIR names another.
qmw260_build_dir() {
  local dir="${QMW260_BUILD_DIR:-$QMW260_ROOT/build}"
  case "$dir" in
    /*) printf '%s\n' "$dir" ;;
    *) printf '%s\n' "$PWD/$dir" ;;
  esac
}

say() {
  printf '%s: %s\n' "${0##*/}" "$*"
}

warn() {
  printf '%s: warning: %s\n' "${0##*/}" "$*" >&2
}

die() {
  printf '%s: error: %s\n' "${0##*/}" "$*" >&2
  exit 1
}
