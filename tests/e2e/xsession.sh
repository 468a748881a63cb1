# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# shellcheck shell=bash
# Driving the real zq-vudavu on a private X server, for the end-to-end test
# and tools/screenshots. Sourced, not run. Every wait has a deadline, so a
# program that hangs makes a clear failure instead of a stuck run.
#
# The caller sets ZQ_WORK (a private scratch folder) and traps zq_cleanup.

ZQ_CAPTION='ZQ-Vudavu'  # the main window
ZQ_APP_TITLE='ZQ Vudavu' # the caption of the program's message boxes

ZQ_APP_PID=
ZQ_XVFB_PID=
ZQ_WM_PID=

zq_fail() {
  echo "FAIL: $*" >&2
  zq_diagnose >&2
  exit 1
}

# What the screen and the program looked like, to make a failure readable.
zq_diagnose() {
  if [ -n "${DISPLAY:-}" ] && [ -n "$ZQ_XVFB_PID" ]; then
    echo "-- windows on $DISPLAY:"
    timeout 5 xwininfo -root -tree 2>&1 | sed -n '1,40p'
  fi
  if [ -s "${ZQ_WORK:-/nonexistent}/app.out" ]; then
    echo "-- the program's output:"
    sed -n '1,40p' "$ZQ_WORK/app.out"
  fi
}

