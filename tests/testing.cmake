# SPDX-License-Identifier: GPL-3.0-or-later
# Kinds of tests, each a CTest label, and the programs each kind needs:
#
#   unit     in-process Qt Test executables on Qt's offscreen platform, and
#            shellcheck over the shell scripts
#   window   the real programs in real windows on a virtual display (Xvfb
#            with openbox), driven with xdotool, pictured with import and
#            held to a picture with compare; also started without a display
#            and with command-line options
#   a11y     the real programs as a screen reader sees them over AT-SPI,
#            read by a Python client on a private D-Bus session, and as Orca
#            reads them
#   package  the installed files, the manual pages and the Debian package,
#            with their checkers
#   sanitize the in-process tests once more, built with AddressSanitizer and
#            UndefinedBehaviorSanitizer in a build folder of their own
#            (sanitize/ in this one), where any finding fails the test
#
# `ctest -L unit` runs the quick ones. A kind whose programs are missing is
# named at configure time with what is missing; its tests are registered but
# disabled, so ctest lists them as not run, and a test cannot-run.KIND stands
# for them: in CI (CI set in the environment when the tests run) it fails,
# naming what is missing, elsewhere it is skipped.

set(TEST_KIND_unit_MISSING)

# The sanitize kind's build folder configures this project once more with
# SANITIZE_BUILD on: there the in-process tests are built with the
# sanitizers, and run from this folder's test run.
option(SANITIZE_BUILD "Build with the sanitizers, as the sanitize kind's own build folder" OFF)
set(SANITIZE_BINARY_DIR ${CMAKE_BINARY_DIR}/sanitize)
set(SANITIZE_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
# A finding ends the test with a report; the leaks that Qt, fontconfig and
# the D-Bus library keep until the end are theirs, not the project's.
set(SANITIZE_ENVIRONMENT
    "ASAN_OPTIONS=detect_leaks=0:abort_on_error=0:halt_on_error=1:detect_stack_use_after_return=1"
    "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1")
if(SANITIZE_BUILD)
    add_compile_options(${SANITIZE_FLAGS})
    add_link_options(${SANITIZE_FLAGS})
else()
    # Whether the compiler builds with both sanitizers, and what it builds
    # runs.
    include(CheckCXXSourceRuns)
    set(CMAKE_REQUIRED_FLAGS ${SANITIZE_FLAGS})
    list(JOIN CMAKE_REQUIRED_FLAGS " " CMAKE_REQUIRED_FLAGS)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${SANITIZE_FLAGS})
    set(CMAKE_REQUIRED_QUIET ON)
    check_cxx_source_runs("#include <vector>\nint main() { std::vector<int> v(2); return v[1]; }" SANITIZERS_RUN)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    unset(CMAKE_REQUIRED_QUIET)
    if(NOT SANITIZERS_RUN)
        set(TEST_KIND_sanitize_MISSING "a compiler and run-time libraries for -fsanitize=address,undefined")
    endif()
endif()

# find_test_programs(MISSING PROGRAM...): finds programs that tests need,
# each into the cache variable NAME_EXECUTABLE (dbus-run-session into
# DBUS_RUN_SESSION_EXECUTABLE), and sets MISSING to those not found.
function(find_test_programs result)
    set(missing)
    foreach(program IN LISTS ARGN)
        string(MAKE_C_IDENTIFIER "${program}" id)
        string(TOUPPER "${id}" id)
        find_program(${id}_EXECUTABLE ${program})
        if(NOT ${id}_EXECUTABLE)
            list(APPEND missing ${program})
        endif()
    endforeach()
    set(${result} ${missing} PARENT_SCOPE)
endfunction()

# test_kind_needs(KIND PROGRAM...): what a kind of test needs; notes what is
# missing.
function(test_kind_needs kind)
    find_test_programs(missing ${ARGN})
    set(TEST_KIND_${kind}_MISSING ${TEST_KIND_${kind}_MISSING} ${missing} PARENT_SCOPE)
