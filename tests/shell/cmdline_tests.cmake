# Command splitting and quoting: natively and under Wine. Program start: under Wine.
quillet_test(NAME cmdline_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/cmdline_test.cpp LIBS qshell_core)
if(WIN32)
    quillet_test(NAME shell_execute_test SOURCES ${CMAKE_CURRENT_LIST_DIR}/shell_execute_test.cpp LIBS qshell_win)
endif()