zq_need_tools() {
  local t missing=()
  for t in "$@"; do
    command -v "$t" >/dev/null 2>&1 || missing+=("$t")
  done
  if [ ${#missing[@]} -ne 0 ]; then
    echo "FAIL: missing ${missing[*]}; tools/setup installs them" >&2
    exit 1
  fi
}

# The start every end-to-end script shares: zq_begin NAME "$@" -- TOOL...
# takes the script's one argument, the program, into exe; checks the tools;
# makes the scratch folder ZQ_WORK, removed at exit.
zq_begin() {
  local name=$1 args=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    args+=("$1")
    shift
  done
  [ $# -gt 0 ] && shift
  [ ${#args[@]} -eq 1 ] || { echo "usage: $0 PATH/TO/zq-vudavu" >&2; exit 2; }
  exe=${args[0]}
  [ -x "$exe" ] || { echo "FAIL: $exe is not an executable" >&2; exit 1; }
  zq_need_tools "$@"
  ZQ_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zq-e2e-$name.XXXXXX")
  trap zq_cleanup EXIT
  trap 'exit 130' INT TERM HUP PIPE
}

zq_cleanup() {
  if [ -n "$ZQ_WM_PID" ] && kill -0 "$ZQ_WM_PID" 2>/dev/null; then
    kill "$ZQ_WM_PID" 2>/dev/null || true
    wait "$ZQ_WM_PID" 2>/dev/null || true
  fi
  ZQ_WM_PID=
  if [ -n "$ZQ_APP_PID" ] && kill -0 "$ZQ_APP_PID" 2>/dev/null; then
    kill "$ZQ_APP_PID" 2>/dev/null || true
    sleep 0.2
    kill -9 "$ZQ_APP_PID" 2>/dev/null || true
  fi
  if [ -n "$ZQ_XVFB_PID" ] && kill -0 "$ZQ_XVFB_PID" 2>/dev/null; then
    kill "$ZQ_XVFB_PID" 2>/dev/null || true
    wait "$ZQ_XVFB_PID" 2>/dev/null || true
  fi
  ZQ_APP_PID=
  ZQ_XVFB_PID=
  if [ -n "${ZQ_WORK:-}" ] && [ -d "$ZQ_WORK" ]; then
    rm -rf -- "$ZQ_WORK"
  fi
}

# A home of its own, so the documents folder (set as docs) is ours, and a
# print server that is not there, so no printer of the machine is ever seen:
# Enter in the print dialog prints to a PDF file there.
zq_home_without_printer() {
  export HOME=$ZQ_WORK/home
  export XDG_CONFIG_HOME=$HOME/.config
  docs=$HOME/Documents
  mkdir -p "$docs" "$XDG_CONFIG_HOME"
  export CUPS_SERVER=$ZQ_WORK/no-cups.sock
  unset PRINTER LPDEST
}

# A private Xvfb of 1280x1024 (or ZQ_SCREEN, WIDTHxHEIGHT) on a display
# number it picks itself, so that parallel runs never collide; sets DISPLAY.
zq_start_x() {
  local dfile=$ZQ_WORK/display n=''
  : >"$dfile"
  Xvfb -displayfd 3 -screen 0 "${ZQ_SCREEN:-1280x1024}x24" -nolisten tcp -noreset \
    3>"$dfile" >"$ZQ_WORK/xvfb.out" 2>&1 &
  ZQ_XVFB_PID=$!
  for _ in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$dfile" 2>/dev/null; then
      n=$(head -n 1 "$dfile")
      break
    fi
    kill -0 "$ZQ_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    sed -n '1,20p' "$ZQ_WORK/xvfb.out" >&2
    zq_fail "Xvfb did not start within 10 s"
  fi
  export DISPLAY=":$n"
  # Only the X server: no Wayland, no leftovers of the caller's session.
  unset WAYLAND_DISPLAY XAUTHORITY
  export QT_QPA_PLATFORM=xcb
  export XDG_RUNTIME_DIR=$ZQ_WORK/runtime
  mkdir -p -m 700 "$XDG_RUNTIME_DIR"
}

# icewm on the private display, with its task bar and notification area;
# waits until it manages windows.
zq_start_wm() {
  icewm >"$ZQ_WORK/wm.out" 2>&1 &
  ZQ_WM_PID=$!
  for _ in $(seq 100); do
    if timeout 2 xwininfo -root -tree 2>/dev/null | grep -q '"SystemTray"'; then
      return 0
    fi
    kill -0 "$ZQ_WM_PID" 2>/dev/null || break
    sleep 0.1
  done
  sed -n '1,20p' "$ZQ_WORK/wm.out" >&2
  zq_fail "icewm did not start within 10 s"
}

# zq_start_app EXE: starts it and waits for its window; sets ZQ_WIN. More
# words make the command, the program last (env with its options, say).
zq_start_app() {
  "$@" >>"$ZQ_WORK/app.out" 2>&1 &
  ZQ_APP_PID=$!
  ZQ_WIN=$(zq_wait_window "$ZQ_CAPTION" 15) ||
    zq_fail "no window \"$ZQ_CAPTION\" within 15 s of starting $*"
  zq_focus "$ZQ_WIN"
}

# zq_wait_window CAPTION SECONDS: prints the id of the program's visible
# window of exactly that caption.
zq_wait_window() {
  local id
  for _ in $(seq $(($2 * 10))); do
    kill -0 "$ZQ_APP_PID" 2>/dev/null || return 1
    id=$(timeout 2 xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# zq_wait_gone CAPTION SECONDS: until no visible window has that caption.
zq_wait_gone() {
  for _ in $(seq $(($2 * 10))); do
    if ! timeout 2 xdotool search --onlyvisible --name "^$1\$" >/dev/null 2>&1; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Without a window manager nobody hands out the focus: the keys go where it is set.
zq_focus() {
  timeout 5 xdotool windowfocus --sync "$1" ||
    zq_fail "could not give the keyboard focus to window $1"
}

zq_type() {
  timeout 20 xdotool type --delay 30 "$1" || zq_fail "xdotool could not type \"$1\""
}

zq_key() {
  timeout 10 xdotool key --delay 30 "$@" || zq_fail "xdotool could not press $*"
}

# zq_clipboard_is TEXT: waits until the clipboard holds exactly TEXT.
zq_clipboard_is() {
  local got=''
  for _ in $(seq 50); do
    got=$(timeout 2 xclip -o -selection clipboard 2>/dev/null) || got=
    [ "$got" = "$1" ] && return 0
    sleep 0.1
  done
  zq_fail "the clipboard holds \"$got\", expected \"$1\""
}

# The question box of Alt+F4, found by its caption. Alt is held until the
# box is there, as a person holds it: under a window manager the program
# sees a close request, which must find Alt still down.
zq_ask_close() {
  timeout 10 xdotool keydown alt key F4 || zq_fail "xdotool could not press Alt+F4"
  ZQ_BOX=$(zq_wait_window "$ZQ_APP_TITLE" 10) || {
    timeout 5 xdotool keyup alt || true
    zq_fail "Alt+F4 showed no question box \"$ZQ_APP_TITLE\" within 10 s"
  }
  timeout 5 xdotool keyup alt || zq_fail "xdotool could not release Alt"
  zq_focus "$ZQ_BOX"
}

# zq_wait_end STATUS WHAT: the program ends within 10 s with that status.
zq_wait_end() {
  local st=0
  for _ in $(seq 100); do
    kill -0 "$ZQ_APP_PID" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$ZQ_APP_PID" 2>/dev/null; then
    kill -9 "$ZQ_APP_PID" 2>/dev/null || true
    zq_fail "the program was still running 10 s after $2; killed"
  fi
  wait "$ZQ_APP_PID" || st=$?
  ZQ_APP_PID=
  [ "$st" -eq "$1" ] || zq_fail "after $2 the program ended with status $st, expected $1"
}

# Alt+F4, then Enter for OK; the program must end, with status 0.
zq_close_app() {
  zq_ask_close
  zq_key Return
  zq_wait_end 0 "Alt+F4 and Enter"
}

# expect_file FILE LINE...: FILE holds exactly these lines, each ending in CR LF.
expect_file() {
  local file=$1
  shift
  [ -f "$file" ] || zq_fail "$(basename "$file") was not written"
  printf '%s\r\n' "$@" >"$ZQ_WORK/expected"
  if ! cmp -s "$ZQ_WORK/expected" "$file"; then
    echo "-- $(basename "$file"), expected and found (cat -A):" >&2
    diff -u <(cat -A "$ZQ_WORK/expected") <(cat -A "$file") >&2 || true
    zq_fail "$(basename "$file") does not hold the expected bytes"
  fi
}

# expect_folder DIR NAME...: DIR holds exactly these names.
expect_folder() {
  local dir=$1 got want
  shift
  got=$(find "$dir" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | tr '\n' ' ')
  want=$(printf '%s\n' "$@" | sort | tr '\n' ' ')
  [ "$got" = "$want" ] || zq_fail "$dir holds: $got; expected: $want"
}
