#!/usr/bin/env bash
# Runs one command on a fresh virtual X server of its own and stops the server afterwards.
#   with_xvfb.sh [--window-manager openbox] command [arguments...]
# With a window manager, the command starts once the manager has taken the screen (it names itself on the root
# window), and the manager is stopped with the server.
set -uo pipefail
window_manager=""
if [ "${1:-}" = "--window-manager" ]; then
  window_manager=$2
  shift 2
fi
fifo=$(mktemp -u)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb_pid=$!
read -r display <"$fifo"
rm -f "$fifo"
export DISPLAY=":$display"
unset WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb
wm_pid=""
if [ -n "$window_manager" ]; then
  "$window_manager" >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 1 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "with_xvfb.sh: the window manager $window_manager did not start" >&2
    kill "$wm_pid" "$xvfb_pid" 2>/dev/null
    exit 1
  fi
fi
"$@"
status=$?
[ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
