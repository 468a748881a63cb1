#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real program on Wayland: weston nested in a private Xvfb, keys typed
# into weston's window by xdotool. The window starts with its stored size
# and the compositor places it; the keys calculate; Alt+F4 asks, Esc keeps
# the program and Enter ends it; the placement written keeps the size and
# the last position known, for the next start under X11; F10 opens the popup
# at the middle of the window's top edge, as the program asks the
# compositor for it (read from the Wayland protocol's own trace); every box
# and dialog gives the keyboard back to the window; a window minimised from
# its title bar comes back on a second start.
#
# Usage: e2e_wayland_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin wl "$@" -- Xvfb xdotool xwininfo weston

weston_pid=
trap 'kill "$weston_pid" 2>/dev/null || true; zq_cleanup' EXIT

app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"
out=$ZQ_WORK/app.out

zq_start_x
weston --backend=x11-backend.so --width=1024 --height=768 --socket=zq-wayland \
  --idle-time=0 >"$ZQ_WORK/weston.out" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
  [ -S "$XDG_RUNTIME_DIR/zq-wayland" ] && break
  kill -0 "$weston_pid" 2>/dev/null || break
  sleep 0.1
done
if [ ! -S "$XDG_RUNTIME_DIR/zq-wayland" ]; then
  sed -n '1,20p' "$ZQ_WORK/weston.out" >&2
  echo "SKIP: weston could not start nested in Xvfb on this machine"
  exit 77
fi
qt_plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
[ -e "$qt_plugins/platforms/libqwayland-generic.so" ] ||
  zq_fail "Qt's Wayland platform plugin is missing; tools/setup installs qt6-wayland"

# start: the program on weston; waits until its window is configured.
start() {
  : >"$out"
  (
    unset DISPLAY
    export WAYLAND_DISPLAY=zq-wayland QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
    exec "$app/zq-vudavu" >>"$out" 2>&1
  ) &
  ZQ_APP_PID=$!
  for _ in $(seq 150); do
    grep -q 'xdg_surface@[0-9]*\.ack_configure' "$out" && break
    kill -0 "$ZQ_APP_PID" 2>/dev/null || zq_fail "the program ended at its start: $(grep -v '^\[' "$out" | head -5)"
    sleep 0.1
  done
  grep -q 'xdg_surface@[0-9]*\.ack_configure' "$out" || zq_fail "no window within 15 s"
  # The keys go to weston's window, and weston gives them to the program.
  timeout 5 xdotool windowfocus --sync "$weston" || zq_fail "could not focus weston's window"
  for _ in $(seq 100); do
    grep -q 'wl_keyboard@[0-9]*\.enter' "$out" && break
    sleep 0.1
  done
  grep -q 'wl_keyboard@[0-9]*\.enter' "$out" || zq_fail "the window did not get the keyboard"
}

count() { grep -c "$1" "$out" || true; }

# ask_close: Alt+F4, held until the question box is open and has the keyboard.
ask_close() {
  local surfaces keys
  surfaces=$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')
  keys=$(count 'wl_keyboard@[0-9]*\.enter')
  timeout 10 xdotool keydown alt key F4 || zq_fail "xdotool could not press Alt+F4"
  for _ in $(seq 100); do
    [ "$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')" -gt "$surfaces" ] &&
      [ "$(count 'wl_keyboard@[0-9]*\.enter')" -gt "$keys" ] && break
    sleep 0.1
  done
  timeout 5 xdotool keyup alt || true
  # The question box is a second window of the program.
  [ "$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')" -gt "$surfaces" ] ||
    zq_fail "Alt+F4 showed no question box"
  [ "$(count 'wl_keyboard@[0-9]*\.enter')" -gt "$keys" ] ||
    zq_fail "the question box did not get the keyboard"
}

# Alt+F4, then Enter.
close_app() {
  ask_close
  zq_key Return
  zq_wait_end 0 "Alt+F4 and Enter"
}

