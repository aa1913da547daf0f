# quillet_delay_load(<target> <dll base names...>)
# The editor's DLLs (common controls, dialogs, COM, imaging) are loaded only when the editor
# needs them: an unattended launch then pays for none of them at start. The delay-import
# libraries are made from the toolchain's own import libraries; the loader helper comes from
# mingw-w64's runtime. A function missing from a delay library falls back to the ordinary
# import, which the imports test then reports.
function(quillet_delay_load target)
    find_program(QUILLET_DLLTOOL NAMES ${QUILLET_MINGW_TRIPLE}-dlltool REQUIRED)
    set(kill_at OFF)
    if(CMAKE_SIZEOF_VOID_P EQUAL 4)
        set(kill_at ON)
    endif()
    set(libs)
    file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/delayload)
    foreach(dll ${ARGN})
        set(out ${CMAKE_BINARY_DIR}/delayload/lib${dll}_delay.a)
        # Made once, by the first program that asks; later ones only depend on it.
        if(NOT TARGET delayload_${dll})
            find_library(import_${dll} NAMES lib${dll}.a ${dll} REQUIRED NO_CACHE)
            add_custom_command(OUTPUT ${out}
                COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DDLLTOOL=${QUILLET_DLLTOOL} -DIMPORT_LIB=${import_${dll}}
                        -DDLL=${dll}.dll -DDEF=${CMAKE_BINARY_DIR}/delayload/${dll}.def -DOUT=${out}
                        -DKILL_AT=${kill_at} -P ${CMAKE_SOURCE_DIR}/cmake/make-delay-lib.cmake
                DEPENDS ${CMAKE_SOURCE_DIR}/cmake/make-delay-lib.cmake
                COMMENT "Delay-import library for ${dll}.dll" VERBATIM)
            add_custom_target(delayload_${dll} DEPENDS ${out})
        endif()
        add_dependencies(${target} delayload_${dll})
        list(APPEND libs ${out})
    endforeach()
    # After the project's own libraries, before the ordinary import libraries that they pull in.
    target_link_libraries(${target} PRIVATE ${libs})
endfunction()
