#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Where the real program's window goes under a window manager (icewm on
# Xvfb): on screens from 1024x600 to 1920x1080 its top edge stays on the
# screen through a start, a return from the notification icon and a restart;
# the placement written is the outer frame icewm drew, never a maximised
# one; F10 opens the popup at the middle of the frame's top edge; the window
# keeps room for a tape line, the total and the entry; a huge stored
# placement opens a window no larger than the screen.
#
# Usage: e2e_geometry_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin geom "$@" -- Xvfb xdotool xwininfo xprop icewm

app=$ZQ_WORK/app
ini=$app/zq-vudavu.ini

# client ID: "X Y W H" of a window's client area on the root window.
client() {
  xwininfo -id "$1" | awk '
    /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF }
    END { print x, y, w, h }'
}

# popup_menu: the id of the popup the program opened (a window of its own
# that no window manager frames), within 5 s.
popup_menu() {
  local menu
  for _ in $(seq 50); do
    menu=$(xdotool search --onlyvisible --classname zq-vudavu 2>/dev/null |
      while read -r id; do
        [ "$id" != "$ZQ_WIN" ] && xwininfo -id "$id" | grep -q 'Override Redirect State: yes' && echo "$id"
      done | head -n 1) || true
    [ -n "$menu" ] && { echo "$menu"; return 0; }
    sleep 0.1
  done
  return 1
}

# frame ID: "X Y W H" of the outer frame icewm drew around the window.
frame() {
  local x y w h ext l r t b
  read -r x y w h < <(client "$1")
  ext=$(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,)
  [ -n "$ext" ] || zq_fail "icewm set no _NET_FRAME_EXTENTS on window $1"
  read -r l r t b <<<"$ext"
  echo $((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))
}

# stored: the "Paikka" line's value, or nothing.
stored() { sed -n 's/^Paikka=\(.*\)\r$/\1/p' "$ini" 2>/dev/null; }

# decoded SW SH TEXT: "LEFT TOP WIDTH HEIGHT" the stored text brings back.
decoded() {
  local l t w h
  IFS=, read -r l t w h <<<"$3"
  [ "$l" -lt -1000 ] && l=$(($1 + l + 1000))
  [ "$t" -lt -1000 ] && t=$(($2 + t + 1000))
  echo "$l" "$t" "$w" "$h"
}

# settle: until the frame has stayed the same for a moment.
settle() {
  local last='' now same=0
  for _ in $(seq 50); do
    now=$(frame "$ZQ_WIN")
    if [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 3 ] && return 0
    else
      same=0
    fi
    last=$now
    sleep 0.15
  done
}

# The program's icon in icewm's notification area.
tray_icon() {
  local id info y
  for id in $(xdotool search --classname zq-vudavu 2>/dev/null); do
    [ "$id" = "$ZQ_WIN" ] && continue
    info=$(xwininfo -id "$id")
    grep -q 'Map State: IsViewable' <<<"$info" || continue
    y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
    # On the task bar at the screen's bottom.
    if [ "$y" -ge $((sh - 30)) ]; then
      echo "$id"
      return 0
    fi
  done
  return 1
}

# start [W H]: the program, once its frame is the size the program gives it
# (175x231, the layout's, unless told) and has settled.
start() {
  local want=${1:-175} wanth=${2:-231} fw fh
  zq_start_app "$app/zq-vudavu"
  for _ in $(seq 100); do
    read -r _ _ fw fh < <(frame "$ZQ_WIN")
    [ "$want" = any ] && break
    [ $((fw - want)) -ge -2 ] && [ $((fw - want)) -le 2 ] && [ $((fh - wanth)) -ge -2 ] &&
      [ $((fh - wanth)) -le 2 ] && break
    sleep 0.1
  done
  settle
}

wm_up() {
  zq_start_x
  HOME=$ZQ_WORK zq_start_wm
  read -r sw sh <<<"${ZQ_SCREEN/x/ }"
}

wm_down() {
  kill "$ZQ_WM_PID" 2>/dev/null || true
  wait "$ZQ_WM_PID" 2>/dev/null || true
  kill "$ZQ_XVFB_PID" 2>/dev/null || true
  wait "$ZQ_XVFB_PID" 2>/dev/null || true
  ZQ_XVFB_PID=
}

fresh_folder() {
  rm -rf "$app"
  mkdir "$app"
  cp "$exe" "$app/zq-vudavu"
}

# on_screen WHAT WHOLE: the frame's top edge lies on the screen (and, with
# WHOLE, the whole frame above its bottom); what is stored brings it back.
on_screen() {
  local x y w h sx sy
  read -r x y w h < <(frame "$ZQ_WIN")
  [ "$y" -ge 0 ] && [ "$y" -le $((sh - 10)) ] ||
    zq_fail "$ZQ_SCREEN, $1: the window's top edge is at $y, off the screen"
  if [ "$2" = whole ] && [ $((y + h)) -gt "$sh" ]; then
    zq_fail "$ZQ_SCREEN, $1: the window ($x,$y ${w}x$h) reaches below the screen"
  fi
  read -r sx sy _ _ < <(decoded "$sw" "$sh" "$(stored)")
  [ "$sx $sy" = "$x $y" ] ||
    zq_fail "$ZQ_SCREEN, $1: stored $(stored) is ($sx,$sy), the window is at ($x,$y)"
  echo "$y"
}

