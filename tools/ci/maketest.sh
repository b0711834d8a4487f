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

# Where the build folder's ninja logs ended before this run's builds: only the steps after it
# are this run's (a log that shrank was compacted by ninja and is read whole).
ninja_logs=("$build/.ninja_log" "$build/static/.ninja_log")
declare -A log_start
for f in "${ninja_logs[@]}"; do
  log_start[$f]=$(stat -c %s "$f" 2>/dev/null || echo 0)
done

# The steps this run built (compiles, links, custom commands): "seconds<TAB>output" each, the
# wall time ninja logged for it while the other jobs ran beside it.
run_steps() {
  local f start
  for f in "${ninja_logs[@]}"; do
    [ -f "$f" ] || continue
    start=${log_start[$f]}
    [ "$(stat -c %s "$f")" -ge "$start" ] || start=0
    tail -c +"$((start + 1))" "$f" |
      awk -F'\t' -v dir="${f%/.ninja_log}/" 'NF >= 4 && !/^#/ {
        out = $4; sub("^" dir, "", out); if (dir ~ /static\/$/) out = "static/" out
        printf "%.1f\t%s\n", ($2 - $1) / 1000, out }'
  done
}

# The ten heaviest steps and the sum over all, so that a step or a build that grows shows.
print_heaviest() {
  local steps
  steps=$(run_steps)
  [ -n "$steps" ] || return 0
  echo "$steps" | awk -F'\t' '{ s += $1; n++ } END {
    printf "Build steps of this run: %d, their wall times summed %.1f s; the ten heaviest:\n", n, s }'
  echo "$steps" | sort -t"$(printf '\t')" -k1,1 -rn | head -10 |
    awk -F'\t' '{ printf "  %8.1f s  %s\n", $1, $2 }'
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
    print_heaviest
  } | tee "$table"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
trap print_table EXIT

# One test more than the jobs: many tests spend part of their time waiting on other processes (a
# qemu boot, an X server, the test server), and on two processors the suite took a seventh longer
# with only two at a time. Every test waits for states, not times, so a busier machine only slows it.
run_tests() {
  (cd "$build" && ctest --output-on-failure -j "$((jobs + 1))") 2>&1 | tee "$log"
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
