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

# A GoogleTest executable registered with CTest, one test case per CTest test.
function(kov_test target)
    cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${target} ${T_SOURCES})
    target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    kov_warnings(${target})
    # No test reaches the user's session bus: a test that wants one starts its own.
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60
        PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${KOV_TEST_NO_SESSION_BUS}")
endfunction()
