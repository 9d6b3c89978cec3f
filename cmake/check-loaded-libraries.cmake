# SPDX-License-Identifier: GPL-3.0-or-later
# What the programs of the folders without windows really load, read after
# the build: the libraries the dynamic loader brings in for each, as ldd
# lists them, the ones they need themselves included. A program fails where
# it loads a library it must not (a link that no link item shows, or a
# library that needs it).
#
#   cmake -DPROGRAMS=FILE -P check-loaded-libraries.cmake
#
# FILE has a line per program: its path, "|", and the names of the
# libraries it must not load, as the linker names them (Qt6Gui,xcb).
cmake_minimum_required(VERSION 3.25)
if(NOT PROGRAMS OR NOT EXISTS "${PROGRAMS}")
    message(FATAL_ERROR "no list of programs: ${PROGRAMS}")
endif()
find_program(LDD ldd REQUIRED)
file(STRINGS "${PROGRAMS}" lines)
set(wrong)
set(checked 0)
foreach(line IN LISTS lines)
    if(NOT line MATCHES "^(.+)\\|(.*)$")
        continue()
    endif()
    set(program ${CMAKE_MATCH_1})
    string(REPLACE "," ";" forbidden "${CMAKE_MATCH_2}")
    if(NOT EXISTS "${program}")
        list(APPEND wrong "${program} is not built")
        continue()
    endif()
    execute_process(COMMAND ${LDD} "${program}" RESULT_VARIABLE status OUTPUT_VARIABLE loaded ERROR_VARIABLE error)
    if(NOT status EQUAL 0)
        list(APPEND wrong "ldd could not read ${program}: ${error}")
        continue()
    endif()
    math(EXPR checked "${checked} + 1")
    string(REPLACE "\n" ";" loaded "${loaded}")
    foreach(entry IN LISTS loaded)
        # "\tlibQt6Gui.so.6 => /usr/lib/.../libQt6Gui.so.6 (0x...)"
        if(NOT entry MATCHES "^[ \t]*lib([^ \t/]+)\\.so[^ \t]*")
            continue()
        endif()
        set(name ${CMAKE_MATCH_1})
        if(name IN_LIST forbidden)
            cmake_path(GET program FILENAME file)
            string(STRIP "${entry}" entry)
            list(APPEND wrong "${file} loads ${entry}")
        endif()
    endforeach()
endforeach()
if(wrong)
    list(JOIN wrong "\n  " wrong)
    message(FATAL_ERROR "Libraries loaded where there are no windows (cmake/folders.cmake, check_no_widgets):\n  ${wrong}")
endif()
if(checked EQUAL 0)
    message(FATAL_ERROR "no program read from ${PROGRAMS}")
endif()
message(STATUS "${checked} programs load neither Qt Gui nor Qt Widgets, nor what is not theirs")
