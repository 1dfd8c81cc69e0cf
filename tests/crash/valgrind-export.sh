#!/usr/bin/env bash
# A full export of the sample school under valgrind memcheck: no memory error and no leak of ours.
# Usage: valgrind-export.sh VALGRIND PROGRAM SUPPRESSIONS WORKDIR   (ODBCINI names the sample's DSN)
set -euo pipefail
valgrind=$1 program=$2 suppressions=$3 work=$4
rm -rf "$work"
mkdir -p "$work/home"
status=0
# The regular-expression JIT's vector code reads past the end of short subjects on purpose (file names
# matched by QDir name filters); memcheck cannot see that those bytes never decide a match.
HOME=$work/home LC_ALL=C.UTF-8 QT_ENABLE_REGEXP_JIT=0 "$valgrind" --error-exitcode=1 --leak-check=full --num-callers=40 \
  --suppressions="$suppressions" --log-file="$work/memcheck.log" \
  "$program" run --all --path "$work/export" --logpath "$work/logs" --dsn ArdentisSample --user u \
  --pwdencode 00 --school 12 --log consoleoff >"$work/stdout" 2>"$work/stderr" || status=$?
if [ "$status" -ne 0 ] || ! grep -q '^bridge_complete' "$work/stdout"; then
  echo "exit code $status"
  tail -n 20 "$work/stderr"
  cat "$work/memcheck.log"
  exit 1
fi
grep -E 'ERROR SUMMARY|definitely lost' "$work/memcheck.log"
