#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Qt Test executable with its test functions in reverse order: every
# function must pass whatever ran before it in the same process.
#
#   reversed.sh TEST-EXECUTABLE [QT-TEST-OPTION...]
set -eu
test=$1
shift
functions=$("$test" -functions | sed -n 's/()$//p' | tac)
[ -n "$functions" ] || { echo "FAIL: $test lists no test functions" >&2; exit 1; }
# shellcheck disable=SC2086 # one argument per function name
exec "$test" "$@" $functions