weston=$(timeout 5 xwininfo -root -tree | awk '/"Weston Compositor/ { print $1; exit }')
[ -n "$weston" ] || zq_fail "weston shows no window on the X server"

echo "start with a stored placement, keys, F10"
printf '[ZQ-Vudavu]\r\nPaikka=300,100,200,250\r\n' >"$app/zq-vudavu.ini"
start
grep -q 'set_window_geometry(0, 0, 200, 250)' "$out" ||
  zq_fail "the window does not have the stored size 200x250: $(grep -o 'set_window_geometry([^)]*)' "$out" | head -3)"
zq_type '5+3='
zq_key F10
for _ in $(seq 50); do
  grep -q 'xdg_popup@[0-9]*\.grab' "$out" && break
  sleep 0.1
done
anchor=$(grep -o 'xdg_positioner@[0-9]*\.set_anchor_rect([^)]*)' "$out" | tail -n 1 | sed 's/.*(\(.*\))/\1/' || true)
size=$(grep -o 'xdg_positioner@[0-9]*\.set_size([^)]*)' "$out" | tail -n 1 | sed 's/.*(\(.*\))/\1/' || true)
[ -n "$anchor" ] && [ -n "$size" ] || zq_fail "F10 opened no popup"
IFS=', ' read -r ax ay _ _ <<<"$anchor"
IFS=', ' read -r mw _ <<<"$size"
# Relative to the window's outer frame: its middle less half the menu, its top.
want=$((200 / 2 - mw / 2))
[ $((ax - want)) -ge -1 ] && [ $((ax - want)) -le 1 ] && [ "$ay" -eq 0 ] ||
  zq_fail "the popup opens at ($ax, $ay) of the window, expected ($want, 0)"
zq_key Escape
sleep 0.3

echo "Alt+F4 and Enter close; the size and the last position are written"
close_app
expect_file "$app/zq-vudavu.log" '' '           5' '+          3' '=          8' ' '
expect_file "$app/zq-vudavu.ini" '[ZQ-Vudavu]' 'Paikka=300,100,200,250' 'FontSize=12' 'Nauhalaskin=0'

echo "a first start: Alt+F4 asks, Esc keeps the program; the layout's place is written"
rm "$app/zq-vudavu.ini" "$app/zq-vudavu.log"
start
zq_type '2+'
ask_close
zq_key Escape
sleep 0.5
kill -0 "$ZQ_APP_PID" 2>/dev/null || zq_fail "the program ended although Alt+F4 was answered with Esc"
# The session's end closes.
kill -TERM "$ZQ_APP_PID"
zq_wait_end 0 "SIGTERM"
expect_file "$app/zq-vudavu.log" '' '           2' '+'
paikka=$(sed -n 's/^Paikka=\(.*\)\r$/\1/p' "$app/zq-vudavu.ini")
IFS=, read -r pl pt pw ph <<<"$paikka"
[ "$pl" = 75 ] && [ "$pw" = 175 ] && [ "$ph" = 231 ] || zq_fail "a first start stored $paikka"
# 175x231 at (75, 724) does not fit weston's 768 lines: moved up to show whole.
[ "$pt" -lt -1000 ] && [ $((768 + pt + 1000 + 231)) -le 768 ] ||
  zq_fail "a first start stored $paikka: the window would not show whole on the next start"

echo "every box gives the keyboard back; a minimised window comes back on a second start"
printf '[ZQ-Vudavu]\r\nPaikka=300,100,200,250\r\n' >"$app/zq-vudavu.ini"
rm -f "$app/zq-vudavu.log"
start
main=$(grep -o 'get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@[0-9]*)' "$out" | head -n 1 |
  grep -o 'wl_surface@[0-9]*')
