#!/bin/bash
# Report R206 at scale, whole processes: `r206 report --pdf` of the scale manifest against
# the ReportLab peer (bench/peers/r206_sif_reportlab.py) drawing the same SIF pages from the
# same rows, run in turn (peer, r206) RUNS times; prints the medians, every pair's ratio and
# the ratios beside their goals; then wall, processor time and peak memory of `r206 report
# --pdf` on 1 000 000 boxes.
#
#   bench/r206/peer_benchmark.sh [BUILD_DIR] [RUNS]     (defaults: build/release, 5)
#
# Databases are made once in ${R206_BENCH_DB_DIR:-/tmp/r206-bench} (`r206 demo-db --scale N
# --seed 1 --today 05/03/2025`). Needs python3-reportlab and /usr/bin/time (Debian: time).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
r206=$build/bin/r206
dir=${R206_BENCH_DB_DIR:-/tmp/r206-bench}
mkdir -p "$dir"
[ -x "$r206" ] || { echo "no $r206: build first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 1; }

database() {
    local db=$dir/scale-$1.db
    [ -f "$db" ] || "$r206" demo-db "$db" --scale "$1" --seed 1 --today 05/03/2025 > /dev/null
    echo "$db"
}
titles=(--company 1 --manifest 900000 --report-number 1/2025 --issue-date 05/03/2025 --certificate BENCH)

# One run: prints "wall user+sys peak_kB".
measure() {
    /usr/bin/time -f "%e %U %S %M" -o "$dir/time.txt" "$@" > /dev/null 2>&1
    awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$dir/time.txt"
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

db=$(database 100000)
"$r206" report --db "$db" "${titles[@]}" --tsv "$dir/rows.tsv" > /dev/null
ratios=() ; ours=() ; ours_cpu=() ; peer=() ; cpu_ratios=()
for ((i = 0; i < runs; i++)); do
    read -r pw pc _ < <(measure /usr/bin/python3 "$root/bench/peers/r206_sif_reportlab.py" "$dir/rows.tsv" "$dir/peer.pdf")
    read -r ow oc _ < <(measure "$r206" report --db "$db" "${titles[@]}" --pdf "$dir/r206.pdf")
    peer+=("$pw"); ours+=("$ow"); ours_cpu+=("$oc")
    ratios+=("$(awk -v a="$pw" -v b="$ow" 'BEGIN { printf "%.2f", a / b }')")
    cpu_ratios+=("$(awk -v a="$pc" -v b="$oc" 'BEGIN { printf "%.2f", a / b }')")
done
pages=$(pdfinfo "$dir/r206.pdf" | awk '/^Pages:/ { print $2 }')
peer_pages=$(pdfinfo "$dir/peer.pdf" | awk '/^Pages:/ { print $2 }')
echo "100 000 boxes, SIF layout: r206 $pages pages, peer $peer_pages pages, $runs runs each"
echo "  peer (ReportLab, drawing only)   median wall $(printf '%s\n' "${peer[@]}" | median) s"
echo "  r206 report --pdf (query incl.)  median wall $(printf '%s\n' "${ours[@]}" | median) s"
echo "  r206 report --pdf, CPU time      median $(printf '%s\n' "${ours_cpu[@]}" | median) s"
echo "  peer / r206, wall, each pair     ${ratios[*]}"
echo "  peer / r206, wall                median $(printf '%s\n' "${ratios[@]}" | median)x, lowest $(printf '%s\n' "${ratios[@]}" | sort -g | awk 'NR == 1')x   (goal: >= 15x in every pair)"
echo "  peer / r206, CPU time            median $(printf '%s\n' "${cpu_ratios[@]}" | median)x"

db=$(database 1000000)
read -r w c kb < <(measure "$r206" report --db "$db" "${titles[@]}" --pdf "$dir/r206-1m.pdf")
pages=$(pdfinfo "$dir/r206-1m.pdf" | awk '/^Pages:/ { print $2 }')
echo "1 000 000 boxes: r206 report --pdf, $pages pages, wall $w s, CPU time $c s"
echo "  peak memory                      $((kb / 1024)) MB   (goal: < 150 MB)"
