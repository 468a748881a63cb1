#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Correcting the tape in the real program under icewm: fifteen amounts on
# the adding machine, the third corrected with F2, the seventh removed with
# Del, the removal undone with Ctrl+Z and done again with Ctrl+Y; the tape
# file then holds the work as if the right amounts had been typed. Started
# again, an amount of the run before is corrected as in its own run.
#
# Usage: e2e_correct_test.sh PATH/TO/zq-vudavu [PICTURE.png]
# With a picture: the window with its corrected lines is saved there.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

picture=${2:-}
zq_begin correct "$1" -- Xvfb xdotool xwininfo icewm

zq_start_x
zq_start_wm
app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"
zq_start_app "$app/zq-vudavu"
# A window tall enough to show every line.
timeout 5 xdotool windowsize --sync "$ZQ_WIN" 260 520 || zq_fail "could not size the window"
zq_focus "$ZQ_WIN"

echo "fifteen amounts on the adding machine"
zq_key F10
sleep 0.3
zq_key n
sleep 0.3
for i in $(seq 15); do zq_type "${i}0.5+"; done

# line N of the tape selected from the keyboard: Up moves to the tape,
# Home to its first line (the start's empty line, line 0).
select_line() {
  zq_key Up Home
  for _ in $(seq "$1"); do zq_key Down; done
}

echo "F2 on the third amount: its editor, 42.5, Enter"
select_line 3
zq_key F2
editor=$(zq_wait_window 'Korjaa rivi' 10) || zq_fail "F2 opened no editor"
zq_focus "$editor"
zq_key ctrl+a
zq_type '42,5'
zq_key Return
zq_wait_gone 'Korjaa rivi' 10 || zq_fail "the editor stayed open after Enter"
zq_focus "$ZQ_WIN"

echo "Del on the seventh, Ctrl+Z, Ctrl+Y"
select_line 7
zq_key Delete
sleep 0.3
zq_key ctrl+z
sleep 0.3
zq_key ctrl+y
sleep 0.3
if [ -n "$picture" ]; then
  sleep 0.5
  info=$(xwininfo -id "$ZQ_WIN")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  w=$(sed -n 's/.*Width: *//p' <<<"$info")
  h=$(sed -n 's/.*Height: *//p' <<<"$info")
  import -window root "$ZQ_WORK/screen.png"
  convert "$ZQ_WORK/screen.png" -crop "${w}x${h}+${x}+${y}" +repage -strip \
    -define png:exclude-chunks=date,time "$picture"
  echo "wrote $picture"
fi
# The total onto the tape: = on the empty entry.
zq_type '='
zq_close_app

lines=('')
for i in $(seq 15); do
  [ "$i" -eq 7 ] && continue
  if [ "$i" -eq 3 ]; then amount=42.5; else amount="${i}0.5"; fi
  lines+=("$(printf '+ %12s' "$amount")")
done
# 10.5 + 20.5 + ... + 150.5, less 70.5, with 42.5 for 30.5.
lines+=("$(printf '= %10s' 1149)" '')
expect_file "$app/zq-vudavu.log" "${lines[@]}"

echo "started again: F2 on the fifth amount of the run before, 55.5"
zq_start_app "$app/zq-vudavu"
timeout 5 xdotool windowsize --sync "$ZQ_WIN" 260 520 || zq_fail "could not size the window"
zq_focus "$ZQ_WIN"
select_line 5
zq_key F2
editor=$(zq_wait_window 'Korjaa rivi' 10) || zq_fail "F2 on an earlier run's line opened no editor"
zq_focus "$editor"
zq_key ctrl+a
zq_type '55.5'
zq_key Return
zq_wait_gone 'Korjaa rivi' 10 || zq_fail "the editor stayed open after Enter"
zq_focus "$ZQ_WIN"
zq_close_app
lines[5]="$(printf '+ %12s' 55.5)"
lines[15]="$(printf '= %10s' 1154)"
expect_file "$app/zq-vudavu.log" "${lines[@]}" ''
echo "PASS"
