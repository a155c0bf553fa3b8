#!/usr/bin/env bash
# The grouped list of 100,000 records run as a user runs it, whole process, beside its floor: the
# C program bench/floor/grouped_floor.c, which reads the table in one call, lays the same texts
# out at the same places, deflates each page at level 1 and writes the PDF. In one run,
# interleaved, median of the runs: `kwreport export` to PDF, `kwreport print` to the built-in PDF
# printer, the floor, the floor deflating on a second thread and the floor without compression.
# Prints each one's time, peak memory and ratio to the floor, and checks first that the floor's
# pages are the engine's: every page's contents the same bytes once inflated.
#
# usage: bench/report_vs_floor.sh [--runs N] [--records N] [--no-page-count] [BUILD-DIR]
# The table and the report file are written once, untimed, by the build's grouped_orders
# generator (the same ones report_bench runs). The machine should be quiet.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$here/../build
runs=5
records=100000
plain=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --records) records=$2; shift 2 ;;
    --no-page-count) plain=(--no-page-count); shift ;;
    -*) echo "usage: $0 [--runs N] [--records N] [--no-page-count] [BUILD-DIR]" >&2; exit 2 ;;
    *) build=$1; shift ;;
  esac
done
[[ $runs =~ ^[1-9][0-9]*$ && $records =~ ^[1-9][0-9]*$ ]] ||
  { echo "--runs and --records take a positive number" >&2; exit 2; }

kwreport=$build/tools/kwreport/kwreport
generator=$build/bench/engine/grouped_orders
floor=$build/bench/floor/grouped_floor
for p in "$kwreport" "$generator" "$floor"; do
  [ -x "$p" ] || { echo "build $(basename "$p") first (cmake --build $build --target kwreport_cmd grouped_orders grouped_floor)" >&2; exit 1; }
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
data=$out/data
report=$("$generator" "$data" "$records" "${plain[@]}")

# The floor must draw the engine's pages, or the comparison means nothing.
"$kwreport" export "$report" --type PDF --out "$out/export.pdf" --quiet
"$floor" "$data/orders.dbf" "$out/floor.pdf" "${plain[@]}" >/dev/null
/usr/bin/python3 - "$out/export.pdf" "$out/floor.pdf" <<'EOF'
import re, sys, zlib

def pages(path):
    d = open(path, 'rb').read()
    streams = {}
    for m in re.finditer(rb'(\d+) 0 obj\n<< /Length (\d+)( /Filter /FlateDecode)?[^>]*>>\nstream\n', d):
        body = d[m.end():m.end() + int(m.group(2))]
        streams[int(m.group(1))] = zlib.decompress(body) if m.group(3) else body
    kids = re.findall(rb'/Type /Page /Parent \d+ 0 R /MediaBox \[[^\]]*\] /Contents (\d+) 0 R', d)
    return [streams[int(k)] for k in kids]

engine, floor = pages(sys.argv[1]), pages(sys.argv[2])
differ = sum(1 for a, b in zip(engine, floor) if a != b)
if len(engine) != len(floor) or differ:
    sys.exit('the floor does not draw the engine\'s pages: %d and %d pages, %d differ'
             % (len(engine), len(floor), differ))
print('%d pages, the same contents in the engine\'s export and the floor' % len(engine))
EOF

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

exp=() exp_mem=() prt=() prt_mem=() flr=() flr_mem=() thr=() thr_mem=() raw=() raw_mem=()
for ((i = 0; i < runs; ++i)); do
  timed flr "$floor" "$data/orders.dbf" "$out/floor.pdf" "${plain[@]}"
  timed exp "$kwreport" export "$report" --type PDF --out "$out/export.pdf" --quiet
  timed prt "$kwreport" print "$report" --printer "PDF Printer" --out "$out/print.pdf" --quiet
  timed thr "$floor" "$data/orders.dbf" "$out/floor_thread.pdf" --thread "${plain[@]}"
  timed raw "$floor" "$data/orders.dbf" "$out/floor_raw.pdf" --no-compress "${plain[@]}"
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
f=$(median "${flr[@]}")
row() {  # row LABEL NAME
  local -n times=$2 mem=${2}_mem
  local t
  t=$(median "${times[@]}")
  printf '%-40s %7.3f s  peak %6.1f MiB  %5.2fx the floor\n' "$1" "$t" \
    "$(echo "$(median "${mem[@]}") / 1024" | bc -l)" "$(echo "$t / $f" | bc -l)"
}
echo "$records records${plain:+, no \"of M\"}, median of $runs"
row 'kwreport export PDF' exp
row 'kwreport print PDF Printer' prt
row 'floor (deflate level 1)' flr
row 'floor, deflate on a second thread' thr
row 'floor, no compression' raw
