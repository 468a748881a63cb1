#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The end of the session in the real desktop program under Xvfb: each way
# of being told to stop (a signal, a signal while the exit question is
# open, the display server killed) saves the tape and the settings as the
# close does, without the question, and ends the program.
#
# Usage: e2e_session_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin session "$@" -- Xvfb xdotool xwininfo

tape=(
  ''
  '           5'
  '+          3'
  '=          8'
  ' '
)
# 175x231 at (75, 724) on the 1280x1024 screen: the top is kept against the
# bottom edge.
settings=(
  '[ZQ-Vudavu]'
  'Paikka=75,-1300,175,231'
  'FontSize=12'
  'Nauhalaskin=0'
)

# run_case NAME HOW STATUS: HOW is term, hup, int (that signal), asking
# (SIGTERM while the exit question is open), nohup (SIGHUP to a program
# started with it ignored: it goes on, and SIGTERM ends it) or display (the
# X server killed).
run_case() {
  local name=$1 how=$2 status=$3 app=$ZQ_WORK/$1
  echo "$name"
  mkdir "$app"
  cp "$exe" "$app/zq-vudavu"
  [ -n "$ZQ_XVFB_PID" ] || zq_start_x
  # A background job of a script starts with SIGINT ignored; a terminal's
  # program has it at its default.
  if [ "$how" = nohup ]; then
    zq_start_app env --ignore-signal=HUP "$app/zq-vudavu"
  else
    zq_start_app env --default-signal=INT,HUP "$app/zq-vudavu"
  fi
  zq_type '5+3='
  case $how in
    term | hup | int) kill -"${how^^}" "$ZQ_APP_PID" ;;
    asking)
      zq_ask_close
      kill -TERM "$ZQ_APP_PID"
      ;;
    nohup)
      kill -HUP "$ZQ_APP_PID"
      sleep 0.5
      kill -0 "$ZQ_APP_PID" 2>/dev/null || zq_fail "$name: SIGHUP ended a program that ignores it"
      [ ! -e "$app/zq-vudavu.log" ] || zq_fail "$name: SIGHUP saved the tape"
      kill -TERM "$ZQ_APP_PID"
      ;;
    display)
      kill "$ZQ_XVFB_PID"
      wait "$ZQ_XVFB_PID" 2>/dev/null || true
      ZQ_XVFB_PID=
      ;;
  esac
  zq_wait_end "$status" "$name"
  expect_file "$app/zq-vudavu.log" "${tape[@]}"
  expect_file "$app/zq-vudavu.ini" "${settings[@]}"
  expect_folder "$app" zq-vudavu zq-vudavu.log zq-vudavu.jnl zq-vudavu.ini .zq-vudavu.log.lock
  if [ -n "$ZQ_XVFB_PID" ]; then
    zq_wait_gone "$ZQ_CAPTION" 5 || zq_fail "$name: a window stayed on the screen"
    zq_wait_gone "$ZQ_APP_TITLE" 5 || zq_fail "$name: the question box stayed on the screen"
  fi
}

# Ended by a signal the program still ends normally; only a lost display
# ends it with a failure status.
run_case sigterm term 0
run_case sighup hup 0
run_case sigint int 0
run_case sigterm-while-asking asking 0
run_case sighup-ignored nohup 0
run_case display-killed display 1

echo "PASS"
