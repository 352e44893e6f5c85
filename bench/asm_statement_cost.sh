#!/bin/bash
# x86 instructions (callgrind) that k41asm spends on one statement in one
# pass, for each form of statement that the generated benchmark source has:
# a source of N copies against one of 2N, the difference divided by N and
# by the number of passes. Repeatable where wall time is not.
#
#   bench/asm_statement_cost.sh [k41asm] [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
K41ASM=${1:-$here/../build/bin/k41asm}
N=${2:-2000}
command -v valgrind > /dev/null || { echo "valgrind is missing (Debian: valgrind)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

forms=(
  "ADD r1,r2,r3"
  "ADD NC r1,r2,#100"
  "SUB r4,#5000"
  "AND F r4,r5"
  "LD r5,3[ptr]"
  "LD -[r7],r5"
  "LD r8,[r7]+"
  "LD r10,#L+1"
  "CP r1,r2"
  "BR NZ L"
  "LSL r6,r6,3"
  "DEFW 1,2,\$1234"
  "DEFW L,7"
  "NOFLOW"
  "INC r9"
  "JP Z r120"
  "NOP"
)

source_of() {  # copies form
  awk -v n="$1" -v s="$2" 'BEGIN {
    print "        SETLINKPOOL 100,110"; print "ptr     REG r7"; print "L:      NOP"
    for (i = 0; i < n; i++) { if (i % 1000 == 0) print "        ORG 0"; print "        " s }
  }'
}

instructions() {  # file
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$K41ASM" "$1" 2>&1 | awk '/refs:/ { gsub(",", "", $NF); print $NF }'
}

printf '%-22s %8s %6s\n' statement x86/pass passes
for f in "${forms[@]}"; do
  source_of "$N" "$f" > "$work/a.asm"
  source_of "$((2 * N))" "$f" > "$work/b.asm"
  passes=$({ "$K41ASM" --detailed "$work/a.asm" || true; } | grep -c "^Pass = " || true)
  a=$(instructions "$work/a.asm")
  b=$(instructions "$work/b.asm")
  awk -v f="$f" -v a="$a" -v b="$b" -v n="$N" -v p="$passes" 'BEGIN { printf "%-22s %8.0f %6d\n", f, (b - a) / n / p, p }'
done
