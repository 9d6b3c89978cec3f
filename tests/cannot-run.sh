#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Stands in the test run for tests that cannot run here, because programs
# they need were not found when the build was configured.
#
#   cannot-run.sh TESTS MISSING
#
# In CI (CI set in the environment) it fails, naming the tests and what they
# miss: a run with a kind of test left out must not pass. On a developer's
# machine it is skipped (exit code 77), as configure already warned.
set -eu
echo "Cannot run $1: not found: $2 (./dev test installs what they need)."
case ${CI:-} in
'' | false | 0) exit 77 ;;
*) exit 1 ;;
esac
