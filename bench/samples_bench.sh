#!/usr/bin/env bash
# Every sample report at several sizes, run as a user runs it: `kwreport export` to PDF, whole
# process, timed by /usr/bin/time -v. Prints per size and report the median wall time and the
# median peak memory (maximum resident set) of the runs, and the pages of the PDF.
#
# usage: bench/samples_bench.sh [--runs N] [--sizes "N ..."] [--reports "NAME ..."]
#                               [--kwreport PATH] [BUILD-DIR]
# A size is the number of orders; the samples get one customer per 15 orders (at least one).
# The data is written once per size, untimed, by the build's kwsamples. --kwreport runs another
# build of the command on the same data (for before/after figures). The machine should be quiet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
runs=3
sizes="10000 100000 1000000"
reports="grouped masterdetail crosstab labels picture richtext"
kwreport=
usage() {
  echo "usage: $0 [--runs N] [--sizes \"N ...\"] [--reports \"NAME ...\"] [--kwreport PATH] [BUILD-DIR]" >&2
  exit 2
}
while [ $# -gt 0 ]; do
  case $1 in
    --runs) [ $# -ge 2 ] || usage; runs=$2; shift 2 ;;
    --sizes) [ $# -ge 2 ] || usage; sizes=$2; shift 2 ;;
    --reports) [ $# -ge 2 ] || usage; reports=$2; shift 2 ;;
    --kwreport) [ $# -ge 2 ] || usage; kwreport=$2; shift 2 ;;
    -*) usage ;;
    *) build=$1; shift ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || { echo "--runs takes a positive number" >&2; exit 2; }
for n in $sizes; do
  [[ $n =~ ^[1-9][0-9]*$ ]] || { echo "--sizes takes positive numbers" >&2; exit 2; }
done
[ -n "$kwreport" ] || kwreport=$build/tools/kwreport/kwreport
samples=$build/tools/samples/kwsamples
for p in "$kwreport" "$samples"; do
  [ -x "$p" ] || { echo "build $(basename "$p") first (cmake --build $build --target kwreport_cmd kwsamples)" >&2; exit 1; }
done
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-12s %9s %9s %11s %7s\n' report orders 'time s' 'peak MiB' pages
for n in $sizes; do
  customers=$((n / 15 > 0 ? n / 15 : 1))
  rm -rf "$out/data"
  "$samples" --orders "$n" --customers "$customers" "$out/data" >/dev/null
  for name in $reports; do
    report=$out/data/$name.rpt
    [ -f "$report" ] || { echo "no sample $name" >&2; exit 1; }
    times=() mems=()
    for ((i = 0; i < runs; ++i)); do
      /usr/bin/time -v -o "$out/time" "$kwreport" export "$report" --type PDF \
        --out "$out/$name.pdf" --quiet >"$out/stdout" 2>"$out/stderr" ||
        { echo "failed: $name at $n orders" >&2; cat "$out/stderr" >&2; exit 1; }
      wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$out/time" |
        awk -F: '{s = 0; for (i = 1; i <= NF; ++i) s = s * 60 + $i; print s}')
      times+=("$wall")
      mems+=("$(awk -F': ' '/Maximum resident set size/ {print $2}' "$out/time")")
    done
    pages=$(pdfinfo "$out/$name.pdf" 2>/dev/null | awk '/^Pages:/ {print $2}')
    printf '%-12s %9s %9.2f %11.1f %7s\n' "$name" "$n" "$(median "${times[@]}")" \
      "$(echo "$(median "${mems[@]}") / 1024" | bc -l)" "${pages:-?}"
  done
done
