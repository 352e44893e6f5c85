#!/usr/bin/env bash
# Emulated instructions per second of k41run on the loop
#   top: add r1,r1,r2 / dec r3 / br nz top
# through the whole run loop, pinned to one core: the median of RUNS runs
# (default 5) of a BUDGET-clock call (default 2,000,000,000).
#   bench/k41run_speed.sh [K41RUN] [CPU]
# K41RUN defaults to build/bin/k41run, CPU to 2. Build in Release first.
set -euo pipefail
cd "$(dirname "$0")/.."
k41run=${1:-build/bin/k41run}
cpu=${2:-2}
runs=${RUNS:-5}
budget=${BUDGET:-2000000000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/loop.asm" <<'EOF'
        org 0
        ld r2,#1
        ld r3,#$7FFFFFFF
top:    add r1,r1,r2
        dec r3
        br nz top
idle:   br idle
EOF
rates=()
for ((i = 0; i < runs; i++)); do
  start=$(date +%s.%N)
  out=$(taskset -c "$cpu" "$k41run" --budget "$budget" "$work/loop.asm")
  stop=$(date +%s.%N)
  passes=$((16#$(awk '$1 == "r1" { print $2 }' <<<"$out")))
  rates+=("$(awk -v n=$((passes * 3)) -v a="$start" -v b="$stop" 'BEGIN { printf "%.1f", n / (b - a) / 1e6 }')")
done
median=$(printf '%s\n' "${rates[@]}" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
echo "k41run ALU loop: ${median} M emulated instructions/s (median of ${runs}: ${rates[*]})"
