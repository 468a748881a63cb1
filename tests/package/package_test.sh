#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# The Debian package as a user meets it: built by tools/package, installed
# with apt-get, the program started from the search path by an unprivileged
# user on a private Xvfb, a calculation typed and the window closed; the
# tape and the settings must be in that user's own folders, nothing beside
# the program. Root's start too: its files go to its own folders, never into
# /usr/bin. The package is removed again at the end, also on a failure.
#
# Usage: tests/package/package_test.sh   (as root: it installs the package)
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
# shellcheck source=../e2e/xsession.sh
. "$top/tests/e2e/xsession.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "SKIP: the package test installs the package into the system, which needs root"
  exit 0
fi
zq_need_tools Xvfb xdotool xwininfo runuser apt-get dpkg-deb

# One package test at a time on a machine: each installs and removes the
# same package.
exec 9>/run/lock/zq-vudavu-package-test
flock -w 900 9 || { echo "FAIL: another package test held the lock for 15 minutes" >&2; exit 1; }
if dpkg-query -W -f='${Status}' zq-vudavu 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIP: zq-vudavu is installed on this machine already; the test would remove it"
  exit 0
fi

ZQ_WORK=$(mktemp -d "${TMPDIR:-/tmp}/zq-package.XXXXXX")
installed=
cleanup() {
  zq_cleanup
  if [ -n "$installed" ]; then
    DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y zq-vudavu >/dev/null 2>&1 ||
      echo "FAIL: the package could not be removed again; remove it with apt-get remove zq-vudavu" >&2
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP PIPE

echo "build the package"
deb=$("$top/tools/package" | tail -n 1)
[ -f "$deb" ] || zq_fail "tools/package made no package"

echo "install it: apt-get install $deb"
installed=yes
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb" \
  >"$ZQ_WORK/apt.out" 2>&1 || { cat "$ZQ_WORK/apt.out" >&2; zq_fail "apt-get could not install $deb"; }
for f in /usr/bin/zq-vudavu /usr/share/applications/zq-vudavu.desktop \
  /usr/share/metainfo/fi.zqvudavu.ZQVudavu.metainfo.xml /usr/share/doc/zq-vudavu/copyright; do
  [ -f "$f" ] || zq_fail "the package did not install $f"
done
for size in 16 24 32 48 64 128 256; do
  f=/usr/share/icons/hicolor/${size}x$size/apps/zq-vudavu.png
  [ -f "$f" ] || zq_fail "the package did not install $f"
done
# Checked in the package: a machine may be set to leave manual pages out.
# Listed to a file first: grep -q would stop reading, and dpkg-deb then fails.
dpkg-deb -c "$deb" >"$ZQ_WORK/contents"
grep -q ' \./usr/share/man/man1/zq-vudavu\.1\.gz$' "$ZQ_WORK/contents" ||
  zq_fail "the package holds no manual page"
grep -qx 'License: GPL-3.0-or-later' /usr/share/doc/zq-vudavu/copyright ||
  zq_fail "/usr/share/doc/zq-vudavu/copyright names no licence GPL-3.0-or-later"

# The user: nobody, with a home of its own in the scratch folder.
user=nobody
chmod 755 "$ZQ_WORK"
home=$ZQ_WORK/home
runtime=$ZQ_WORK/user-runtime
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
chown "$user:" "$home" "$runtime"

zq_start_x

# as_user [VAR=VALUE...]: writes the launcher that starts the installed
# program as the user would, with only the session's variables and these
# (XDG_RUNTIME_DIR left out when $runtime is empty).
as_user() {
  {
    echo '#!/bin/sh'
    printf 'exec runuser -u %s -- env -i DISPLAY=%q HOME=%q' "$user" "$DISPLAY" "$home"
    [ -z "$runtime" ] || printf ' XDG_RUNTIME_DIR=%q' "$runtime"
    printf ' PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=xcb'
    [ $# -eq 0 ] || printf ' %q' "$@"
    echo ' zq-vudavu'
  } >"$ZQ_WORK/launch"
  chmod 755 "$ZQ_WORK/launch"
}

# expect_files TAPE SETTINGS LAST: both written, the user's own, the tape
# ending in LAST and then the new current line.
expect_files() {
  local tape=$1 settings=$2 last=$3 f
  for f in "$tape" "$settings"; do
    [ -f "$f" ] || zq_fail "the program did not write $f"
    [ "$(stat -c %U "$f")" = "$user" ] || zq_fail "$f belongs to $(stat -c %U "$f"), not $user"
  done
  [ "$(tail -n 2 "$tape" | head -n 1 | tr -d '\r')" = "$last" ] ||
    zq_fail "$tape does not end with \"$last\": $(tr -d '\r' <"$tape" | tail -n 3 | tr '\n' '|')"
  grep -q '^Paikka=' "$settings" || zq_fail "$settings holds no placement"
  grep -q '^\[ZQ-Vudavu\]' "$settings" || zq_fail "$settings has no section [ZQ-Vudavu]"
}

expect_nothing_beside_the_program() {
  local f
  for f in /usr/bin/zq-vudavu.log /usr/bin/zq-vudavu.ini /usr/bin/.zq-vudavu.log.lock; do
    [ ! -e "$f" ] || zq_fail "$f was written beside the program"
  done
}

echo "the user's default folders"
as_user
zq_start_app "$ZQ_WORK/launch"
zq_type '5+3='
zq_close_app
expect_files "$home/.local/share/zq-vudavu/zq-vudavu.log" \
  "$home/.config/zq-vudavu/zq-vudavu.ini" '=          8'
expect_nothing_beside_the_program

echo "the folders of XDG_DATA_HOME and XDG_CONFIG_HOME"
as_user "XDG_DATA_HOME=$home/data" "XDG_CONFIG_HOME=$home/settings"
zq_start_app "$ZQ_WORK/launch"
zq_type '6*7='
zq_close_app
expect_files "$home/data/zq-vudavu/zq-vudavu.log" "$home/settings/zq-vudavu/zq-vudavu.ini" \
  '=         42'
expect_nothing_beside_the_program

# Root may write into /usr/bin; its files go to its own folders all the same,
# with XDG_RUNTIME_DIR set or not (su, ssh).
echo "root"
user=root
home=$ZQ_WORK/root-home
runtime=$ZQ_WORK/root-runtime
mkdir -p "$home" "$runtime"
chmod 700 "$runtime"
as_user
zq_start_app "$ZQ_WORK/launch"
zq_type '2*3='
zq_close_app
expect_files "$home/.local/share/zq-vudavu/zq-vudavu.log" "$home/.config/zq-vudavu/zq-vudavu.ini" \
  '=          6'
expect_nothing_beside_the_program
runtime=
as_user
zq_start_app "$ZQ_WORK/launch"
zq_type '4*5='
zq_close_app
expect_files "$home/.local/share/zq-vudavu/zq-vudavu.log" "$home/.config/zq-vudavu/zq-vudavu.ini" \
  '=         20'
expect_nothing_beside_the_program

echo "remove the package"
DEBIAN_FRONTEND=noninteractive apt-get remove --purge -y zq-vudavu >"$ZQ_WORK/apt.out" 2>&1 ||
  { cat "$ZQ_WORK/apt.out" >&2; zq_fail "apt-get could not remove the package"; }
installed=
[ ! -e /usr/bin/zq-vudavu ] || zq_fail "/usr/bin/zq-vudavu is still there after the package was removed"
echo "PASS"
