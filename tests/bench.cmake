# Benchmarks for the target are plain console programs run under Wine by hand (not CTest tests):
#   wine build/mingw/<name>.exe
file(GLOB SORVIN_TARGET_BENCHES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*_bench.cpp)
foreach(source ${SORVIN_TARGET_BENCHES})
    get_filename_component(name ${source} NAME_WE)
    if(name MATCHES "^json_")
        continue() # native benchmarks of the portable code live in cmake/NativeTargets.cmake
    endif()
    add_executable(${name} ${source})
    target_link_libraries(${name} PRIVATE sorvin_e2e_support sorvin_core psapi)
    sorvin_test_target(${name})
    if(NOT MSVC)
        target_link_options(${name} PRIVATE -municode)
    endif()
    add_dependencies(${name} sorvin ${SORVIN_TEST_PROGRAM_TARGETS})
endforeach()
# Baselines with Sorvin's manifest, and the start-up benchmark, whose breakdown runs start-up's steps
# with the program's resources (icon, logo, manifest).
foreach(program minimal_themed_window minimal_imports_window startup_bench backup_bench)
    if(TARGET ${program})
        target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/res/sorvin.rc)
    endif()
endforeach()

# The settings text benchmark measures the program's writer against RapidJSON (headers only, a Debian
# package of the host). Only the benchmark sees them, through a folder that holds nothing else, and
# RapidJSON gets its SSE4.2 string scan; the program's code is built as it ships.
if(TARGET settings_text_bench)
    find_path(SORVIN_RAPIDJSON_HOST_INCLUDE rapidjson/prettywriter.h PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH)
    if(SORVIN_RAPIDJSON_HOST_INCLUDE)
        set(_peer_include "${CMAKE_BINARY_DIR}/peer-include")
        file(MAKE_DIRECTORY "${_peer_include}")
        file(CREATE_LINK "${SORVIN_RAPIDJSON_HOST_INCLUDE}/rapidjson" "${_peer_include}/rapidjson" SYMBOLIC)
        target_include_directories(settings_text_bench SYSTEM PRIVATE "${_peer_include}")
        target_compile_definitions(settings_text_bench PRIVATE RAPIDJSON_SSE42 RAPIDJSON_HAS_STDSTRING=1 NDEBUG)
        if(NOT MSVC)
            target_compile_options(settings_text_bench PRIVATE -msse4.2)
        endif()
    else()
        message(WARNING "RapidJSON not found: settings_text_bench is not built")
        set_target_properties(settings_text_bench PROPERTIES EXCLUDE_FROM_ALL TRUE)
    endif()
endif()
