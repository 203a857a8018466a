# The updater's system libraries (WinHTTP, CNG and the Base64 helper of crypt32) are first called by an
# update check, at the earliest 20 seconds after start-up. Imported normally, the loader maps them and
# everything they pull in before the first card is drawn; delay-loaded, they are mapped on the first
# call instead (on the update worker thread).
#
#   sorvin_delay_imports(<target> <lib>...)   an INTERFACE target that links <lib>... delay-loaded
#
# MSVC: /DELAYLOAD with delayimp.lib. MinGW-w64: a delay-import library made with dlltool from the
# toolchain's own import library (every name it exports, so a new call in the updater needs no list
# to be kept up to date); the helper __delayLoadHelper2 comes with the MinGW-w64 runtime.
#
# Caveat of GNU dlltool's x64 thunk (binutils 2.40): on the first call of a function it keeps the four
# integer argument registers across the loader's work but not XMM0-XMM3. None of the functions used
# here takes a floating-point argument.

set(SORVIN_DELAY_IMPORT_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/make-delay-import-lib.cmake")

function(sorvin_delay_imports target)
    add_library(${target} INTERFACE)
    if(MSVC)
        foreach(lib ${ARGN})
            target_link_libraries(${target} INTERFACE ${lib})
            target_link_options(${target} INTERFACE "/DELAYLOAD:${lib}.dll")
        endforeach()
        target_link_libraries(${target} INTERFACE delayimp)
        return()
    endif()
    if(NOT MINGW)
        target_link_libraries(${target} INTERFACE ${ARGN})
        return()
    endif()

    get_filename_component(_compiler_dir "${CMAKE_CXX_COMPILER}" DIRECTORY)
    set(_prefix "${SORVIN_MINGW_PREFIX}")
    if(NOT _prefix)
        set(_prefix x86_64-w64-mingw32)
    endif()
    find_program(SORVIN_DLLTOOL NAMES ${_prefix}-dlltool dlltool HINTS "${_compiler_dir}" REQUIRED)
    find_program(SORVIN_NM NAMES ${_prefix}-nm nm HINTS "${_compiler_dir}" REQUIRED)

    set(_outputs)
    set(_out_dir "${CMAKE_BINARY_DIR}/delay-imports")
    foreach(lib ${ARGN})
        find_library(SORVIN_IMPORT_LIB_${lib} NAMES ${lib} REQUIRED)
        set(_output "${_out_dir}/lib${lib}-delay.a")
        add_custom_command(
            OUTPUT "${_output}"
            COMMAND "${CMAKE_COMMAND}" "-DNM=${SORVIN_NM}" "-DDLLTOOL=${SORVIN_DLLTOOL}"
                    "-DIMPORT_LIB=${SORVIN_IMPORT_LIB_${lib}}" "-DOUTPUT=${_output}" -P
                    "${SORVIN_DELAY_IMPORT_SCRIPT}"
            DEPENDS "${SORVIN_IMPORT_LIB_${lib}}" "${SORVIN_DELAY_IMPORT_SCRIPT}"
            COMMENT "Delay-import library for ${lib}"
            VERBATIM)
        list(APPEND _outputs "${_output}")
        target_link_libraries(${target} INTERFACE "${_output}")
    endforeach()
    add_custom_target(${target}_libs DEPENDS ${_outputs})
    add_dependencies(${target} ${target}_libs)
endfunction()
