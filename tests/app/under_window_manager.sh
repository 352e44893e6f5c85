#!/usr/bin/env bash
# The window's start-up tests again under a real X server with a window
# manager, where frames, placement and captions are the window system's own;
# then the program itself, whose caption must be exactly the one it sets.
# Usage: under_window_manager.sh TEST_APP ORVO. Exit 77 (skipped) without the tools.
set -u
test_app=$1 orvo=$2
for tool in xvfb-run openbox xwininfo xprop; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/deps.sh installs it)"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf ' nop\n' > "$work/a.asm"

cat > "$work/inside.sh" <<'INSIDE'
set -u
test_app=$1 orvo=$2 work=$3
openbox >/dev/null 2>&1 &
# Until the window manager has announced itself.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
status=0
QT_QPA_PLATFORM=xcb "$test_app" --gtest_filter='MainWindowStartTest.*' || status=1
K41_SETTINGS_FILE=$work/settings.ini QT_QPA_PLATFORM=xcb "$orvo" "$work/a.asm" >/dev/null 2>&1 &
pid=$!
want="\"OrvoK4180 [$work/a.asm]\":"
seen=
for _ in $(seq 150); do
  seen=$(xwininfo -root -tree | grep -F 'OrvoK4180 [' || true)
  [ -n "$seen" ] && break
  sleep 0.2
done
kill "$pid" 2>/dev/null
if ! grep -qF "$want" <<<"$seen"; then
  echo "caption: want $want, the window system shows: ${seen:-nothing}"
  status=1
fi
exit $status
INSIDE
# xvfb-run -a can race another X server for a display number and then fails
# to start its own: only that is tried again.
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1280x1024x24" bash "$work/inside.sh" "$test_app" "$orvo" "$work" 2>"$work/run.err"
  status=$?
  cat "$work/run.err" >&2
  grep -q "Xvfb failed to start" "$work/run.err" || exit $status
  echo "Xvfb did not start (attempt $attempt)"
  sleep 1
done
exit $status