endfunction()

# Python 3: small helpers of the window tests, and the screen-reader clients,
# which need the AT-SPI bindings that Debian installs for its own Python. An
# interpreter earlier on PATH without them (a virtual environment, say) is
# passed over when there is one with them.
function(python_with_atspi result candidate)
    execute_process(
        COMMAND ${candidate} -c "import gi; gi.require_version('Atspi', '2.0'); from gi.repository import Atspi"
        RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
    if(NOT status EQUAL 0)
        set(${result} FALSE PARENT_SCOPE)
    endif()
endfunction()
find_program(PYTHON3_WITH_ATSPI python3 VALIDATOR python_with_atspi)
if(PYTHON3_WITH_ATSPI AND NOT Python3_EXECUTABLE)
    set(Python3_EXECUTABLE ${PYTHON3_WITH_ATSPI})
endif()
find_package(Python3 COMPONENTS Interpreter)

test_kind_needs(window Xvfb openbox xdotool xprop xwininfo import compare)
if(NOT Python3_Interpreter_FOUND)
    list(APPEND TEST_KIND_window_MISSING python3)
endif()

set(TEST_KIND_a11y_MISSING ${TEST_KIND_window_MISSING})
test_kind_needs(a11y dbus-run-session)
if(Python3_Interpreter_FOUND AND NOT PYTHON3_WITH_ATSPI)
    list(APPEND TEST_KIND_a11y_MISSING "a Python 3 with the AT-SPI bindings (gi, Atspi 2.0)")
endif()

test_kind_needs(package dpkg-deb file desktop-file-validate appstreamcli lintian man lexgrog)

set(runnable unit)
foreach(kind window a11y package sanitize)
    if(TEST_KIND_${kind}_MISSING)
        list(JOIN TEST_KIND_${kind}_MISSING ", " missing)
        message(WARNING "The ${kind} tests cannot run here: not found: ${missing}. "
                        "They are registered but disabled; ./dev test installs what they need.")
    else()
        list(APPEND runnable ${kind})
    endif()
endforeach()
list(JOIN runnable ", " runnable)
message(STATUS "Tests that can run here: ${runnable}")

# The tools as the test scripts use them (tests/with-x.sh, tests/lib.sh,
# tests/atspi_client.py, tests/punctest-orca.sh).
set(TEST_TOOL_ENVIRONMENT
    "XVFB=${XVFB_EXECUTABLE}" "OPENBOX=${OPENBOX_EXECUTABLE}" "XDOTOOL=${XDOTOOL_EXECUTABLE}"
    "DBUS_RUN_SESSION=${DBUS_RUN_SESSION_EXECUTABLE}" "PYTHON3=${Python3_EXECUTABLE}")

# cannot_run(NAME KIND TESTS MISSING): the test cannot-run.NAME, of that kind,
# stands for the named tests that cannot run for what is missing.
function(cannot_run name kind tests missing)
    set(test cannot-run.${name})
    get_property(added GLOBAL PROPERTY CANNOT_RUN_TESTS)
    if(NOT test IN_LIST added)
        set_property(GLOBAL APPEND PROPERTY CANNOT_RUN_TESTS ${test})
        add_test(NAME ${test} COMMAND ${PROJECT_SOURCE_DIR}/tests/cannot-run.sh "${tests}" "${missing}")
        set_tests_properties(${test} PROPERTIES LABELS ${kind} SKIP_RETURN_CODE 77)
        set_property(GLOBAL APPEND PROPERTY TESTS_WITH_KIND ${test})
    endif()
endfunction()

# set_test_kind(KIND TEST... [NEEDS PROGRAM...] [LACKING WHAT...]): labels the
# tests with their kind, gives them the tools found above, and disables them
# when their kind cannot run here, or when a program that only these tests
# need is missing, or something else they need that the caller found missing
# (LACKING; each named at configure time, and by a cannot-run test).
function(set_test_kind kind)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "NEEDS;LACKING")
    set(tests ${arg_UNPARSED_ARGUMENTS})
    if(NOT kind MATCHES "^(unit|window|a11y|package|sanitize)$")
        message(FATAL_ERROR "unknown test kind ${kind}")
    endif()
    set_tests_properties(${tests} PROPERTIES LABELS ${kind})
    # No test uses a ready Wine folder the machine may have (the package
    # makes one): those that want one make their own.
    set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT
        PUNCTUATION_WINE_TEMPLATE=${PROJECT_BINARY_DIR}/no-wine-template)
    set_property(GLOBAL APPEND PROPERTY TESTS_WITH_KIND ${tests})
    if(NOT kind MATCHES "^(unit|sanitize)$")
        set_property(TEST ${tests} APPEND PROPERTY ENVIRONMENT ${TEST_TOOL_ENVIRONMENT})
    endif()
    find_test_programs(missing ${arg_NEEDS})
    list(APPEND missing ${arg_LACKING})
    if(missing AND NOT TEST_KIND_${kind}_MISSING)
        list(JOIN tests ", " names)
        list(JOIN missing ", " missing)
        message(WARNING "Cannot run ${names} here: not found: ${missing}. "
                        "Registered but disabled; ./dev test installs what it needs.")
        list(GET tests 0 first)
        cannot_run(${first} ${kind} "${names}" "${missing}")
    endif()
    if(TEST_KIND_${kind}_MISSING)
        list(JOIN TEST_KIND_${kind}_MISSING ", " kind_missing)
        cannot_run(${kind} ${kind} "the ${kind} tests" "${kind_missing}")
    endif()
    if(TEST_KIND_${kind}_MISSING OR missing)
        set_tests_properties(${tests} PROPERTIES DISABLED TRUE)
    endif()
