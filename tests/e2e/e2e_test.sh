#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The real desktop program under Xvfb, driven by xdotool: a calculation, Alt+F4
# and Enter, the tape and settings it leaves beside itself; a second start
# through a link, the tape back, the total on the clipboard, Alt+F4 refused once.
#
# Usage: e2e_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin desktop "$@" -- Xvfb xdotool xclip xwininfo

app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"

first_tape=(
  ''
  '           5'
  '+          3'
  '=          8'
  '+          3'
  '=         11'
  '          11'
  '+'
)
second_tape=(
  '          12.5'
  '+          7.25'
  '=         19.75'
  ' '
)
# 175x231 at (75, 724), its bottom edge 69 pixels above the screen's: the top
# is kept as a distance from the bottom.
settings=(
  '[ZQ-Vudavu]'
  'Paikka=75,-1300,175,231'
  'FontSize=12'
  'Nauhalaskin=0'
)

zq_start_x

echo "first start, no files"
zq_start_app "$app/zq-vudavu"
zq_type '5+3==+'
zq_close_app
expect_file "$app/zq-vudavu.log" "${first_tape[@]}"
expect_file "$app/zq-vudavu.ini" "${settings[@]}"
expect_folder "$app" zq-vudavu zq-vudavu.log zq-vudavu.jnl zq-vudavu.ini .zq-vudavu.log.lock

echo "second start, through a link in another folder"
bin=$ZQ_WORK/bin
mkdir "$bin"
ln -s ../app/zq-vudavu "$bin/zq-vudavu"
zq_start_app "$bin/zq-vudavu"
zq_type '12.5+7.25='
zq_key ctrl+c
zq_clipboard_is '19.75'

echo "Alt+F4 answered with Esc keeps the program"
zq_ask_close
zq_key Escape
zq_wait_gone "$ZQ_APP_TITLE" 10 || zq_fail "the question box stayed open after Esc"
sleep 0.3
kill -0 "$ZQ_APP_PID" 2>/dev/null || zq_fail "the program ended although Alt+F4 was answered with Esc"
zq_wait_window "$ZQ_CAPTION" 2 >/dev/null || zq_fail "the window went away after Alt+F4 and Esc"
zq_focus "$ZQ_WIN"

zq_close_app
expect_file "$app/zq-vudavu.log" "${first_tape[@]}" "${second_tape[@]}"
expect_file "$app/zq-vudavu.ini" "${settings[@]}"
expect_folder "$app" zq-vudavu zq-vudavu.log zq-vudavu.jnl zq-vudavu.ini .zq-vudavu.log.lock
expect_folder "$bin" zq-vudavu

echo "PASS"
