#!/usr/bin/env bash
# Times whole runs of the program on the synthetic benchmark sets:
#   syn150, syn1000, syn3000  default run (every option at its default:
#                             residuals after the adaptive power transformation,
#                             age-dependent spline 50 years, biweight mean,
#                             RBAR window 51, age-dependent stabilization,
#                             convergence 0.0001)
#   rcs1000                   regional curve standardization with pith offsets
# For each it prints the wall time, the signal-free iterations (the "Iter"
# lines of the run log), the time per iteration (wall time / iterations) and
# the peak memory, with plots off, and the processor time (user + system, all
# threads) beside the wall time. BRACKWELL_THREADS, when set, is passed on
# (default: one thread per core).
#
#   bench/run_whole.sh [case ...]        (default: all four cases)
#
# BUILD_DIR (default build) names the build folder; the sets and the runs go
# to BUILD_DIR/bench_whole. The program and the set generator are built when
# missing.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
program="$build/brackwell"
generator="$build/bench_make_sets"
work="$build/bench_whole"

if [[ ! -x "$program" || ! -x "$generator" ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  cmake --build "$build" -j "${JOBS:-2}" --target brackwell bench_make_sets
fi

sets="$work/sets"
if [[ ! -s "$sets/rcs1000_pith.txt" || "$generator" -nt "$sets/rcs1000_pith.txt" ]]; then
  rm -rf "$sets"
  "$generator" "$sets"
fi

# The answers, one line per question in the order the program asks them.
# After the options every further question (the engine's stabilization and
# regional-curve questions, "Want to try a different curve fit option?", the
# reuse question, the final Return) takes its default by a blank line.
answers_common_head() {  # $1 = list file
  printf '%s\n' \
    "$1" `# Signal Free list file name` \
    "1"  `# input format: Tucson ring widths` \
    "S"  `# indices as residuals` \
    "T"  `# adaptive power transformation` \
    "1"  `# all series processed as read in`
}
answers_common_tail() {
  printf '%s\n' \
    "2"  `# robust Tukey biweight mean` \
    "51" `# running RBAR window` \
    "1"  `# age-dependent spline stabilization` \
    "2"  `# convergence 0.0001`
  for _ in $(seq 200); do echo; done  # restarts ask the engine's questions again
}
answers_default() {  # $1 = list file
  answers_common_head "$1"
  printf '%s\n' \
    "8"  `# age-dependent spline` \
    "50" `# starting stiffness` \
    "0"  `# the spline may increase at its end`
  answers_common_tail
}
answers_rcs() {  # $1 = list file, $2 = pith offset file
  answers_common_head "$1"
  printf '%s\n' \
    "-2" `# regional curve standardization` \
    "10" `# RCS spline stiffness` \
    "T"  `# use a pith offset file` \
    "$2" `# its name` \
    "1"  `# offsets in columns 1-4` \
    "0"  `# no header lines`
  answers_common_tail
}

have_time=0
[[ -x /usr/bin/time ]] && have_time=1
[[ $have_time == 1 ]] || echo "note: /usr/bin/time is missing (Debian package 'time'): no peak memory" >&2

run_case() {  # $1 = case name
  local name="$1" data pith="" dir
  case "$name" in
    syn150 | syn1000 | syn3000) data="$name.rwl" ;;
    rcs1000) data="rcs1000.rwl" pith="rcs1000_pith.txt" ;;
    *) echo "unknown case: $name (syn150, syn1000, syn3000, rcs1000)" >&2; return 1 ;;
  esac
  dir="$work/$name"
  rm -rf "$dir"
  mkdir -p "$dir"
  ln -s "$sets/$data" "$dir/$data"
  [[ -n "$pith" ]] && ln -s "$sets/$pith" "$dir/$pith"
  echo "$data" > "$dir/list.txt"
  if [[ -n "$pith" ]]; then answers_rcs list.txt "$pith"; else answers_default list.txt; fi > "$dir/answers.txt"

  local wall peak="n/a" cpu="n/a" status=0
  if [[ $have_time == 1 ]]; then
    (cd "$dir" && BRACKWELL_PLOTS=off /usr/bin/time -v -o time.txt "$program" < answers.txt > console.txt 2>&1) || status=$?
    # "Elapsed (wall clock) time (h:mm:ss or m:ss): 1:02.34"
    wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {
             n = split($2, p, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + p[i]; printf "%.2f", s }' "$dir/time.txt")
    peak=$(awk -F': ' '/Maximum resident set size/ { printf "%.1f", $2 / 1024 }' "$dir/time.txt")
    cpu=$(awk -F': ' '/User time|System time/ { s += $2 } END { printf "%.2f", s }' "$dir/time.txt")
  else
    local t0 t1
    t0=$(date +%s.%N)
    (cd "$dir" && BRACKWELL_PLOTS=off "$program" < answers.txt > console.txt 2>&1) || status=$?
    t1=$(date +%s.%N)
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.2f", b - a }')
  fi

  local log iters per
  log=$(ls "$dir"/*_out_v*.txt 2> /dev/null | head -n 1 || true)
  iters=0
  [[ -n "$log" ]] && iters=$(grep -cE '^ *Iter +[0-9]+' "$log" || true)
  per="-"
  [[ $iters -gt 0 ]] && per=$(awk -v w="$wall" -v n="$iters" 'BEGIN { printf "%.3f", w / n }')
  local result="ok"
  if [[ $status -ne 0 ]] || ! grep -q "Normal termination" "$dir/console.txt"; then
    result="FAILED (exit $status; see $dir/console.txt)"
  fi
  local series
  series=$(awk '/Total series read in:/ { print $5; exit }' "$dir/console.txt")
  printf '%-8s %7s %9s %8s %6s %9s %9s  %s\n' "$name" "${series:-?}" "$wall" "$cpu" "$iters" "$per" "$peak" "$result"
}

cases=("$@")
[[ ${#cases[@]} -gt 0 ]] || cases=(syn150 syn1000 syn3000 rcs1000)
echo "threads: ${BRACKWELL_THREADS:-one per core ($(nproc 2> /dev/null || echo ?))}; load average: $(cut -d' ' -f1-3 /proc/loadavg 2> /dev/null || echo ?)"
printf '%-8s %7s %9s %8s %6s %9s %9s  %s\n' "set" "series" "wall s" "cpu s" "iter" "s/iter" "peak MB" "result"
failed=0
for c in "${cases[@]}"; do run_case "$c" || failed=1; done
exit $failed