for ZQ_SCREEN in 1280x720 1024x600 1366x768 1920x1080; do
  echo "$ZQ_SCREEN: start, return from the icon, restart"
  wm_up
  fresh_folder
  start
  top=$(on_screen start whole)
  timeout 5 xdotool windowminimize "$ZQ_WIN" || zq_fail "could not minimise the window"
  zq_wait_gone "$ZQ_CAPTION" 10 || zq_fail "$ZQ_SCREEN: minimising did not hide the window"
  icon=$(tray_icon) || zq_fail "$ZQ_SCREEN: no icon in the notification area"
  read -r ix iy iw ih < <(client "$icon")
  timeout 5 xdotool mousemove --sync $((ix + iw / 2)) $((iy + ih / 2)) click 1 ||
    zq_fail "could not click the icon"
  ZQ_WIN=$(zq_wait_window "$ZQ_CAPTION" 10) ||
    zq_fail "$ZQ_SCREEN: the icon did not bring the window back"
  zq_focus "$ZQ_WIN"
  settle
  [ "$(on_screen 'return from the icon' whole)" = "$top" ] ||
    zq_fail "$ZQ_SCREEN: back from the icon the window moved from $top"
  zq_close_app
  start
  [ "$(on_screen restart whole)" = "$top" ] || zq_fail "$ZQ_SCREEN: restarted, the window moved from $top"
  zq_close_app
  wm_down
done

ZQ_SCREEN=1366x768
wm_up

echo "the frame icewm drew is the placement; F10 opens the popup at its top edge"
fresh_folder
printf '[ZQ-Vudavu]\r\nPaikka=300,100,175,231\r\n' >"$ini"
start
read -r x y w h < <(frame "$ZQ_WIN")
[ "$x $y $w $h" = "300 100 175 231" ] || zq_fail "the frame is $x,$y ${w}x$h, not the stored 300,100 175x231"
[ "$(stored)" = "300,100,175,231" ] || zq_fail "stored $(stored) after the start"
zq_key F10
menu=$(popup_menu) || zq_fail "F10 opened no popup menu"
read -r mx my mw _ < <(client "$menu")
centre=$((mx + mw / 2))
[ $((centre - (300 + 175 / 2))) -ge -1 ] && [ $((centre - (300 + 175 / 2))) -le 1 ] ||
  zq_fail "the popup's middle is at x $centre, the window's at $((300 + 175 / 2))"
[ "$my" -eq 100 ] || zq_fail "the popup opens at y $my, the window's top edge is at 100"
zq_key Escape

echo "a maximised window writes no placement, also while icewm maximises it"
zq_key alt+F10
for _ in $(seq 50); do
  xprop -id "$ZQ_WIN" _NET_WM_STATE | grep -q MAXIMIZED_HORZ && break
  sleep 0.1
done
xprop -id "$ZQ_WIN" _NET_WM_STATE | grep -q MAXIMIZED_HORZ || zq_fail "Alt+F10 did not maximise"
sleep 0.5
[ "$(stored)" = "300,100,175,231" ] || zq_fail "maximised, the placement became $(stored)"
zq_close_app
[ "$(stored)" = "300,100,175,231" ] || zq_fail "closed maximised, the placement became $(stored)"
start
read -r x y w h < <(frame "$ZQ_WIN")
[ "$w $h" = "175 231" ] || zq_fail "after a close while maximised the window is ${w}x$h"
xprop -id "$ZQ_WIN" _NET_WM_STATE | grep -q MAXIMIZED && zq_fail "the window starts maximised"

echo "the window keeps room for a tape line, the total and the entry"
timeout 5 xdotool windowsize "$ZQ_WIN" 30 30 || zq_fail "could not resize the window"
sleep 0.5
settle
read -r _ _ cw ch < <(client "$ZQ_WIN")
# Twelve characters of the 16-pixel font, the scroll bar; two tape rows of
# 16 and the panel of 46.
[ "$cw" -ge 120 ] && [ "$ch" -ge 78 ] || zq_fail "the window became ${cw}x$ch inside its frame"
read -r _ _ fw fh < <(frame "$ZQ_WIN")
[ "$fw" -le 175 ] && [ "$fh" -le 231 ] || zq_fail "the smallest window is ${fw}x$fh, larger than the layout"
IFS=, read -r _ _ pw ph <<<"$(stored)"
[ "$pw $ph" = "$fw $fh" ] || zq_fail "a size of ${pw}x$ph was stored, the window is ${fw}x$fh"
zq_type '5+3='
zq_close_app
grep -q '^= *8'$'\r''$' "$app/zq-vudavu.log" || zq_fail "the small window lost the tape"

