# Shell folders and the folder picker. The clamp is portable and runs natively and under Wine.
quillet_test(NAME picker_clamp_test SOURCES picker_clamp_test.cpp LIBS qshell_core)
if(WIN32)
    quillet_test(NAME shell_folders_test SOURCES shell_folders_test.cpp LIBS qshell_win comctl32)
endif()
