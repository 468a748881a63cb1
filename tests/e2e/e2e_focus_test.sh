#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The keyboard comes back to the window after every box and dialog: an error
# box, the about box, Alt+F4 answered with Esc, the popup menu, the print and
# save dialogs cancelled and accepted. Nothing gives the window the focus but
# the program itself; the keys typed next must reach the tape. Once without
# a window manager (where the keyboard would go to the root window), once
# under icewm.
#
# Usage: e2e_focus_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin focus "$@" -- Xvfb xdotool xwininfo icewm

app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"
zq_home_without_printer

# keyboard_on ID WHAT: the X keyboard focus is on window ID within 5 s.
keyboard_on() {
  local now=
  for _ in $(seq 50); do
    now=$(timeout 2 xdotool getwindowfocus 2>/dev/null) || now=
    [ "$now" = "$1" ] && return 0
    sleep 0.1
  done
  zq_fail "$2: the keyboard is on window ${now:-none}, not on $1"
}

# answer CAPTION KEY WHAT: the box or dialog of that caption opens with the
# keyboard, KEY closes it, and the keyboard is back on the main window.
answer() {
  local id
  id=$(zq_wait_window "$1" 15) || zq_fail "$3: no \"$1\" within 15 s"
  keyboard_on "$id" "$3, the open \"$1\""
  sleep 0.3
  zq_key "$2"
  zq_wait_gone "$1" 10 || zq_fail "$3: \"$1\" is still open"
  keyboard_on "$ZQ_WIN" "$3, after \"$1\" closed"
}

wait_file() {
  for _ in $(seq $(($2 * 10))); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  zq_fail "no $(basename "$1") within $2 s"
}

# The numbers typed after each box; each must be a line of the tape.
typed=()
type_after() {
  zq_type "$1+"
  typed+=("$1")
}

round() {
  rm -f "$app/zq-vudavu.ini" "$app/zq-vudavu.log" "$docs"/*
  typed=()
  zq_start_app "$app/zq-vudavu"
  keyboard_on "$ZQ_WIN" "$1, at the start"

  zq_type '1/0='
  answer 'Virhe!' Return "$1, division by zero"
  type_after 11

  zq_key F1
  answer "$ZQ_APP_TITLE" Return "$1, F1"
  type_after 22

  zq_ask_close
  zq_key Escape
  zq_wait_gone "$ZQ_APP_TITLE" 10 || zq_fail "$1: the question is still open"
  keyboard_on "$ZQ_WIN" "$1, after Alt+F4 and Esc"
  type_after 33

  zq_key F10
  sleep 0.5
  zq_key Escape
  sleep 0.3
  keyboard_on "$ZQ_WIN" "$1, after F10 and Esc"
  type_after 44

  zq_key ctrl+p
  answer 'Tulosta nauha' Escape "$1, Ctrl+P cancelled"
  type_after 55

  zq_key ctrl+p
  answer 'Tulosta nauha' Return "$1, Ctrl+P printed"
  wait_file "$docs/nauha-$(date +%Y-%m-%d).pdf" 20
  keyboard_on "$ZQ_WIN" "$1, after printing"
  type_after 66

  zq_key ctrl+s
  answer 'Tallenna nauha' Escape "$1, Ctrl+S cancelled"
  type_after 77

  zq_key ctrl+s
  id=$(zq_wait_window 'Tallenna nauha' 15) || zq_fail "$1: no save dialog"
  keyboard_on "$id" "$1, the open save dialog"
  sleep 0.3
  zq_key ctrl+a
  zq_type 'nauha.csv'
  answer 'Tallenna nauha' Return "$1, Ctrl+S saved"
  wait_file "$docs/nauha.csv" 10
  type_after 88

  zq_close_app
  local n
  for n in "${typed[@]}"; do
    grep -q "[ +] *$n"$'\r'"\$" "$app/zq-vudavu.log" || {
      cat -A "$app/zq-vudavu.log" >&2
      zq_fail "$1: $n typed after a box is not on the tape"
    }
  done
}

zq_start_x
echo "without a window manager"
round "no window manager"

echo "under icewm"
HOME=$ZQ_WORK zq_start_wm
round "icewm"

echo "PASS"
