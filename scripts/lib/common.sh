# shellcheck shell=bash
# Shared by the scripts: where the repository is, how to talk to the user, and watching and
# ending the processes a script starts. Sourced, not run; the caller sets the shell options.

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

# True while the process runs (an ended child that was not yet waited for does not count).
process_running() {
  local stat
  stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
  stat="${stat##*) }"
  [[ "${stat%% *}" != Z ]]
}

# Waits up to the given seconds for the process to end; false if it still runs.
wait_until_ended() {
  local pid="$1" deadline=$((SECONDS + $2))
  while ((SECONDS < deadline)); do
    process_running "$pid" || return 0
    sleep 0.1
  done
  ! process_running "$pid"
}

# Ends a process of ours: politely first, by force after five seconds; reaps it.
stop_process() {
  local pid="$1"
  if process_running "$pid"; then
    kill -TERM "$pid" 2>/dev/null || true
    if ! wait_until_ended "$pid" 5; then
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
  wait "$pid" 2>/dev/null || true
}

# Waits up to 15 s until the check (a command and its arguments) succeeds, as long as the
# process started for it runs; false when the time is up or the process ended first.
wait_until_ready() {
  local pid="$1" tries
  shift
  for ((tries = 0; tries < 150; tries++)); do
    "$@" && return 0
    process_running "$pid" || return 1
    sleep 0.1
  done
  return 1
}