endfunction()

# offscreen_platform(VARIABLE SCALE): QT_QPA_PLATFORM for Qt's offscreen
# platform with a screen of 1024x768 logical pixels at that scale factor (1,
# 1.5, 2 or 3), in VARIABLE: room for the windows as they are laid out, which
# the platform's own 800x600 screen would make scroll.
function(offscreen_platform variable scale)
    set(sizes "1=1024,768" "1.5=1536,1152" "2=2048,1536" "3=3072,2304")
    foreach(entry IN LISTS sizes)
        if(entry MATCHES "^${scale}=([0-9]+),([0-9]+)$")
            set(config ${PROJECT_BINARY_DIR}/offscreen-screen-${scale}.json)
            file(CONFIGURE OUTPUT ${config} CONTENT
                "{ \"screens\": [ { \"name\": \"offscreen\", \"x\": 0, \"y\": 0, \"width\": ${CMAKE_MATCH_1}, \"height\": ${CMAKE_MATCH_2} } ] }\n")
            set(${variable} "QT_QPA_PLATFORM=offscreen:configfile=${config}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no offscreen screen for scale ${scale}")
endfunction()

# add_unit_test(NAME TARGET): runs a Qt Test executable on Qt's offscreen
# platform, and as NAME.reversed once more with its test functions in reverse
# order: each function passes whatever ran before it. NAME.sanitize runs it
# as built in the sanitize kind's build folder (add_sanitize_build).
function(add_unit_test name target)
    offscreen_platform(platform 1)
    add_test(NAME ${name} COMMAND ${target})
    add_test(NAME ${name}.reversed COMMAND ${PROJECT_SOURCE_DIR}/tests/reversed.sh $<TARGET_FILE:${target}>)
    set_tests_properties(${name} ${name}.reversed PROPERTIES ENVIRONMENT "${platform}")
    set_test_kind(unit ${name} ${name}.reversed)
    if(NOT SANITIZE_BUILD)
        file(RELATIVE_PATH folder ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
        add_test(NAME ${name}.sanitize COMMAND ${SANITIZE_BINARY_DIR}/${folder}/$<TARGET_FILE_NAME:${target}>)
        set_tests_properties(${name}.sanitize PROPERTIES
            ENVIRONMENT "${platform};${SANITIZE_ENVIRONMENT}" FIXTURES_REQUIRED sanitize-build)
        set_test_kind(sanitize ${name}.sanitize)
        set_property(GLOBAL APPEND PROPERTY SANITIZE_TARGETS ${target})
    endif()
endfunction()

# add_sanitize_build(): after every add_unit_test, the target sanitized-tests
# (not built by default; ./dev test builds it) configures the sanitize kind's
# build folder and builds the in-process tests there, and the test
# sanitize.build, which the sanitize tests need first, brings it up to date.
function(add_sanitize_build)
    if(SANITIZE_BUILD)
        return()
    endif()
    get_property(targets GLOBAL PROPERTY SANITIZE_TARGETS)
    set(settings -DSANITIZE_BUILD=ON -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER})
    foreach(setting Qt6_DIR CMAKE_PREFIX_PATH)
        if(${setting})
            list(APPEND settings "-D${setting}=${${setting}}")
        endif()
    endforeach()
    if(TEST_KIND_sanitize_MISSING)
        add_custom_target(sanitized-tests
            COMMAND ${CMAKE_COMMAND} -E echo "No sanitize build: not found: ${TEST_KIND_sanitize_MISSING}.")
    else()
        cmake_host_system_information(RESULT cpus QUERY NUMBER_OF_LOGICAL_CORES)
        add_custom_target(sanitized-tests
            COMMAND ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${SANITIZE_BINARY_DIR} -G ${CMAKE_GENERATOR}
                --log-level=ERROR ${settings}
            COMMAND ${CMAKE_COMMAND} --build ${SANITIZE_BINARY_DIR} --parallel ${cpus} --target ${targets}
            USES_TERMINAL VERBATIM
            COMMENT "The in-process tests with the sanitizers, in ${SANITIZE_BINARY_DIR}")
    endif()
    add_test(NAME sanitize.build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --target sanitized-tests)
    set_tests_properties(sanitize.build PROPERTIES FIXTURES_SETUP sanitize-build)
    set_test_kind(sanitize sanitize.build)
