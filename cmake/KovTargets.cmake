# Shared settings for every target of the project: warnings are errors on our own code only.
function(kov_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Werror)
    # GCC 12 at -O3 warns of overlapping copies in `"text" + std::string&&` that cannot overlap
    # (GCC bug 105651); Release builds would not compile.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
        target_compile_options(${target} PRIVATE -Wno-restrict)
    endif()
endfunction()

# A static library of ours, its headers found from src/.
function(kov_add_library target)
    add_library(${target} STATIC ${ARGN})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    kov_warnings(${target})
endfunction()

# A library of the core: plain C++, no Qt. kov_check_core_links stops the configuration when
# one of them links Qt, however indirectly.
function(kov_library target)
    kov_add_library(${target} ${ARGN})
    kov_core_target(${target})
endfunction()

# A library of the Qt desktop client: the dialogs' widgets and the shell.
function(kov_qt_library target)
    kov_add_library(${target} ${ARGN})
endfunction()

# Marks a target of the core that is not a kov_library (the terminal client's program).
function(kov_core_target target)
    set_property(GLOBAL APPEND PROPERTY KOV_CORE_TARGETS ${target})
endfunction()

# The first way from `item`, a target or link item, to a Qt library, in `result` ("" when there
# is none): the items along it, "a -> b -> Qt6::Widgets". `via` is the way to the item.
function(kov_qt_link_path item via result)
    set(${result} "" PARENT_SCOPE)
    # A static library passes its private links on as $<LINK_ONLY:...>.
    if(item MATCHES "^\\$<LINK_ONLY:(.+)>$")
        set(item ${CMAKE_MATCH_1})
    endif()
    if(via STREQUAL "")
        set(path ${item})
    else()
        set(path "${via} -> ${item}")
    endif()
    if(item MATCHES "^Qt[0-9]*::" OR item MATCHES "(^|/)libQt[0-9]")
        set(${result} "${path}" PARENT_SCOPE)
        return()
    endif()
    if(NOT TARGET ${item})
        return()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(imported)
        get_target_property(links ${item} INTERFACE_LINK_LIBRARIES)
    else()
        get_target_property(links ${item} LINK_LIBRARIES)
    endif()
    if(NOT links)
        return()
    endif()
    foreach(link IN LISTS links)
        kov_qt_link_path("${link}" "${path}" found)
        if(found)
            set(${result} "${found}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
endfunction()

# Called once every target is defined: no target of the core links Qt, directly or through
# another library.
function(kov_check_core_links)
    get_property(core GLOBAL PROPERTY KOV_CORE_TARGETS)
    foreach(target IN LISTS core)
        kov_qt_link_path(${target} "" found)
        if(found)
            message(FATAL_ERROR "${target} is a target of the core and links Qt: ${found}\n"
                "The core links no Qt (cmake/KovLayers.cmake); a Qt target is made with "
                "kov_qt_library and stays above the core.")
        endif()
    endforeach()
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
