#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# What a screen reader finds in the real program: on a private Xvfb and a
# private session bus with the accessibility bus switched on, a11y_probe.py
# reads the program's accessible tree through AT-SPI while it types; then
# the buttons of the program's question box, which speak the desktop's
# language through Qt's own translations.
#
# Usage: a11y_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin a11y "$@" -- Xvfb xdotool xwininfo dbus-launch dbus-send
# Debian's own Python: pyatspi comes from its packages.
python=/usr/bin/python3
if ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "FAIL: $python cannot import pyatspi; tools/setup installs python3-pyatspi" >&2
  exit 1
fi
[ -x /usr/libexec/at-spi-bus-launcher ] ||
  { echo "FAIL: no at-spi-bus-launcher; tools/setup installs at-spi2-core" >&2; exit 1; }

bus_pid=
cleanup() {
  zq_cleanup
  # The accessibility bus and its registry end with the session bus.
  [ -z "$bus_pid" ] || kill "$bus_pid" 2>/dev/null || true
}
trap cleanup EXIT

mkdir "$ZQ_WORK/app"
cp "$exe" "$ZQ_WORK/app/zq-vudavu"

zq_start_x
export HOME=$ZQ_WORK/home XDG_CONFIG_HOME=$ZQ_WORK/home/.config
mkdir -p "$XDG_CONFIG_HOME"
eval "$(dbus-launch --sh-syntax)"
bus_pid=$DBUS_SESSION_BUS_PID
# What a desktop does when the user turns the screen reader on.
timeout 10 dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus \
  org.freedesktop.DBus.Properties.Set string:org.a11y.Status string:IsEnabled \
  variant:boolean:true >/dev/null || zq_fail "the accessibility bus could not be switched on"

zq_start_app "$ZQ_WORK/app/zq-vudavu"
timeout 60 "$python" "$here/a11y_probe.py" || zq_fail "a screen reader does not find what it should"
zq_close_app

[ -f /usr/share/qt6/translations/qtbase_fi.qm ] ||
  { echo "FAIL: Qt's translations are missing; tools/setup installs qt6-translations-l10n" >&2; exit 1; }
# LANG alone, as a desktop session sets it; no system locale is needed.
unset LANGUAGE LC_ALL LC_MESSAGES
for case in "fi_FI.UTF-8 OK Peru" "de_DE.UTF-8 OK Abbrechen" "C.UTF-8 OK Cancel"; do
  read -r lang ok cancel <<<"$case"
  echo "the question's buttons with LANG=$lang"
  LANG=$lang zq_start_app "$ZQ_WORK/app/zq-vudavu"
  timeout 60 "$python" "$here/a11y_probe.py" question "$ok" "$cancel" ||
    zq_fail "the question's buttons are not in the language of LANG=$lang"
  zq_wait_gone "$ZQ_APP_TITLE" 10 || zq_fail "the question box stayed open after Esc"
  zq_focus "$ZQ_WIN"
  zq_close_app
done
echo "PASS"
