#!/usr/bin/env bash
# Checks the decisions of wine-run (the emulator that runs the cross-built programs) with a
# pretend Wine that acts out, run by run, what the real one does: a program's own success and
# failure pass unchanged; a program that Wine did not start, or whose exit status Wine lost,
# runs once more, with a message, and never a third time; a 32-bit program that this Wine
# cannot run at all fails at once.
#   test_wine_run.sh WINE-RUN
set -euo pipefail

WINE_RUN="$1"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
export PRETEND_WINE_RUNS="$WORK/runs"

# The pretend Wine: its Nth run acts out the Nth word of $ACTS.
cat >"$WORK/wine" <<'EOF'
#!/usr/bin/env bash
runs=$(($(cat "$PRETEND_WINE_RUNS" 2>/dev/null || echo 0) + 1))
echo "$runs" >"$PRETEND_WINE_RUNS"
read -r -a acts <<<"$ACTS"
case "${acts[runs - 1]}" in
  passes) echo "ran $* with WINEDEBUG=$WINEDEBUG" ;;
  fails) echo "[  FAILED  ] A.B"; exit 1 ;;
  fails-silently) exit 1 ;;
  crashes)
    echo "wine: Unhandled page fault on read access to 0000000000000000 at address" \
      "0000000140001000 (thread 0024), starting debugger..." >&2
    echo "0024:err:seh:NtRaiseException Unhandled exception code c0000005" >&2
    exit 5 ;;
  does-not-start)
    echo "err:virtual:virtual_alloc_first_teb wine: failed to map the shared user data:" \
      "c0000018" >&2
    exit 1 ;;
  loses-status)
    echo "[  PASSED  ] 1 test."
    echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion failed!" >&2
    exit 127 ;;
  has-no-32-bit)
    echo '0024:err:module:load_wow64_ntdll failed to load L"\??\C:\windows\syswow64\ntdll.dll"' \
      "error c0000135" >&2 ;;
esac
EOF
chmod +x "$WORK/wine"

# acts | exit status | runs | what stderr must say (nothing about another run when empty)
CASES=(
  "passes|0|1|"
  "fails|1|1|"
  "fails-silently|1|1|"
  "crashes|5|1|"
  "does-not-start passes|0|2|did not start under Wine .*; running it once more"
  "does-not-start does-not-start|1|2|did not start under Wine again; not trying a third time"
  "does-not-start fails|1|2|did not start under Wine .*; running it once more"
  "loses-status passes|0|2|Wine lost its exit status .*; running it once more"
  "has-no-32-bit|125|1|cannot run 32-bit programs"
)

failures=0
check() {
  local acts="$1" want_status="$2" want_runs="$3" want_said="$4" status=0 runs said
  rm -f "$WORK/runs"
  ACTS="$acts" WINEDEBUG=-all "$WINE_RUN" "$WORK/wine" prog.exe --gtest_filter=A.B \
    >"$WORK/out" 2>"$WORK/err" || status=$?
  runs="$(cat "$WORK/runs")"
  said="$(grep -c -e 'once more' -e 'third time' -e 'cannot run' "$WORK/err" || true)"
  if [[ "$status" != "$want_status" || "$runs" != "$want_runs" ]] ||
    { [[ -n "$want_said" ]] && ! grep -q -e "$want_said" "$WORK/err"; } ||
    { [[ -z "$want_said" ]] && [[ "$said" -ne 0 ]]; }; then
    echo "FAILED: $acts: exit status $status, $runs runs (want $want_status, $want_runs);" \
      "stderr:"
    cat "$WORK/err"
    failures=$((failures + 1))
  else
    echo "ok: $acts"
  fi
}

for case in "${CASES[@]}"; do
  IFS='|' read -r acts status runs said <<<"$case"
  check "$acts" "$status" "$runs" "$said"
done

# What a program prints, and its arguments, pass through; Wine's errors about memory and
# modules stay on even where WINEDEBUG silenced the rest.
rm -f "$WORK/runs"
ACTS=passes WINEDEBUG=-all "$WINE_RUN" "$WORK/wine" prog.exe --gtest_filter=A.B >"$WORK/out"
want="ran prog.exe --gtest_filter=A.B with WINEDEBUG=-all,err+virtual,err+module"
if [[ "$(cat "$WORK/out")" != "$want" ]]; then
  echo "FAILED: the program's output was '$(cat "$WORK/out")', not '$want'"
  failures=$((failures + 1))
fi

[[ "$failures" -eq 0 ]]
