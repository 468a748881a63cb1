#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2025-2026 ZQ-Vudavu developers
# SPDX-License-Identifier: GPL-3.0-or-later

# Printing and saving the tape in the real desktop program under Xvfb: Ctrl+P
# and Enter print to a PDF in the documents folder of a temporary home (no
# printer is installed); Ctrl+S, a name typed and Enter save it as CSV. A
# line picked on the tape does not cut either.
#
# Usage: print_test.sh PATH/TO/zq-vudavu
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=xsession.sh
. "$here/xsession.sh"

zq_begin print "$@" -- Xvfb xdotool xwininfo pdftotext pdfinfo

app=$ZQ_WORK/app
mkdir "$app"
cp "$exe" "$app/zq-vudavu"
zq_home_without_printer

# wait_file FILE SECONDS: until FILE exists and is not empty.
wait_file() {
  for _ in $(seq $(($2 * 10))); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# dialog CAPTION: waits for the program's dialog of that caption and focuses it.
dialog() {
  local id
  id=$(zq_wait_window "$1" 15) || zq_fail "no dialog \"$1\" within 15 s"
  zq_focus "$id"
  sleep 0.3
}

zq_start_x
zq_start_app "$app/zq-vudavu"
zq_type '5+3=12.5*2='
# A line picked on the tape: printing and saving still take the whole tape.
zq_key Up Up Up

echo "Ctrl+P, Enter: a PDF in the documents folder"
pdf=$docs/nauha-$(date +%Y-%m-%d).pdf
zq_key ctrl+p
dialog 'Tulosta nauha'
zq_key Return
wait_file "$pdf" 20 || zq_fail "no $(basename "$pdf") in the documents folder"
sleep 0.5
pages=$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')
[ "$pages" = 1 ] || zq_fail "the PDF has $pages pages, expected 1"
text=$(pdftotext -layout "$pdf" - | tr -d '\f' | tr -s ' ' | sed 's/^ //; s/ $//' | grep -v '^$')
expected=$(printf '%s\n' 'ZQ-Vudavu '"$(date +%-d.%-m.%Y)"' klo' '5' '+ 3' '= 8' '12.5' '* 2' '= 25')
got=$(printf '%s\n' "$text" | sed '1s/ klo .*/ klo/')
[ "$got" = "$expected" ] || {
  printf -- '-- expected:\n%s\n-- found:\n%s\n' "$expected" "$text" >&2
  zq_fail "the printed page does not hold the tape"
}
printf '%s\n' "$text" | head -n 1 | grep -q 'sivu 1/1$' || zq_fail "no \"sivu 1/1\" in the header"

echo "Ctrl+S, a name, Enter: the CSV file"
zq_focus "$ZQ_WIN"
zq_key ctrl+s
dialog 'Tallenna nauha'
zq_key ctrl+a
zq_type 'raportti.csv'
zq_key Return
wait_file "$docs/raportti.csv" 10 || zq_fail "no raportti.csv in the documents folder"
printf '%s\r\n' 'merkki,luku' ',5' '+,3' '=,8' ',12.5' '*,2' '=,25' >"$ZQ_WORK/expected.csv"
cmp -s "$ZQ_WORK/expected.csv" "$docs/raportti.csv" || {
  diff -u <(cat -A "$ZQ_WORK/expected.csv") <(cat -A "$docs/raportti.csv") >&2 || true
  zq_fail "raportti.csv does not hold the expected bytes"
}

# Nothing else was left in the folder: no half-written new files.
got=$(find "$docs" -mindepth 1 -printf '%f\n' | sort | tr '\n' ' ')
[ "$got" = "$(basename "$pdf") raportti.csv " ] || zq_fail "the documents folder holds: $got"

zq_focus "$ZQ_WIN"
zq_close_app
echo "PASS"
