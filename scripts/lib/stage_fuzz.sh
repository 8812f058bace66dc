# shellcheck shell=bash
# Fuzzing: builds the libFuzzer targets of fuzz/ with clang and runs both at once for a bounded
# time, starting from the seeds in fuzz/corpus/. Any finding (a crash, a failed check, a leak,
# a timeout, running out of memory) fails the stage; the input that caused it is kept.
# Sourced, not run; needs common.sh.

# Seconds each target runs; 0 only replays the seeds and the inputs found by earlier runs.
QMW260_FUZZ_SECONDS="${QMW260_FUZZ_SECONDS:-60}"
readonly QMW260_FUZZ_CXX=clang++-14

# Beside the main build directory: build-fuzz for build, or $QMW260_BUILD_DIR-fuzz. Its
# corpus/ keeps what the runs found, so that later runs there go on from it.
fuzz_build_dir() {
  printf '%s-fuzz\n' "$(qmw260_build_dir)"
}

build_fuzzers() {
  local build_dir="$1"
  local args=(-S "$QMW260_ROOT/fuzz" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    -DCMAKE_CXX_COMPILER="$QMW260_FUZZ_CXX")
  if [[ ! -f "$build_dir/CMakeCache.txt" ]] && command -v ninja >/dev/null 2>&1; then
    args+=(-G Ninja)
  fi
  say "configuring the fuzz targets in $build_dir"
  cmake "${args[@]}" >/dev/null || return 1
  say "building the fuzz targets"
  cmake --build "$build_dir" --parallel "$(nproc)"
}

# Runs one target on its own corpus directory (where libFuzzer adds what it finds) and the
# seeds; its output goes to NAME.log in the build directory.
run_fuzzer() {
  local build_dir="$1" name="$2"
  shift 2
  local corpus="$build_dir/corpus/$name" findings="$build_dir/findings"
  mkdir -p "$corpus" "$findings"
  local budget=(-max_total_time="$QMW260_FUZZ_SECONDS")
  if [[ "$QMW260_FUZZ_SECONDS" -eq 0 ]]; then
    budget=(-runs=0)
  fi
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1" \
    "$build_dir/${name}_fuzzer" "${budget[@]}" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/$name-" "$@" \
    "$corpus" "$QMW260_ROOT/fuzz/corpus/$name" >"$build_dir/$name.log" 2>&1 </dev/null
}

# One line for a clean run; the end of the log and the kept input for a finding.
report_fuzzer() {
  local build_dir="$1" name="$2" status="$3" log="$1/$2.log"
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
  if [[ "$status" -eq 0 ]]; then
    say "fuzzing $name: ${runs:-?} inputs, no findings"
    return 0
  fi
  warn "fuzzing $name found a fault (status $status); the end of $log:"
  tail -n 60 "$log" >&2
  grep -h 'Test unit written to' "$log" >&2 || true
  warn "replay it with: $build_dir/${name}_fuzzer FILE"
  return 1
}

stage_fuzz() {
  local build_dir
  build_dir="$(fuzz_build_dir)"
  build_fuzzers "$build_dir" || return 1
  say "fuzzing the settings file and the canvas for $QMW260_FUZZ_SECONDS s each, at once"
  run_fuzzer "$build_dir" ini -dict="$QMW260_ROOT/fuzz/ini.dict" -max_len=8192 &
  local ini_pid=$!
  run_fuzzer "$build_dir" canvas -max_len=2048 &
  local canvas_pid=$!
  local ini_status=0 canvas_status=0
  wait "$ini_pid" || ini_status=$?
  wait "$canvas_pid" || canvas_status=$?
  local failed=0
  report_fuzzer "$build_dir" ini "$ini_status" || failed=1
  report_fuzzer "$build_dir" canvas "$canvas_status" || failed=1
  return "$failed"
}
