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
if(TARGET minimal_themed_window)
    target_sources(minimal_themed_window PRIVATE ${CMAKE_SOURCE_DIR}/res/sorvin.rc)
endif()
