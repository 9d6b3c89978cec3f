#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package the way Debian builds packages, and prints its path.
#
#   packaging/build-package.sh [BUILD_DIR [CMAKE_OPTION...]]
#
# BUILD_DIR defaults to build-package/ in the source tree. The programs are
# compiled with Debian's flags, hardening included (dpkg-buildflags with
# DEB_BUILD_MAINT_OPTIONS=hardening=+all), and without the tests. Every time in
# the package is SOURCE_DATE_EPOCH, taken from the last commit's date unless
# it is given, so that two builds of one commit give the same bytes.
#
# The package needs its maintainer: set DEBFULLNAME and DEBEMAIL, or pass
# -DPACKAGE_MAINTAINER="Name <address>". Each run takes it afresh from its own
# environment and options, never from an earlier run in the same folder.
#
# It runs as any user; it needs Debian packages that only root can install,
# and when some are missing it names them with the command for root, and
# stops before building anything.
set -euo pipefail

# What building the package needs: what building the programs needs (as
# ./dev installs it), dpkg-dev for Debian's flags (dpkg-buildflags) and the
# libraries' packages (dpkg-shlibdeps), file for cpack's look at the
# programs, and git for the last commit's date.
needed=(cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools libgl-dev libxcb1-dev libfontconfig-dev
        fonts-wine dpkg-dev file)
[ -n "${SOURCE_DATE_EPOCH:-}" ] || needed+=(git)
missing=()
for package in "${needed[@]}"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
        || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "build-package: missing Debian packages: ${missing[*]}" >&2
    echo "build-package: install them as root, then run this again: apt-get install ${missing[*]}" >&2
    exit 1
fi

source=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$source/build-package}
shift || true
mkdir -p "$build"
build=$(cd "$build" && pwd)

if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    SOURCE_DATE_EPOCH=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || {
        echo "build-package: not a git checkout; set SOURCE_DATE_EPOCH to the release time" >&2
        exit 1
    }
fi
export SOURCE_DATE_EPOCH

# dpkg-buildflags maps the folder it runs in to "." in file names compiled
# into the programs; the build folder is mapped the same way.
flags() { (cd "$source" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS) -ffile-prefix-map=$build=."
ldflags=$(flags LDFLAGS)

# The build folder's cache keeps the maintainer of the last run, so it is set
# on every run: from DEBFULLNAME and DEBEMAIL, or empty (cpack then stops and
# says what is missing); a -DPACKAGE_MAINTAINER option given after the folder
# comes later and wins.
maintainer=
if [ -n "${DEBFULLNAME:-}" ] && [ -n "${DEBEMAIL:-}" ]; then
    maintainer="$DEBFULLNAME <$DEBEMAIL>"
fi

cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr "-DCMAKE_CXX_FLAGS=$cxxflags" "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" \
    "-DCMAKE_STRIP=$source/packaging/strip.sh" "-DPACKAGE_MAINTAINER=$maintainer" "$@" >&2
cmake --build "$build" >&2
rm -rf "$build/packages"
(cd "$build" && cpack >&2)
ls "$build"/packages/*.deb
