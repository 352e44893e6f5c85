#!/bin/bash
# Old against new k41asm on every golden source and every assembly fuzz seed:
# the log, the image dump, the symbol listing and every file the run writes,
# with and without the detailed log. A speed change must leave all of it
# byte for byte as it was.
#
#   bench/asm_identity.sh OLD_K41ASM NEW_K41ASM [SOURCE_TREE]
#
# OLD_K41ASM is built from the commit before the change (for instance from
# `git archive <commit>` unpacked and built elsewhere). EXTRA_SOURCES names a
# folder of further *.asm sources to compare as well, for instance the
# generated ones of bench/asm_random_sources.py or bench/asm_vs_gas.sh.
set -u
[ $# -ge 2 ] || { echo "usage: $0 OLD_K41ASM NEW_K41ASM [SOURCE_TREE]" >&2; exit 2; }
OLD=$(realpath "$1"); NEW=$(realpath "$2"); ROOT=$(realpath "${3:-$(dirname "$0")/..}")
tmp=$(mktemp -d)
run() {  # bin outdir
  local bin=$1 out=$2
  mkdir -p $out/tree $out/res
  cp -r $ROOT/tests/assembler/golden/. $out/tree/
  mkdir -p $out/tree/fuzz && cp $ROOT/tests/fuzz/corpus/fuzz_assemble/* $out/tree/fuzz/
  if [ -n "${EXTRA_SOURCES:-}" ]; then mkdir -p $out/tree/extra && cp "$EXTRA_SOURCES"/*.asm $out/tree/extra/; fi
  (cd $out/tree && find . -type f | sort) > $out/inputs
  while read -r f; do
    case "$f" in *.log|*.dump|*.sym|*.txt) continue;; esac
    [[ "$f" == ./fuzz/* || "$f" == *.asm ]] || continue
    local key=$(echo "${f#./}" | tr '/' '_')
    (cd $out/tree/$(dirname $f) && timeout 5 $bin --dump $out/res/$key.dump --symbols $out/res/$key.sym $(basename $f) > $out/res/$key.log 2>&1; echo $? > $out/res/$key.rc)
    (cd $out/tree/$(dirname $f) && timeout 5 $bin --detailed --silent-octal $(basename $f) > $out/res/$key.dlog 2>&1; echo $? >> $out/res/$key.rc)
  done < $out/inputs
}
run $OLD $tmp/old; run $NEW $tmp/new
# A source that loops for ever is cut by the timeout at no fixed point: only
# that both versions were cut is compared.
for rc in $tmp/old/res/*.rc; do
  k=$(basename $rc .rc)
  if grep -q 124 $rc; then
    echo "endless (both cut by the timeout: $(grep -q 124 $tmp/new/res/$k.rc && echo yes || echo NO)): $k"
    grep -q 124 $tmp/new/res/$k.rc && rm -f $tmp/old/res/$k.*log $tmp/new/res/$k.*log
  fi
done
n=$(ls $tmp/old/res/*.rc | wc -l)
if diff -r $tmp/old $tmp/new > $tmp/diff.txt; then echo "identical: $n inputs (logs, dumps, symbol listings, written files)"; rc=0
else echo "DIFFERENT:"; head -50 $tmp/diff.txt; rc=1; fi
rm -rf $tmp; exit $rc
