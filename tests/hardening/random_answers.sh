#!/usr/bin/env bash
# Random-answer runs of the whole program: a few hundred answer streams that
# mix valid and invalid answers ("/", "Q", empty lines, numbers in and out of
# range, 10,000-character lines, binary bytes, missing and folder names) are
# fed to the program on small data sets, each run under a timeout.
#
#   tests/hardening/random_answers.sh PROGRAM [RUNS [SECONDS_PER_RUN [TOTAL_SECONDS]]]
#
# A run fails when the program crashes or is killed (status above 2), hangs
# (timeout), reports a sanitizer error, or ends with "Normal termination"
# while one of the four summary files is missing. A failing stream is kept
# under the work folder and named in the output. The last line is the count:
# "N passed, N failed". Stops starting new runs after TOTAL_SECONDS.
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
runs=${2:-300}
per_run=${3:-30}
total=${4:-900}
root=$(cd "$(dirname "$0")/../.." && pwd)
data=$root/tests/data
work=$(mktemp -d "${TMPDIR:-/tmp}/brackwell_random.XXXXXX")
kept=$work/failed
mkdir -p "$kept"

# Small data sets: the first 8 series of two real files, a short synthetic
# file, and one with a gap.
mkdir -p "$work/data/sub"
awk 'BEGIN{n=0} {id=substr($0,1,8); if (id!=last) {n++; last=id} if (n<=8) print}' "$data/rwl/gp.rwl" > "$work/data/gp8.rwl"
awk 'NR<=3 {print; next} {id=substr($0,1,8); if (id!=last) {n++; last=id} if (n<=8) print}' "$data/rwl/wa082.rwl" > "$work/data/wa8.rwl"
cat > "$work/data/tiny.rwl" <<'EOF'
TINY01  1950   120   130   140   150   160   170   180   190   200   210
TINY01  1960   220   230   240   250   260   270   280   290   300   310
TINY01  1970   320   330   340   350   360   370   380   390   400   410
TINY01  1980   420   430   440   450   999
TINY02  1955   100   110   120   130   140
TINY02  1960   150   160   170   180   190   200   210   220   230   240
TINY02  1970   250   260   270   280   290   300   310   320   330   340
TINY02  1980   350   360   370   999
EOF
printf 'GAP01A  1953   120   130  -140   150   160   170   180\nGAP01A  1960   190   999\n' > "$work/data/gap.rwl"
cp "$data/pith/gp_pith_offsets.txt" "$work/data/pith.txt"
printf 'gp8.rwl\ntiny.rwl\n' > "$work/data/list.txt"
printf 'wa8.rwl\nsub\nmissing.rwl\n' > "$work/data/bad_list.txt"
printf 'tiny.rwl\ngap.rwl\n' > "$work/data/gap_list.txt"
printf 'tiny.rwl\n' > "$work/data/one.txt"

# One answer stream from a seed: the list file first (sometimes a wrong or
# folder name before it), then a mix of answers.
make_stream() {
  awk -v seed="$1" 'BEGIN {
    srand(seed);
    split("list.txt one.txt gap_list.txt bad_list.txt", lists, " ");
    split("nothere.txt sub . /", wrong, " ");
    n = split("| |1|2|3|4|0|8|9|10|-2|-3|-4|-5|-10|50|24|25|51|52|y|n|Y|N|x|T|F|t|f|R|S|s|/|Q|q|\\|H|m|e|pith.txt|missing.txt|sub|1e-3|0|-1|1d400|6001|1|abc| 7|7 |+3|2147483648", a, "|");
    if (rand() < 0.2) print wrong[int(rand() * 4) + 1];
    print lists[int(rand() * 4) + 1];
    # Half of the streams mostly press Return, so that they get through the
    # dialogue into the engine and the later questions.
    returns = rand() < 0.5 ? 0.75 : 0.0;
    count = int(rand() * 120) + 1;
    for (k = 0; k < count; k++) {
      if (rand() < returns) { print ""; continue }
      r = rand();
      if (r < 0.70) print a[int(rand() * n) + 1];
      else if (r < 0.80) print "";
      else if (r < 0.85) { s = ""; for (j = 0; j < 10000; j++) s = s "x"; print s }
      else if (r < 0.93) { s = ""; m = int(rand() * 40) + 1; for (j = 0; j < m; j++) s = s sprintf("%c", int(rand() * 255) + 1); print s }
      else { printf "%d", int(rand() * 200000) - 100000; print "" }
    }
    if (rand() < 0.5) printf "unterminated";
  }'
}

passed=0
failed=0
declare -A by_status=()
data_sets=0
started=$SECONDS
for ((i = 1; i <= runs; i++)); do
  if (( SECONDS - started > total )); then
    echo "stopped after $((i - 1)) runs: the time limit of $total s was reached"
    break
  fi
  dir=$work/run
  rm -rf "$dir"
  cp -r "$work/data" "$dir"
  make_stream "$i" > "$dir/stdin.txt"
  (cd "$dir" && BRACKWELL_PLOTS=off ASAN_OPTIONS=detect_leaks=1 timeout -k 5 "$per_run" "$program" \
     < stdin.txt > stdout.txt 2>&1)
  status=$?
  by_status[$status]=$(( ${by_status[$status]:-0} + 1 ))
  data_sets=$(( data_sets + $(grep -c "being processed:" "$dir/stdout.txt") ))
  why=""
  if (( status == 124 || status == 137 )); then why="no end within $per_run s"
  elif (( status > 2 )); then why="status $status"
  elif grep -q -E "ERROR: AddressSanitizer|ERROR: LeakSanitizer|runtime error:" "$dir/stdout.txt"; then why="sanitizer report"
  elif grep -q "Normal termination" "$dir/stdout.txt"; then
    for f in STD_Crns.txt SSF_Crns.txt STDSTB_Crns.txt SSFSTB_Crns.txt; do
      [ -f "$dir/$f" ] || why="normal termination without $f"
    done
  fi
  if [ -n "$why" ]; then
    failed=$((failed + 1))
    cp "$dir/stdin.txt" "$kept/stream_$i.txt"
    cp "$dir/stdout.txt" "$kept/output_$i.txt"
    echo "stream $i: $why (kept in $kept/stream_$i.txt)"
  else
    passed=$((passed + 1))
  fi
done
rm -rf "$work/run"
(( failed == 0 )) && rm -rf "$work"
tally=""
for s in $(printf '%s\n' "${!by_status[@]}" | sort -n); do tally="$tally $s:${by_status[$s]}"; done
echo "exit statuses (status:runs):$tally; data sets begun: $data_sets"
echo "random answers: $passed passed, $failed failed"
(( failed == 0 ))
