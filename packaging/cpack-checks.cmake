# SPDX-License-Identifier: GPL-3.0-or-later
# Read by cpack before it builds the package.
if(NOT CPACK_PACKAGE_CONTACT)
    message(FATAL_ERROR "The Debian package needs its maintainer: configure with "
        "-DPACKAGE_MAINTAINER=\"Name <address>\" or set DEBFULLNAME and DEBEMAIL (see docs/development.md).")
endif()
