#!/bin/bash
# k41asm against GNU as on equivalent generated sources of 10k, 100k and 1M
# statements: wall time of the whole process from spawn to reap (median and
# fastest of several runs, the two assemblers in turns, pinned to one core),
# the ratios k41asm / as of the medians, of the fastest runs and the median
# of the ratios of neighbouring runs, and the peak resident memory of each.
# The machine may run a core at two speeds; the fastest runs and the pairs
# show the cost where the medians mix the two.
#
#   bench/asm_vs_gas.sh [k41asm] [core] [runs]
#
# The K4180 source has instructions of every class, data words (some after
# flow, so the executable-data warning is in the log), labels and an ORG
# every 4000 statements; the x86-64 source has the same number of lines of
# the same kinds: labels, ALU, load/store, compare and branch, call, data.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
K41ASM=${1:-$here/../build/bin/k41asm}
CORE=${2:-2}
RUNS=${3:-5}
SIZES=${SIZES:-"10000 100000 1000000"}
command -v as > /dev/null || { echo "GNU as is missing (Debian: binutils)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is missing (Debian: time)" >&2; exit 2; }
command -v python3 > /dev/null || { echo "python3 is missing" >&2; exit 2; }
[ -x "$K41ASM" ] || { echo "no k41asm at $K41ASM" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

gen_k41() {  # statements
  awk -v n="$1" 'BEGIN {
    s = 0
    print "        SETLINKPOOL 100,110"; print "        SETFREEPOOL 20,40"
    print "acc     FREEREG"; print "ptr     REG r7"; s += 4
    for (i = 0; s < n; i++) {
      if (s % 4000 < 20) { print "        ORG 0"; s++ }
      l = "L" i
      print l ":  ADD r1,r2,r3"
      print "        ADD NC r1,r2,#100"
      print "        SUB r4,#5000"
      print "        AND F r4,r5"
      print "        LD r5,3[ptr]"
      print "        LD -[r7],r5"
      print "        LD r8,[r7]+"
      print "        LD r10,#" l "+1"
      print "        CP r1,r2"
      print "        BR NZ " l
      print "        LSL r6,r6,3"
      print "        DEFW 1,2,$1234"
      print "        NOFLOW"
      print "        DEFW " l ",7"
      print "        INC r9"
      print "        COM r9"
      print "        JP Z r120"
      print "        XOR r11,r12"
      print "        TST r1,r2"
      print "        NOP"
      s += 20
    }
  }' | head -n "$1"
}

gen_gas() {  # lines
  awk -v n="$1" 'BEGIN {
    s = 0
    print "        .text"; print "        .globl _start"; print "_start:"; print "        nop"; s += 4
    for (i = 0; s < n; i++) {
      l = "L" i
      print l ":  addl %ecx, %eax"
      print "        addl $100, %eax"
      print "        subl $5000, %esi"
      print "        andl %edi, %esi"
      print "        movl 12(%rbx), %edi"
      print "        movl %edi, -4(%rbx)"
      print "        movl (%rbx), %r8d"
      print "        leaq " l "+1(%rip), %r10"
      print "        cmpl %ecx, %eax"
      print "        jnz " l
      print "        shll $3, %r9d"
      print "        .long 1,2,0x1234"
      print "        .p2align 2"
      print "        .long " l ",7"
      print "        incl %r11d"
      print "        notl %r11d"
      print "        jz " l
      print "        xorl %r12d, %r11d"
      print "        testl %ecx, %eax"
      print "        nop"
      s += 20
    }
  }' | head -n "$1"
}

# Peak resident memory (KB) of one run of a command.
peak_kb() {
  /usr/bin/time -f "%M" -o "$work/t" taskset -c "$CORE" "$@" > /dev/null 2>&1 || true
  cat "$work/t"
}

printf '%-9s %10s %10s %7s %10s %10s %12s %12s %10s\n' statements k41asm_s as_s ratio best_ratio pair_ratio \
  k41asm_MB as_MB k41_us/stmt
for n in $SIZES; do
  gen_k41 "$n" > "$work/k.asm"
  gen_gas "$n" > "$work/g.s"
  # Wall times from spawn to reap, the two in turns (bench/pair_time.py).
  read -r kt kb gt gb r rb rp < <(python3 "$here/pair_time.py" --core "$CORE" --runs "$RUNS" \
    -- "$K41ASM" "$work/k.asm" -- as -o "$work/g.o" "$work/g.s" |
    awk '/^A / { a = $2; af = $4 } /^B / { b = $2; bf = $4 } /^ratio/ { print a, af, b, bf, $2, $4, $6 }')
  [ -n "$rp" ] || { echo "timing the $n-statement sources failed" >&2; exit 1; }
  kr=$(peak_kb "$K41ASM" "$work/k.asm")
  gr=$(peak_kb as -o "$work/g.o" "$work/g.s")
  awk -v n="$n" -v kt="$kt" -v gt="$gt" -v r="$r" -v rb="$rb" -v rp="$rp" -v kr="$kr" -v gr="$gr" 'BEGIN {
    printf "%-9d %10.3f %10.3f %7.3f %10.3f %10.3f %12.1f %12.1f %10.3f\n", n, kt, gt, r, rb, rp,
      kr / 1024, gr / 1024, kt * 1e6 / n }'
done
