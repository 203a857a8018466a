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
foreach(program minimal_themed_window minimal_imports_window startup_bench)
    if(TARGET ${program})
        target_sources(${program} PRIVATE ${CMAKE_SOURCE_DIR}/res/sorvin.rc)
    endif()
endforeach()
