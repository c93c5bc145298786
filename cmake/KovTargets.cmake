# Shared settings for every target of the project: warnings are errors on our own code only.
function(kov_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    # GCC 12 at -O3 warns of overlapping copies in `"text" + std::string&&` that cannot overlap
    # (GCC bug 105651); Release builds would not compile.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# A library of the core. The core links no Qt: a stray Qt include fails to build because no
# core target ever lists a Qt library.
function(kov_library target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    kov_warnings(${target})
endfunction()

# A session bus address that leads nowhere, for every test.
set(KOV_TEST_NO_SESSION_BUS "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kov-tests-have-no-session-bus")

# The CTest labels, one on every test: `unit` (the parts in the test's own process, fast: ./kov
# check runs them), `e2e` (whole programs over loopback), `display` (on displays of their own) and
# `package` (the Debian packages installed).
set(KOV_TEST_LABELS unit e2e display package)

# A GoogleTest executable registered with CTest, one test case per CTest test, each with the
# LABEL given.
function(kov_test target)
    cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
    if(NOT T_LABEL IN_LIST KOV_TEST_LABELS)
        message(FATAL_ERROR "kov_test(${target}) needs a LABEL out of ${KOV_TEST_LABELS}")
    endif()
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    kov_warnings(${target})
    # No test reaches the user's session bus: a test that wants one starts its own.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${T_LABEL}
                   ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${KOV_TEST_NO_SESSION_BUS}")
endfunction()
