#!/usr/bin/env bash
# Whole default runs over a folder of real Tucson ring-width files (the
# sample of the public archive beside the repository), plots off, every
# answer the default. Each file must either complete (normal termination,
# every output file written and non-empty, no NaN, inf or asterisk-filled
# field in any of them) or be refused (status 1 with the abnormal-termination
# message and the reason). A crash, a sanitizer report, a hang, or a normal
# termination with a file missing fails the run.
#
#   tests/hardening/corpus_run.sh PROGRAM [FOLDER [SECONDS_PER_RUN]]
#
# Without the folder the run is skipped with a message. The last line is the
# count: "N completed, N refused, N failed".
set -uo pipefail
program=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
root=$(cd "$(dirname "$0")/../.." && pwd)
folder=${2:-$root/../shared/data/itrdb}
per_run=${3:-300}
if [ ! -d "$folder" ]; then
  echo "SKIPPED: no archive sample at $folder; the corpus runs need it."
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/brackwell_corpus.XXXXXX")
completed=0 refused=0 failed=0

fail() {
  echo "FAILED $1: $2"
  failed=$((failed + 1))
}

for file in "$folder"/*; do
  [ -f "$file" ] || continue
  name=$(basename "$file")
  base=${name%%.*}
  dir=$work/$base
  mkdir -p "$dir"
  cp "$file" "$dir/"
  printf '%s\n' "$name" > "$dir/list.txt"
  { echo list.txt; yes '' | head -n 400; } > "$dir/answers.txt"
  (cd "$dir" && BRACKWELL_PLOTS=off timeout "$per_run" "$program" < answers.txt > console.txt 2>&1)
  status=$?
  if grep -q -E "ERROR: (Address|Undefined|Leak)Sanitizer|runtime error:" "$dir/console.txt"; then
    fail "$name" "sanitizer report"
    continue
  fi
  if [ "$status" = 124 ]; then fail "$name" "no end within $per_run s"; continue; fi
  if grep -q "Normal termination" "$dir/console.txt"; then
    if [ "$status" != 0 ]; then fail "$name" "normal termination with status $status"; continue; fi
    missing=""
    for suffix in _out_v48v_erida.txt _Std_RBAR.txt _Ssf_RBAR.txt _crns_col.txt _crns_tuc.txt \
                  _STD_PTR_Data.txt _STD_PTR_Curves.txt _STD_PTR_Resids.txt \
                  _SSF_PTR_Data.txt _SSF_PTR_Curves.txt _SSF_PTR_Resids.txt; do
      [ -s "$dir/$base$suffix" ] || missing="$missing $base$suffix"
    done
    for summary in STD_Crns.txt SSF_Crns.txt STDSTB_Crns.txt SSFSTB_Crns.txt; do
      [ -s "$dir/$summary" ] || missing="$missing $summary"
    done
    ls "$dir"/*_spectra.txt > /dev/null 2>&1 || missing="$missing spectra file"
    if [ -n "$missing" ]; then fail "$name" "normal termination without$missing"; continue; fi
    bad=""
    for out in "$dir"/*.txt; do
      case "$out" in */console.txt | */answers.txt | */list.txt) continue ;; esac
      if grep -q -i -w -E "nan|inf" "$out"; then bad="$bad $(basename "$out") (NaN/inf)"; fi
      # Rows of asterisks (separators) and the running-minimum marker after a
      # number are text; two asterisks inside a line of numbers are a field
      # that did not fit.
      if grep -v -E '^ *\**$|WARNING' "$out" | grep -q '\*\*'; then bad="$bad $(basename "$out") (asterisks)"; fi
    done
    if [ -n "$bad" ]; then fail "$name" "bad fields in$bad"; continue; fi
    completed=$((completed + 1))
  elif [ "$status" = 1 ] && grep -q "Abnormal termination" "$dir/console.txt"; then
    refused=$((refused + 1))
    echo "refused $name: $(grep -v -E '^ *$|Hit RETURN|Abnormal termination|Hit Return' "$dir/console.txt" | tail -n 2 | tr -s ' ' | tr '\n' ' ')"
  else
    fail "$name" "status $status without a termination message"
  fi
done
echo "$completed completed, $refused refused, $failed failed"
if [ "$failed" = 0 ]; then rm -rf "$work"; else echo "runs kept in $work"; fi
[ "$failed" = 0 ]
