#!/usr/bin/env bash
# Runs every fuzz target for a bounded time, seeded from the test data.
#   fuzz/run.sh [BUILD_DIR [SECONDS_PER_TARGET]]
# BUILD_DIR holds the fuzz targets (make fuzz builds them in build-fuzz).
# Inputs that crash are kept in BUILD_DIR/crashes/<target>/; the exit status
# is 1 when any target found one. One summary line per target.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build-fuzz}" && pwd)
seconds=${2:-60}
data=$root/tests/data
targets="tucson columns pith_layout console"

seeds=$build/seeds
rm -rf "$seeds"
mkdir -p "$seeds"/{tucson,columns,pith_layout,console}

# Tucson: the first lines of every real file, the index file in index mode,
# and the stretches of the broken archive files that hold their faults. The
# first byte chooses the mode (even: ring widths, odd: indices).
for f in "$data"/rwl/*.rwl; do
  { printf '\x00'; head -n 60 "$f"; } > "$seeds/tucson/$(basename "$f").head"
done
{ printf '\x01'; cat "$data/crn/pdfclim.crn"; } > "$seeds/tucson/pdfclim.crn"
{ printf '\x00'; head -n 50 "$data/malformed/az621.rwl"; } > "$seeds/tucson/az621.head"
{ printf '\x00'; sed -n 90,160p "$data/malformed/kyrg014.rwl"; } > "$seeds/tucson/kyrg014.part"
{ printf '\x00'; head -n 60 "$data/malformed/arge041.rwl"; } > "$seeds/tucson/arge041.head"

# Columns: the first byte is 2 (single column, one answer line: the header
# lines to skip) or 7 (multiple columns, three answer lines: header lines,
# columns, sentinel). Single columns from the spectra inputs, tables from
# the smoother references.
for f in "$data"/expected/spectra/*_input.csv; do
  { printf '\x020\nS1\n1901\n'; tail -n +2 "$f" | head -n 80; } > "$seeds/columns/$(basename "$f" .csv).single"
done
for f in "$data"/expected/smoothers/syn39.csv "$data"/expected/smoothers/outlier60.csv; do
  { printf '\x070\n4\n-9.9\n'; cut -d, -f1-4 "$f" | head -n 60 | sed '2,$s/^/19/'; } > "$seeds/columns/$(basename "$f" .csv).table"
done
printf '\x071\n3\n*\nnotes line\nYear A B\n1900 1.5 ***\n1901 2.5 3.5\n1902 *** 4.5\n' > "$seeds/columns/stars.table"

# Pith offsets: a typed layout on the first line, then the offset file.
{ echo '(I4)'; cat "$data/pith/gp_pith_offsets.txt"; } > "$seeds/pith_layout/gp_i4"
{ echo '(2x,i3)'; sed 's/^/ab/' "$data/pith/gp_pith_offsets.txt"; } > "$seeds/pith_layout/gp_2x_i3"
{ echo ' ( 1X , 2(I2,1X) ) '; head -n 10 "$data/pith/gp_pith_offsets.txt"; } > "$seeds/pith_layout/gp_group"
printf '(10F8.3)\n   1.000   2.500\n' > "$seeds/pith_layout/decimal"

# Console: whole answer streams of one and two data sets.
printf '\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n' > "$seeds/console/returns"
printf 'R\n-5\n7\n1\n24\n31\n-10\n3\n0.001\ny\n-2\n10\nF\n\nn\nn\n10\nx\n' > "$seeds/console/choices"
printf 'S\nF\n-2\n1\nT\nnothere.txt\n\n/\n' > "$seeds/console/rcs_pith"
printf 's\nt\n9\n2\n51\n1\n3\n1d-3\n\nY\n-3\n5\n' > "$seeds/console/rcs_menu"
printf 'S\nT\n2\n100\nY\n\n8\n\n\n\n\n\n\n\nn\n\n' > "$seeds/console/censor_min_length"
printf 'R\n7\n1900\n1950\nn\n\n-5\n3\n\n\n\n\n\n' > "$seeds/console/common_period"
printf 'S\nF\n5\n1905\n\n6\n1940\n\n' > "$seeds/console/truncate"

rm -rf "$build/fuzz_work"
mkdir -p "$build/fuzz_work"
status=0
for t in $targets; do
  exe=$build/fuzz_$t
  if [ ! -x "$exe" ]; then
    echo "fuzz_$t: not built (make fuzz builds it)"
    status=1
    continue
  fi
  mkdir -p "$build/corpus/$t" "$build/crashes/$t"
  log=$build/fuzz_$t.log
  # The targets write their scratch files in the current folder.
  (cd "$build/fuzz_work" && "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=16384 \
     -print_final_stats=1 -artifact_prefix="$build/crashes/$t/" "$build/corpus/$t" "$seeds/$t") > "$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  inputs=$(find "$build/corpus/$t" -type f | wc -l)
  found=$(find "$build/crashes/$t" -type f | wc -l)
  if [ "$rc" -ne 0 ] || [ "$found" -gt 0 ]; then
    echo "fuzz_$t: FAILED after ${runs:-?} runs ($found input(s) kept in $build/crashes/$t); log: $log"
    grep -m 5 -E "ERROR|SUMMARY|runtime error" "$log" | sed 's/^/    /'
    status=1
  else
    echo "fuzz_$t: ${runs:-?} runs in ${seconds} s, $inputs inputs in the corpus, no crash"
  fi
done
exit $status
