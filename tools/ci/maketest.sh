#!/usr/bin/env bash
# `make test`: package check, configure, the builds, format check and every test, each stage
# timed; a table of the stages' wall times (and the tests' time by label) closes the run, also
# when a stage fails, so that every change sees what it costs.
# Environment: JOBS (parallel jobs), MAKE, CONFIGURE_ARGS (the cmake options of build/).
set -u
cd "$(dirname "$0")/../.."
jobs=${JOBS:-$(nproc)}
build=build
mkdir -p "$build"
table=$build/stages.txt
log=$build/ctest.log
rm -f "$log"
rows=()

# Microseconds since the epoch, and a span of them in seconds with one decimal.
now() { echo "${EPOCHREALTIME/./}"; }
seconds() { printf '%d.%d' $(( ($2 - $1) / 1000000 )) $(( ($2 - $1) / 100000 % 10 )); }
start_all=$(now)
failed=""

# stage NAME COMMAND...: runs COMMAND and records its wall time.
stage() {
  local name=$1
  shift
  [ -n "$failed" ] && return 1
  echo "== $name"
  local t0 rc
  t0=$(now)
  "$@"
  rc=$?
  rows+=("$(printf '%-40s %8s s%s' "$name" "$(seconds "$t0" "$(now)")" \
           "$([ $rc = 0 ] || echo "   FAILED ($rc)")")")
  [ $rc = 0 ] || failed=$name
  return $rc
}

has_target() {
  ninja -C "$build" -t targets all 2>/dev/null | grep -q "^$1:"
}

build_target() {
  cmake --build "$build" -j "$jobs" --target "$@"
}

print_table() {
  {
    echo
    echo "Stages of make test ($jobs jobs, $(nproc) processors available; load before: $load_before)"
    local launcher
    launcher=$(sed -n 's/^CMAKE_CXX_COMPILER_LAUNCHER:[A-Z]*=//p' "$build/CMakeCache.txt" 2>/dev/null)
    [ -n "$launcher" ] && echo "(compiler launcher in use: $launcher; build times are not those of a fresh clone)"
    printf '%s\n' "${rows[@]}"
    if [ -f "$log" ]; then
      # ctest's own summary: the summed time of each label's tests (they run in parallel).
      sed -n '/^Label Time Summary:/,/^$/p' "$log" |
        sed -n 's/^ *\([^ ]*\) *= *\([0-9.]*\) sec\*proc (\([0-9]*\) tests\?)/\1 \2 \3/p' |
        while read -r label secs count; do
          printf '  tests labelled %-24s %8s s summed over %d tests\n' "$label" "$secs" "$count"
        done
    fi
    printf '%-40s %8s s\n' "total" "$(seconds "$start_all" "$(now)")"
    [ -n "$failed" ] && echo "stopped at: $failed"
  } | tee "$table"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
trap print_table EXIT

run_tests() {
  (cd "$build" && ctest --output-on-failure -j "$jobs") 2>&1 | tee "$log"
  return "${PIPESTATUS[0]}"
}

# shellcheck disable=SC2086
stage "package check" ${MAKE:-make} --no-print-directory deps &&
  stage "configure" cmake -S . -B "$build" ${CONFIGURE_ARGS:-} &&
  { ! has_target installer_static || stage "build: static installer programs" build_target installer_static; } &&
  { ! has_target fuzzers || stage "build: fuzzers (clang)" build_target fuzzers; } &&
  { ! has_target base_tsan_tests || stage "build: ThreadSanitizer program" build_target base_tsan_tests; } &&
  stage "build: libraries, tests and tools" build_target all &&
  stage "format check" tools/checkformat/checkformat.sh &&
  stage "tests (ctest)" run_tests
