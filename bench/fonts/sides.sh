#!/bin/sh
# Runs bench_fonts one side per process, the two sides in turn, RUNS times
# each (5 by default), and prints the median of every figure and the warm
# ratios of the medians. Usage: sides.sh path/to/bench_fonts [RUNS]
set -eu
bench=${1:?usage: sides.sh path/to/bench_fonts [RUNS]}
runs=${2:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
    "$bench" dx8 >>"$out/dx8"
    "$bench" ttf >>"$out/ttf"
    i=$((i + 1))
done
echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); medians of $runs runs per side, ms per paragraph"
# Each line: "<paragraph name> <side> cold <ms> warm <ms>"; the name has spaces.
cat "$out/dx8" "$out/ttf" | grep ' cold ' | awk '
function median(list, n,    a, k, i, j, t) {
    k = split(list, a, " ")
    for (i = 1; i <= k; i++) for (j = i + 1; j <= k; j++) if (a[j] + 0 < a[i] + 0) { t = a[i]; a[i] = a[j]; a[j] = t }
    return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
}
{
    side = $(NF - 4); name = $0; sub(/ +(DX8Font|SDL_ttf) +cold.*/, "", name)
    if (!(name in seen)) { seen[name] = 1; order[++names] = name }
    cold[name, side] = cold[name, side] " " $(NF - 2); warm[name, side] = warm[name, side] " " $NF
}
END {
    for (n = 1; n <= names; n++) {
        name = order[n]
        dc = median(cold[name, "DX8Font"]); dw = median(warm[name, "DX8Font"])
        tc = median(cold[name, "SDL_ttf"]); tw = median(warm[name, "SDL_ttf"])
        ratio = 0; if (dw > 0) ratio = tw / dw
        printf "%-28s DX8Font cold %8.2f  warm %8.2f   SDL_ttf cold %8.2f  warm %8.2f   warm SDL_ttf/DX8Font %.2f\n",
               name, dc, dw, tc, tw, ratio
    }
}'
