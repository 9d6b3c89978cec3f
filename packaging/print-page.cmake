# SPDX-License-Identifier: GPL-3.0-or-later
# Makes a page to print from the teachers' guide: the parts of GUIDE marked
#   <!-- NAME: begin --> … <!-- NAME: end -->
# in their order, put into TEMPLATE where it says @CONTENT@, written to OUTPUT.
#
#   cmake -DGUIDE=… -DNAME=… -DTEMPLATE=… -DOUTPUT=… -P print-page.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${GUIDE}" rest)
set(begin "<!-- ${NAME}: begin -->")
set(end "<!-- ${NAME}: end -->")
string(LENGTH "${begin}" begin_length)
set(CONTENT "")
while(TRUE)
    string(FIND "${rest}" "${begin}" start)
    if(start EQUAL -1)
        break()
    endif()
    math(EXPR start "${start} + ${begin_length}")
    string(SUBSTRING "${rest}" ${start} -1 rest)
    string(FIND "${rest}" "${end}" stop)
    string(FIND "${rest}" "${begin}" next)
    if(stop EQUAL -1 OR (NOT next EQUAL -1 AND next LESS stop))
        message(FATAL_ERROR "${GUIDE}: a part marked ${begin} has no ${end} before the next")
    endif()
    string(SUBSTRING "${rest}" 0 ${stop} part)
    string(APPEND CONTENT "${part}")
    string(SUBSTRING "${rest}" ${stop} -1 rest)
endwhile()
if(CONTENT STREQUAL "")
    message(FATAL_ERROR "${GUIDE} has no part marked ${begin}")
endif()
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