# keyboard_at: the surface that has the keyboard; nothing after a leave.
keyboard_at() {
  grep -o 'wl_keyboard@[0-9]*\.\(enter([0-9]*, wl_surface@[0-9]*\|leave\)' "$out" | tail -n 1 |
    grep -o 'wl_surface@[0-9]*' || true
}
# wait_keyboard WHERE WHAT: WHERE is "main" or "box" (any other surface).
wait_keyboard() {
  local at
  for _ in $(seq 100); do
    at=$(keyboard_at)
    if [ "$1" = main ] && [ "$at" = "$main" ]; then return 0; fi
    if [ "$1" = box ] && [ -n "$at" ] && [ "$at" != "$main" ]; then return 0; fi
    sleep 0.1
  done
  zq_fail "$2: the keyboard is on ${at:-nothing}, not on the $1 window"
}
typed=()
# box_back WHAT ANSWER COMMAND...: the command opens a box with the keyboard,
# ANSWER closes it, the keyboard comes back; a number typed reaches the tape.
box_back() {
  local what=$1 answer=$2
  shift 2
  "$@"
  wait_keyboard box "$what"
  sleep 0.3
  zq_key "$answer"
  wait_keyboard main "$what, answered with $answer"
  typed+=($((${#typed[@]} + 11)))
  zq_type "${typed[-1]}+"
}
box_back "F1" Return zq_key F1
box_back "Alt+F4" Escape ask_close
box_back "1/0=" Return zq_type '1/0='
box_back "Ctrl+P" Escape zq_key ctrl+p
box_back "Ctrl+S" Escape zq_key ctrl+s

# The title bar's minimise button, found where the pointer enters the window:
# the compositor keeps the window's place to itself.
enter=
for y in $(seq 20 40 740); do
  for x in $(seq 20 40 1000); do
    timeout 5 xdotool mousemove --window "$weston" "$x" "$y"
    sleep 0.02
    enter=$(grep -o "wl_pointer@[0-9]*\.enter([0-9]*, $main, [0-9.-]*, [0-9.-]*)" "$out" | tail -n 1 || true)
    [ -n "$enter" ] && break 2
  done
done
[ -n "$enter" ] || zq_fail "the pointer found the window nowhere on weston's screen"
IFS=', ' read -r _ _ sx sy <<<"$(sed 's/.*(\(.*\))/\1/' <<<"$enter")"
ox=$((x - ${sx%.*})) oy=$((y - ${sy%.*}))
# Qt's title bar: minimise is the third button from the right, 63 pixels in.
timeout 5 xdotool mousemove --window "$weston" $((ox + 200 - 63)) $((oy + 15))
sleep 0.3
timeout 5 xdotool click 1
for _ in $(seq 50); do
  grep -q 'xdg_toplevel@[0-9]*\.set_minimized()' "$out" && break
  sleep 0.1
done
grep -q 'xdg_toplevel@[0-9]*\.set_minimized()' "$out" || zq_fail "the minimise button did not minimise"
sleep 0.5
surfaces=$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')
(
  unset DISPLAY
  export WAYLAND_DISPLAY=zq-wayland QT_QPA_PLATFORM=wayland
  exec timeout 10 "$app/zq-vudavu"
) >"$ZQ_WORK/second.out" 2>&1 || zq_fail "the second start ended with status $?: $(head -3 "$ZQ_WORK/second.out")"
for _ in $(seq 100); do
  [ "$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')" -gt "$surfaces" ] && break
  sleep 0.1
done
[ "$(count 'xdg_wm_base@[0-9]*\.get_xdg_surface')" -gt "$surfaces" ] ||
  zq_fail "the second start did not bring the minimised window back"
# Mapped anew, the window is a new surface, with the keyboard.
main=$(grep -o 'get_xdg_surface(new id xdg_surface@[0-9]*, wl_surface@[0-9]*)' "$out" | tail -n 1 |
  grep -o 'wl_surface@[0-9]*')
wait_keyboard main "the window back from minimised"
typed+=(99)
zq_type '99+'
close_app
for n in "${typed[@]}"; do
  grep -q "[ +] *$n"$'\r'"\$" "$app/zq-vudavu.log" || {
    cat -A "$app/zq-vudavu.log" >&2
    zq_fail "$n typed after a box or the return is not on the tape"
  }
done

echo "PASS"
