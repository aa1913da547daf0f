# Test helpers. Natively a test is a GoogleTest executable run directly; for Windows it is
# cross-compiled and run under Wine through CMAKE_CROSSCOMPILING_EMULATOR (scripts/wine-exec),
# one ctest test per executable because starting Wine per test case is slow. Every Wine test
# needs the "wine" fixture, which brings up the prefix, the persistent server and Xvfb once.

if(NOT QUILLET_TESTS)
    function(quillet_test)
    endfunction()
    return()
endif()

enable_testing()
if(NOT TARGET gtest_main)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

if(WIN32)
    set(QUILLET_WINE_DIR ${CMAKE_BINARY_DIR}/wine)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-exec ${QUILLET_WINE_DIR}
        CACHE STRING "" FORCE)
    add_test(NAME wine_up COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-harness up ${QUILLET_WINE_DIR})
    add_test(NAME wine_down COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-harness down ${QUILLET_WINE_DIR})
    set_tests_properties(wine_up PROPERTIES FIXTURES_SETUP wine TIMEOUT 180)
    set_tests_properties(wine_down PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
endif()

# A path as a Windows program under Wine sees it (Wine maps / to Z:).
function(quillet_wine_path out path)
    string(REPLACE "/" "\\" p "${path}")
    set(${out} "Z:${p}" PARENT_SCOPE)
endfunction()

# quillet_test(NAME <name> SOURCES <files...> LIBS <targets...> [ENV <VAR=value...>])
function(quillet_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;ENV" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gmock)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
    set_tests_properties(${T_NAME} PROPERTIES TIMEOUT 300)
    if(T_ENV)
        set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENV}")
    endif()
    if(WIN32)
        # A Windows program that dies under Wine (a stack overflow, say) can end with exit code 0 and
        # a cut output: the test passes only when GoogleTest itself said so, and fails when it said not.
        set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine
            PASS_REGULAR_EXPRESSION "\\[  PASSED  \\]"
            FAIL_REGULAR_EXPRESSION "\\[  FAILED  \\]")
    endif()
endfunction()

# quillet_tiny_disk(<fixture> <dir>): a 64 KiB tmpfs mounted on <dir> for the tests that need a full
# disk, brought up and down by the ctest fixture <fixture>. When the harness may not mount (not
# root), the folder is an ordinary one and the tests that need it skip.
function(quillet_tiny_disk fixture dir)
    add_test(NAME ${fixture}_up
        COMMAND sh -c "mkdir -p '${dir}' && { mountpoint -q '${dir}' || mount -t tmpfs -o size=64k tmpfs '${dir}' 2>/dev/null || true; }")
    add_test(NAME ${fixture}_down COMMAND sh -c "! mountpoint -q '${dir}' || umount '${dir}'")
    set_tests_properties(${fixture}_up PROPERTIES FIXTURES_SETUP ${fixture})
    set_tests_properties(${fixture}_down PROPERTIES FIXTURES_CLEANUP ${fixture})
endfunction()
