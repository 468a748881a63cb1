#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real desktop program under a window manager (icewm on Xvfb): Alt+F4,
# which the window manager turns into a close request, asks first; the
# title-bar button closes without a question. A second start for the same
# tape shows the running window, hidden in the notification area, and ends
# at once; a start right after a close is a copy of its own. The tape then
# holds every session's keys in order. A trip to the icon keeps the mode and
# the font size the user set.
#
# Usage: e2e_wm_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin wm "$@" -- Xvfb xdotool xwininfo xprop icewm

# The title-bar close button of the frame icewm put around window $1.
# xwininfo's absolute corners (xdotool counts a child's offset twice).
click_close_button() {
  local x y w bx by bw bh b info
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  for b in $(xdotool search --name '^Close$' 2>/dev/null); do
    info=$(xwininfo -id "$b")
    bx=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
    by=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    bw=$(sed -n 's/.*Width: *//p' <<<"$info")
    bh=$(sed -n 's/.*Height: *//p' <<<"$info")
    # On the window's title bar: above its top, within its width.
    if [ "$by" -lt "$y" ] && [ "$by" -gt $((y - 40)) ] && [ "$bx" -ge "$x" ] &&
      [ "$bx" -le $((x + w)) ]; then
      timeout 5 xdotool mousemove --sync $((bx + bw / 2)) $((by + bh / 2)) click 1 ||
        zq_fail "could not click the close button"
      return 0
    fi
  done
  zq_fail "found no close button on the frame of window $1"
}

# wait_visible ON|OFF: until the program's window is on the screen, or
# withdrawn into the notification area (not only iconified by icewm).
wait_visible() {
  if [ "$1" = on ]; then
    zq_wait_window "$ZQ_CAPTION" 10 >/dev/null || zq_fail "the window did not come back"
    return 0
  fi
  for _ in $(seq 100); do
    if timeout 2 xprop -id "$ZQ_WIN" WM_STATE 2>/dev/null | grep -q 'not found'; then
      return 0
    fi
    sleep 0.1
  done
  zq_fail "the window did not go to the notification area"
}

zq_start_x
zq_start_wm
app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"

echo "Alt+F4 asks; Esc keeps the program"
zq_start_app "$app/zq-vudavu"
zq_type '5+'
zq_ask_close
zq_key Escape
zq_wait_gone "$ZQ_APP_TITLE" 10 || zq_fail "the question box stayed open after Esc"
sleep 0.3
kill -0 "$ZQ_APP_PID" 2>/dev/null || zq_fail "the program ended although Alt+F4 was answered with Esc"

echo "the title-bar button closes without a question"
click_close_button "$ZQ_WIN"
zq_wait_end 0 "a click on the close button"
timeout 2 xdotool search --name "^$ZQ_APP_TITLE\$" >/dev/null 2>&1 &&
  zq_fail "the close button asked a question"
expect_file "$app/zq-vudavu.log" '' '           5' '+'

echo "Alt+F4 and Enter close"
zq_start_app "$app/zq-vudavu"
zq_type '6+'
zq_close_app

echo "a second start shows the running copy and ends"
zq_start_app "$app/zq-vudavu"
first=$ZQ_APP_PID
zq_type '1+'
timeout 5 xdotool windowminimize --sync "$ZQ_WIN" || zq_fail "could not minimise the window"
wait_visible off
st=0
timeout 15 "$app/zq-vudavu" >"$ZQ_WORK/second.out" 2>&1 || st=$?
[ "$st" -eq 0 ] || zq_fail "the second start ended with status $st"
[ ! -s "$ZQ_WORK/second.out" ] || zq_fail "the second start said: $(cat "$ZQ_WORK/second.out")"
wait_visible on
kill -0 "$first" 2>/dev/null || zq_fail "the first copy ended"
[ "$(xdotool search --onlyvisible --name "^$ZQ_CAPTION\$" | wc -l)" -eq 1 ] ||
  zq_fail "more than one window"
ZQ_WIN=$(zq_wait_window "$ZQ_CAPTION" 5)
zq_focus "$ZQ_WIN"
zq_type '2+'

echo "a start as soon as the window has closed is a copy of its own"
zq_ask_close
zq_key Return
zq_wait_gone "$ZQ_CAPTION" 10 || zq_fail "the window stayed after Alt+F4 and Enter"
ending=$ZQ_APP_PID
zq_start_app "$app/zq-vudavu"
st=0
wait "$ending" || st=$?
[ "$st" -eq 0 ] || zq_fail "the closed copy ended with status $st"
zq_type '3+'
zq_close_app

# The keys of every session in order; the return from the icon went on with
# the pending operator, as the key-script runner's {minimize}{tray:left}
# does.
expect_file "$app/zq-vudavu.log" '' '           5' '+' \
  '           6' '+' \
  '           1' '+' '+          2' '+' \
  '           3' '+'
expect_folder "$app" zq-vudavu zq-vudavu.log zq-vudavu.jnl zq-vudavu.ini .zq-vudavu.log.lock

echo "a trip to the notification icon keeps the mode and the font size"
rm "$app/zq-vudavu.log" "$app/zq-vudavu.ini"
zq_start_app "$app/zq-vudavu"
zq_key F10
sleep 0.3
zq_key n
sleep 0.3
zq_key ctrl+KP_Add
timeout 5 xdotool windowminimize --sync "$ZQ_WIN" || zq_fail "could not minimise the window"
wait_visible off
timeout 15 "$app/zq-vudavu" >/dev/null 2>&1 || zq_fail "the second start failed"
wait_visible on
ZQ_WIN=$(zq_wait_window "$ZQ_CAPTION" 5)
zq_focus "$ZQ_WIN"
zq_type '10+4-='
zq_close_app
# 10 + 4 - 4 in the adding-machine mode; the normal mode would give 14.
grep -q $'^= *6\r$' "$app/zq-vudavu.log" || {
  cat -A "$app/zq-vudavu.log" >&2
  zq_fail "after the icon the mode was not the adding machine's"
}
grep -q $'^FontSize=13\r$' "$app/zq-vudavu.ini" || zq_fail "the font size went back: $(cat "$app/zq-vudavu.ini")"
grep -q $'^Nauhalaskin=1\r$' "$app/zq-vudavu.ini" || zq_fail "the mode went back: $(cat "$app/zq-vudavu.ini")"

echo "PASS"
