#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# PROGRAM's command line, answered without a display: --help and --version
# print on stdout and end with 0; anything else is one line on stderr and
# exit code 2. Nothing opens a window.
#
#   command-line.sh PROGRAM VERSION
set -uo pipefail
program=$1 version=$2
name=$(basename "$program")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

# check EXPECTED_CODE STDOUT_PATTERN STDERR_PATTERN ARGUMENT...: an empty
# pattern means that stream stays empty; patterns are fixed strings.
check() {
    local code=$1 out_pattern=$2 err_pattern=$3
    shift 3
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
    local rc=$? problem=
    [ "$rc" -eq "$code" ] || problem="exit code $rc, not $code"
    if [ -z "$out_pattern" ]; then
        [ ! -s "$work/out" ] || problem+=" stdout not empty"
    else
        grep -qF -- "$out_pattern" "$work/out" || problem+=" stdout lacks '$out_pattern'"
    fi
    if [ -z "$err_pattern" ]; then
        [ ! -s "$work/err" ] || problem+=" stderr not empty"
    else
        grep -qF -- "$err_pattern" "$work/err" || problem+=" stderr lacks '$err_pattern'"
        [ "$(wc -l <"$work/err")" -eq 1 ] || problem+=" stderr is not one line"
    fi
    if [ -n "$problem" ]; then
        echo "FAIL: $name $*: $problem"
        sed 's/^/  out: /' "$work/out"; sed 's/^/  err: /' "$work/err"
        failed=1
    else
        echo "ok: $name $*"
    fi
}

help_usage="Выкарыстанне: $name [ПАРАМЕТР]"
unknown="$name: невядомы параметр"
check 0 "$help_usage" "" --help
check 0 "  -v, --version  Паказаць нумар версіі і выйсці." "" -h
check 0 "$name $version" "" --version
check 0 "$name $version" "" -v
check 2 "" "$unknown «--fullscreen»; спіс параметраў: $name --help" --fullscreen
check 2 "" "$unknown «-x»" -x
check 2 "" "$unknown «--version=2»" --version=2
check 2 "" "$unknown «extra»" extra
check 2 "" "$unknown «-platform»" -platform xcb
check 2 "" "$unknown «--»" --
check 2 "" "$unknown «--»" -- --version
# The version answer is that one line.
[ "$(env -u DISPLAY "$program" --version)" = "$name $version" ] || { echo "FAIL: --version prints more than one line"; failed=1; }
exit $failed