endfunction()

# add_window_test(NAME TARGET): runs a Qt Test executable of a window on Qt's
# offscreen platform, once at the normal scale and once on screens scaled to
# 1.5, 2 and 3, where the layout must hold just the same.
function(add_window_test name target)
    add_unit_test(${name} ${target})
    foreach(scale 1.5 2 3)
        offscreen_platform(platform ${scale})
        add_test(NAME ${name}.scale-${scale} COMMAND ${target})
        set_tests_properties(${name}.scale-${scale} PROPERTIES ENVIRONMENT
            "${platform};QT_SCALE_FACTOR=${scale};QT_SCALE_FACTOR_ROUNDING_POLICY=PassThrough")
        set_test_kind(unit ${name}.scale-${scale})
    endforeach()
endfunction()

# check_test_kinds(): every test registered in the project has its kind.
function(check_test_kinds)
    get_property(with_kind GLOBAL PROPERTY TESTS_WITH_KIND)
    set(unlabelled)
    project_folders(directories)
    foreach(directory IN LISTS directories)
        get_directory_property(tests DIRECTORY ${directory} TESTS)
        foreach(test IN LISTS tests)
            if(NOT test IN_LIST with_kind)
                list(APPEND unlabelled ${test})
            endif()
        endforeach()
    endforeach()
    if(unlabelled)
        list(JOIN unlabelled ", " unlabelled)
        message(FATAL_ERROR "Tests without a kind: ${unlabelled}. Register them with add_unit_test or "
                            "add_window_test, or give them one with set_test_kind (tests/testing.cmake).")
    endif()
endfunction()
