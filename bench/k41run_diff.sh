#!/usr/bin/env bash
# Old k41run against new on random programs: the same registers, LEDs, UART
# output, history, standard error, exit code and screen, or the differing
# programs are kept to look at.
#   bench/k41run_diff.sh OLD NEW [COUNT] [SEED]
# COUNT programs (default 300) from SEED on (default 1). Each program is
# words of every class, biased towards what the run loop treats apart:
# conditions and the lock, branches, jl/jp, the special registers, long
# immediates, loads and stores into the image (its own code too), RAM, the
# display, the devices and their interrupts. Calls are one budget, single
# steps or a budget with the screen written.
set -euo pipefail
old=$(realpath "${1:?usage: k41run_diff.sh OLD NEW [COUNT] [SEED]}")
new=$(realpath "${2:?usage: k41run_diff.sh OLD NEW [COUNT] [SEED]}")
count=${3:-300}
seed=${4:-1}
work=$(mktemp -d)
keep=${KEEP:-/tmp/k41run_diff.$$}
trap 'rm -rf "$work"' EXIT

# One program (stdout) and its k41run arguments (the file named by $2).
generate() {
  awk -v seed="$1" -v argsFile="$2" '
    function r(n) { return int(rand() * n) }
    function pick(s,   a, n) { n = split(s, a, " "); return a[r(n) + 1] }
    function word(cls, cond, f, op, rd, ra, rb) {
      return cls * 2^30 + cond * 2^26 + f * 2^25 + op * 2^21 + rd * 2^14 + ra * 2^7 + rb
    }
    function cond(  p) {
      p = r(100)
      return p < 62 ? 15 : p < 86 ? r(10) : p < 93 ? 14 : 10 + r(4)
    }
    function reg() { return r(100) < 90 ? pick("1 2 3 4 5 6 7 8 8 0") : pick("123 124 125 126 127") }
    function base() { return pick("9 10 11 12 13 14 15 16 9 10") }
    function emit(w) { printf "        DW $%08X\n", w; n++ }
    BEGIN {
      srand(seed)
      len = 24 + r(96)
      print "        org 0"
      # Vectors 8-15: mostly a return from the interrupt, now and then on
      # into the program.
      emit(word(2, 15, 0, 0, 127, 0, 15))
      for (i = 1; i < 8; i++) emit(word(3, 15, 0, 8, 0, 0, 0))
      for (i = 8; i < 16; i++)
        emit(r(4) ? word(3, 15, r(2), 7, 0, 124, 0) : word(3, cond(), 0, 8, 0, 0, 0))
      while (n < len) {
        p = r(100)
        c = cond()
        if (p < 34) {  # ALU, all three forms
          cls = r(3)
          op = r(16)
          if (cls == 2) emit(word(2, c, r(2), op, reg(), 0, r(16384)))
          else if (cls == 1 && r(6) == 0) { emit(word(1, c, r(2), op, reg(), reg(), 64)); emit(r(2^31) * 2 + r(2)) }
          else emit(word(cls, c, r(2), op, reg(), reg(), cls ? r(128) : reg()))
        } else if (p < 62) {  # loads and stores
          emit(word(3, c, r(5) == 0, r(6), r(12) ? reg() : 127, r(12) ? base() : reg(), r(3) ? r(8) : r(128)))
        } else if (p < 78) {  # branches: forward, or back under a condition
          emit(word(2, c, r(8) == 0, 0, 127, 0, c == 15 || r(2) || n < 17 ? r(6) : 16384 - 1 - r(n < 28 ? n - 16 : 12)))
        } else if (p < 84) {  # jl and jp
          if (r(2)) emit(word(3, c, 0, 6, pick("123 0 17"), 0, 16 + r(len)))
          else emit(word(3, c, r(2), 7, 0, pick("123 124 17"), 0))
        } else if (p < 88) {
          emit(word(3, c, 0, 8 + r(8), 0, 0, 0))
        } else if (p < 92) {
          emit(r(2^31) * 2 + r(2))
        } else {  # a counted loop round one ALU instruction
          emit(word(2, 15, 0, 4, 18, 0, 0))
          emit(word(2, 15, 0, 0, 18, 0, 1 + r(r(4) ? 20 : 3000)))
          emit(word(r(2), 15, r(2), r(16), reg(), reg(), r(64)))
          emit(word(2, 15, 1, 2, 18, 0, 1))
          emit(word(2, 3, 0, 0, 127, 0, 16384 - 3))
        }
      }
      emit(word(2, 15, 0, 0, 127, 0, 16384 + 16 - (n + 1)))  # round again
      # Bases: the image (its own code too), RAM (the display), the UART,
      # the LEDs, the timer, video and palette, SDRAM, high addresses.
      a = "--reg 9=" sprintf("%X", pick("10 20 1000 17FC 0")) " --reg 10=" pick("200000 200100 3FFFFC") \
          " --reg 11=2000 --reg 12=2030 --reg 13=" pick("2040 2040 2004") " --reg 14=" pick("2200 2203 2300") \
          " --reg 15=" pick("800000 7FFFFC 1800") " --reg 16=" pick("A00000 80000000 1FF000")
      # Return addresses inside the program.
      a = a sprintf(" --reg 17=%X --reg 123=%X --reg 124=%X", 16 + r(len), 16 + r(len), 16 + r(len))
      for (i = 1; i <= 8; i++)
        a = a " --reg " i "=" sprintf("%X", r(3) ? r(8) : r(2^16) * 65536 + r(2^16))
      if (r(3) == 0) {
        a = a " --uart-in "
        for (i = r(6); i >= 0; i--) a = a sprintf("%02X", r(256))
      }
      m = r(10)
      if (m < 3) a = a " --steps " (1 + r(400))
      else a = a " --budget " (m < 6 ? 1 + r(5000) : 1 + r(3000000))
      if (r(3) == 0) a = a " --screen screen.ppm"
      print a > argsFile
    }'
}

# Runs k41run $1 on the program in the current directory, into $2.
run() {
  local rc=0
  # shellcheck disable=SC2046
  "$1" $(cat args) main.asm >"$2.out" 2>"$2.err" || rc=$?
  echo "$rc" >>"$2.out"
  if [ -f screen.ppm ]; then mv screen.ppm "$2.ppm"; fi
}

same() {
  cmp -s old.out new.out && cmp -s old.err new.err || return 1
  if [ -f old.ppm ] || [ -f new.ppm ]; then cmp -s old.ppm new.ppm; fi
}

differ=0
cd "$work"
for ((i = seed; i < seed + count; i++)); do
  rm -f ./*.ppm
  generate "$i" args >main.asm
  run "$old" old
  run "$new" new
  if ! same; then
    differ=$((differ + 1))
    mkdir -p "$keep/$i"
    cp main.asm args old.* new.* "$keep/$i/"
  fi
done
echo "k41run_diff: $differ of $count programs differ (seeds $seed-$((seed + count - 1)))"
if [ "$differ" -gt 0 ]; then
  echo "k41run_diff: kept in $keep"
  exit 1
fi