echo "the smallest size never overrides a stored placement or the font keys"
for size in 24 60; do
  printf '[ZQ-Vudavu]\r\nPaikka=300,100,175,231\r\nFontSize=%s\r\n' "$size" >"$ini"
  start
  read -r x y w h < <(frame "$ZQ_WIN")
  [ "$w $h" = "175 231" ] || zq_fail "at font size $size the stored 175x231 opened ${w}x$h"
  zq_key ctrl+KP_Add
  sleep 0.5
  settle
  read -r x y w h < <(frame "$ZQ_WIN")
  [ "$w $h" = "$((175 * (size + 1) / size)) 231" ] ||
    zq_fail "Ctrl+Num+ from font size $size gave ${w}x$h"
  zq_close_app
  [ "$(stored)" = "300,100,$w,231" ] || zq_fail "at font size $size the placement became $(stored)"
done

echo "a huge stored placement opens a window no larger than the screen"
printf '[ZQ-Vudavu]\r\nPaikka=99999999,99999999,99999999,99999999\r\nFontSize=99999999\r\n' >"$ini"
start any
read -r x y w h < <(frame "$ZQ_WIN")
[ "$w" -le "$sw" ] && [ "$h" -le "$sh" ] || zq_fail "the window is ${w}x$h on a ${sw}x$sh screen"
rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$ZQ_APP_PID/status")
[ "$rss" -lt 400000 ] || zq_fail "the program takes $rss kB"
zq_type '2+2='
zq_close_app
grep -q '^= *4'$'\r''$' "$app/zq-vudavu.log" || zq_fail "the huge window did not calculate"

wm_down

echo "high DPI: a placement of scale 1 comes back on the screen at scale 2, and back"
ZQ_SCREEN=3840x2160
wm_up
fresh_folder
# 175x231 at (3000, 1800) on the 3840x2160 screen.
printf '[ZQ-Vudavu]\r\nPaikka=3000,-1360,175,231\r\n' >"$ini"
start
[ "$(frame "$ZQ_WIN")" = "3000 1800 175 231" ] || zq_fail "at scale 1 the frame is $(frame "$ZQ_WIN")"
zq_close_app
export QT_SCALE_FACTOR=2
start 350 462
read -r x y w h < <(frame "$ZQ_WIN")
# The program sees a screen of 1920x1080; the window is twice its size.
[ "$w" -ge 318 ] && [ "$h" -ge 384 ] || zq_fail "at scale 2 the window is ${w}x$h, not twice 175x231"
# Pulled back as the activation check does it: its left edge more than 10
# pixels of the program's inside the right edge, the top edge on the screen.
[ "$x" -ge 0 ] && [ "$x" -le $((sw - 20)) ] && [ "$y" -ge 0 ] && [ $((y + h)) -le "$sh" ] ||
  zq_fail "at scale 2 the window is at ($x,$y) ${w}x$h, off the screen"
zq_close_app
IFS=, read -r pl pt pw ph <<<"$(stored)"
# On a loaded machine a late answer to the request made before icewm's
# frame was known can cost the frame's difference from the guess.
[ $((pw - 175)) -ge -10 ] && [ $((pw - 175)) -le 0 ] && [ $((ph - 231)) -ge -24 ] &&
  [ $((ph - 231)) -le 0 ] || zq_fail "at scale 2 the size stored is ${pw}x$ph"
read -r lx ly _ _ < <(decoded 1920 1080 "$(stored)")
# Within the pixel that icewm's odd frame of device pixels leaves over.
[ $((lx * 2 - x)) -ge -2 ] && [ $((lx * 2 - x)) -le 2 ] && [ $((ly * 2 - y)) -ge -2 ] &&
  [ $((ly * 2 - y)) -le 2 ] ||
  zq_fail "at scale 2 stored $(stored): ($lx,$ly) of the 1920x1080 the program sees, the window is at ($x,$y)"
unset QT_SCALE_FACTOR
start
read -r x y w h < <(frame "$ZQ_WIN")
[ "$x" -ge 0 ] && [ "$x" -le $((sw - 10)) ] && [ "$y" -ge 0 ] && [ $((y + h)) -le "$sh" ] ||
  zq_fail "back at scale 1 the window is at ($x,$y) ${w}x$h"
zq_close_app

echo "high DPI: F10 opens the popup at the middle of the window's top edge"
printf '[ZQ-Vudavu]\r\nPaikka=300,100,175,231\r\n' >"$ini"
export QT_SCALE_FACTOR=2
start 350 462
read -r x y w h < <(frame "$ZQ_WIN")
zq_key F10
menu=$(popup_menu) || zq_fail "F10 opened no popup menu at scale 2"
read -r mx my mw _ < <(client "$menu")
centre=$((mx + mw / 2))
[ $((centre - (x + w / 2))) -ge -2 ] && [ $((centre - (x + w / 2))) -le 2 ] &&
  [ $((my - y)) -ge -2 ] && [ $((my - y)) -le 2 ] ||
  zq_fail "at scale 2 the popup opens at ($centre, $my), the window's top edge is at ($((x + w / 2)), $y)"
zq_key Escape
zq_close_app
unset QT_SCALE_FACTOR

echo "PASS"
