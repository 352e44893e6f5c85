#!/bin/bash
# Old against new editor on random command sequences: bench/editor_trace
# built against each tree's libraries prints a hash of everything the editor
# shows after every step (lines and their fields, view, undo history,
# invalidations, caret, events, clipboard); the two traces must be equal.
#
#   bench/editor_identity.sh OLD_TREE OLD_BUILD NEW_TREE NEW_BUILD [SEEDS [STEPS]]
#
# OLD_TREE is the source before the change (for instance `git archive
# <commit>` unpacked elsewhere), OLD_BUILD its Release build of
# k41_test_support (which brings the editor and platform libraries).
set -u
[ $# -ge 4 ] || { echo "usage: $0 OLD_TREE OLD_BUILD NEW_TREE NEW_BUILD [SEEDS [STEPS]]" >&2; exit 2; }
seeds=${5:-300}; steps=${6:-600}
here=$(dirname "$(realpath "$0")")
tmp=$(mktemp -d)
build() {  # tree build out
  g++ -std=c++20 -O2 -I"$1" "$here/editor_trace/EditorTrace.cpp" -o "$3" \
    "$2/tests/libk41_test_support.a" "$2/tools/libk41_tools.a" "$2/controls/libk41_controls.a" \
    "$2/platform/libk41_platform.a" || exit 2
}
build "$1" "$2" $tmp/old; build "$3" "$4" $tmp/new
$tmp/old $seeds $steps > $tmp/old.txt; $tmp/new $seeds $steps > $tmp/new.txt
if cmp -s $tmp/old.txt $tmp/new.txt; then echo "identical: $seeds seeds x $steps steps"; rc=0
else echo "DIFFERENT, first at (seed step hash):"; diff $tmp/old.txt $tmp/new.txt | head -4; rc=1; fi
rm -rf $tmp; exit $rc
