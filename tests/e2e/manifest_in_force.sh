#!/usr/bin/env bash
# The application manifest is in force in the Windows program itself: with its window open,
# the common controls it has loaded are those of version 6, which Wine (like Windows) serves
# from its side-by-side store only to a program whose manifest asks for them; without the
# manifest it would get comctl32.dll of version 5 from the system folder. Wine's loader names
# every library it loads, so nothing in the program has to report it. Windows only.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR
# shellcheck source=e2e_lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/e2e_lib.sh"

# Wine writes the path with each backslash doubled.
readonly VERSION6='winsxs[\\]+[a-z0-9_]*microsoft\.windows\.common-controls_6595b64144ccf1df_6\.[^\\]*[\\]+comctl32\.dll'

export WINEDEBUG=+loaddll
e2e_begin "$@"
under_wine || fail "this test is for the Windows program, run through Wine"
start_program
press quit
expect_clean_exit
# The launcher hands on the program's output when the program has ended.
loaded="$(grep -i 'Loaded L".*comctl32\.dll"' "$SCRATCH/program.log" || true)"
[[ -n "$loaded" ]] || fail "no comctl32.dll was loaded"
grep -qiE "$VERSION6" <<<"$loaded" ||
  fail "the common controls loaded are not those of version 6: $loaded"
