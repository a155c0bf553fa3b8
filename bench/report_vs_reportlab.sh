#!/usr/bin/env bash
# The grouped list of 100,000 records run as a user runs it, whole process: `kwreport export` to
# PDF beside ReportLab's plain canvas drawing the same pages (two passes for "Page N of M"), in
# the same run, interleaved, median of the runs; then `kwreport print` to the built-in PDF
# printer, and both again without "of M". Prints each time, the export's ratio to ReportLab and
# each side's peak memory; then the print of the last two pages alone.
#
# usage: bench/report_vs_reportlab.sh [--runs N] [--records N] [BUILD-DIR]
# The table and the report files are written once, untimed, by the build's grouped_orders
# generator (the same ones report_bench runs). The machine should be quiet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
runs=5
records=100000
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --records) records=$2; shift 2 ;;
    -*) echo "usage: $0 [--runs N] [--records N] [BUILD-DIR]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $records =~ ^[1-9][0-9]*$ ]] ||
  { echo "--runs and --records take a positive number" >&2; exit 2; }

"$here/../scripts/setup.sh"
kwreport=$build/tools/kwreport/kwreport
generator=$build/bench/engine/grouped_orders
for p in "$kwreport" "$generator"; do
  [ -x "$p" ] || { echo "build $(basename "$p") first (cmake --build $build --target kwreport_cmd grouped_orders)" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data=$out/data
ofm=$("$generator" "$data" "$records")
plain=$("$generator" "$data" "$records" --no-page-count)

# timed NAME COMMAND...: runs the command, appends its wall time (s) and peak memory (KiB) to
# the arrays NAME and NAME_mem; a failed run stops the script.
timed() {
  local name=$1
  shift
  local start end
  start=$(date +%s.%N)
  /usr/bin/time -f "%M" -o "$out/mem" "$@" >"$out/stdout" 2>"$out/stderr" ||
    { echo "failed: $*" >&2; cat "$out/stderr" >&2; exit 1; }
  end=$(date +%s.%N)
  eval "$name+=(\"$(echo "$end - $start" | bc -l)\")"
  eval "${name}_mem+=(\"$(cat "$out/mem")\")"
}

export_ofm=() export_ofm_mem=() lab=() lab_mem=() print_ofm=() print_ofm_mem=()
export_plain=() export_plain_mem=() print_plain=() print_plain_mem=()
for ((i = 0; i < runs; ++i)); do
  timed export_ofm "$kwreport" export "$ofm" --type PDF --out "$out/export.pdf" --quiet
  timed lab /usr/bin/python3 "$here/reportlab_canvas.py" "$records" "$out/reportlab.pdf"
  timed print_ofm "$kwreport" print "$ofm" --printer "PDF Printer" --out "$out/print.pdf" --quiet
  timed export_plain "$kwreport" export "$plain" --type PDF --out "$out/export_plain.pdf" --quiet
  timed print_plain "$kwreport" print "$plain" --printer "PDF Printer" --out "$out/print_plain.pdf" --quiet
done

# The last two pages alone: the pages before them are laid out without output, and must cost
# no more than printing them.
last=$(pdfinfo "$out/print.pdf" | awk '/^Pages:/ {print $2}')
print_range=() print_range_mem=()
for ((i = 0; i < runs; ++i)); do
  timed print_range "$kwreport" print "$ofm" --printer "PDF Printer" --out "$out/range.pdf" \
    --from $((last - 1)) --to "$last" --quiet
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
pages() { pdfinfo "$1" | awk '/^Pages:/ {print $2}'; }
row() {  # row LABEL NAME PDF
  local -n times=$2 mem=${2}_mem
  printf '%-38s %7.2f s  peak %6.1f MiB  %5s pages\n' "$1" "$(median "${times[@]}")" \
    "$(echo "$(median "${mem[@]}") / 1024" | bc -l)" "$(pages "$3")"
}
echo "$records records, median of $runs"
row 'kwreport export PDF, "of M"' export_ofm "$out/export.pdf"
row 'ReportLab canvas, two passes' lab "$out/reportlab.pdf"
row 'kwreport print PDF Printer, "of M"' print_ofm "$out/print.pdf"
row 'kwreport export PDF, no "of M"' export_plain "$out/export_plain.pdf"
row 'kwreport print PDF Printer, no "of M"' print_plain "$out/print_plain.pdf"
row 'kwreport print pages N-1 to N, "of M"' print_range "$out/range.pdf"
e=$(median "${export_ofm[@]}") p=$(median "${print_ofm[@]}") l=$(median "${lab[@]}")
printf 'ratio export/ReportLab: %.3f   print/ReportLab: %.3f\n' \
  "$(echo "$e / $l" | bc -l)" "$(echo "$p / $l" | bc -l)"
