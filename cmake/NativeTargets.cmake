# Host (Linux) builds of the portable byte-level code: its unit tests under the
# sanitizers, a libFuzzer target and the benchmarks. Included by the top level
# when it does not cross-compile for Windows.

set(SORVIN_NATIVE_ROOT "${CMAKE_CURRENT_LIST_DIR}/..")
file(GLOB SORVIN_NATIVE_JSON_SOURCES CONFIGURE_DEPENDS "${SORVIN_NATIVE_ROOT}/src/json/*.cpp")

enable_testing()

set(SORVIN_NATIVE_WARNINGS -Wall -Wextra -Werror)
set(SORVIN_NATIVE_SANITIZERS -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)

function(sorvin_native_target target)
    target_include_directories(${target} PRIVATE "${SORVIN_NATIVE_ROOT}/src")
    target_compile_features(${target} PRIVATE cxx_std_20)
    set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
    target_compile_options(${target} PRIVATE ${SORVIN_NATIVE_WARNINGS})
endfunction()

# GoogleTest: the top level may already provide it; otherwise the system's
# build, or its sources.
if(NOT TARGET GTest::gtest_main)
    find_package(GTest CONFIG QUIET)
endif()
if(NOT TARGET GTest::gtest_main AND EXISTS /usr/src/googletest/CMakeLists.txt)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/native-googletest" EXCLUDE_FROM_ALL)
endif()

if(TARGET GTest::gtest_main)
    add_executable(json_unit_native "${SORVIN_NATIVE_ROOT}/tests/unit/json_test.cpp" ${SORVIN_NATIVE_JSON_SOURCES})
    sorvin_native_target(json_unit_native)
    target_compile_options(json_unit_native PRIVATE ${SORVIN_NATIVE_SANITIZERS})
    target_link_options(json_unit_native PRIVATE ${SORVIN_NATIVE_SANITIZERS})
    target_link_libraries(json_unit_native PRIVATE GTest::gtest_main)
    add_test(NAME json_unit_native COMMAND json_unit_native)
    # A locale with a decimal comma, so that the locale-independence test runs
    # on machines that have only the C locales installed.
    find_program(SORVIN_LOCALEDEF localedef)
    if(SORVIN_LOCALEDEF AND NOT EXISTS "${CMAKE_BINARY_DIR}/locale/de_DE.UTF-8")
        file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/locale")
        execute_process(COMMAND "${SORVIN_LOCALEDEF}" -i de_DE -f UTF-8 "${CMAKE_BINARY_DIR}/locale/de_DE.UTF-8"
                        OUTPUT_QUIET ERROR_QUIET)
    endif()
    set_tests_properties(json_unit_native PROPERTIES ENVIRONMENT "LOCPATH=${CMAKE_BINARY_DIR}/locale")

    # The same tests over the portable scanning path that non-SSE2 targets use.
    add_executable(json_unit_native_portable "${SORVIN_NATIVE_ROOT}/tests/unit/json_test.cpp"
                                             ${SORVIN_NATIVE_JSON_SOURCES})
    sorvin_native_target(json_unit_native_portable)
    target_compile_definitions(json_unit_native_portable PRIVATE SORVIN_JSON_NO_SIMD)
    target_compile_options(json_unit_native_portable PRIVATE ${SORVIN_NATIVE_SANITIZERS})
    target_link_options(json_unit_native_portable PRIVATE ${SORVIN_NATIVE_SANITIZERS})
    target_link_libraries(json_unit_native_portable PRIVATE GTest::gtest_main)
    add_test(NAME json_unit_native_portable COMMAND json_unit_native_portable)
else()
    message(WARNING "GoogleTest not found: json_unit_native is not built")
endif()

if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(SORVIN_FUZZ_FLAGS -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_executable(json_fuzz "${SORVIN_NATIVE_ROOT}/tests/fuzz/json_fuzz.cpp" ${SORVIN_NATIVE_JSON_SOURCES})
    sorvin_native_target(json_fuzz)
    target_compile_options(json_fuzz PRIVATE ${SORVIN_FUZZ_FLAGS} -O1 -g)
    target_link_options(json_fuzz PRIVATE ${SORVIN_FUZZ_FLAGS})

    # New inputs go to a scratch corpus in the build tree; the committed seeds
    # are only read.
    set(SORVIN_FUZZ_WORK "${CMAKE_BINARY_DIR}/fuzz/json")
    add_test(NAME json_fuzz_prepare COMMAND "${CMAKE_COMMAND}" -E make_directory "${SORVIN_FUZZ_WORK}/corpus")
    set_tests_properties(json_fuzz_prepare PROPERTIES FIXTURES_SETUP json_fuzz_work)
    add_test(NAME json_fuzz
             COMMAND json_fuzz -max_total_time=60 -timeout=10 -rss_limit_mb=2048 -max_len=4096
                     -print_final_stats=1 "-artifact_prefix=${SORVIN_FUZZ_WORK}/"
                     "${SORVIN_FUZZ_WORK}/corpus" "${SORVIN_NATIVE_ROOT}/tests/fuzz/corpus")
    set_tests_properties(json_fuzz PROPERTIES FIXTURES_REQUIRED json_fuzz_work TIMEOUT 180 LABELS fuzz)
else()
    message(STATUS "Not clang: json_fuzz is not built")
endif()

find_package(benchmark CONFIG QUIET)
find_package(simdjson CONFIG QUIET)
find_path(SORVIN_RAPIDJSON_INCLUDE rapidjson/document.h)
if(TARGET benchmark::benchmark AND SORVIN_RAPIDJSON_INCLUDE AND TARGET simdjson::simdjson)
    # RapidJSON and simdjson are only the yardsticks of the benchmark; nothing else sees them.
    # RapidJSON gets its SSE4.2 scan (in the benchmark's own file only: the program's reader is
    # built as it ships); simdjson picks its kernel for the processor at run time.
    add_executable(json_bench "${SORVIN_NATIVE_ROOT}/bench/json_bench.cpp" ${SORVIN_NATIVE_JSON_SOURCES})
    sorvin_native_target(json_bench)
    target_include_directories(json_bench SYSTEM PRIVATE "${SORVIN_RAPIDJSON_INCLUDE}")
    target_compile_definitions(json_bench PRIVATE NDEBUG)
    target_compile_options(json_bench PRIVATE -O2)
    set_source_files_properties("${SORVIN_NATIVE_ROOT}/bench/json_bench.cpp" PROPERTIES
        COMPILE_DEFINITIONS RAPIDJSON_SSE42 COMPILE_OPTIONS -msse4.2)
    target_link_libraries(json_bench PRIVATE benchmark::benchmark simdjson::simdjson)
    # Smoke run only; the figures come from running json_bench by hand.
    add_test(NAME json_bench_smoke COMMAND json_bench --benchmark_min_time=0.001)
    set_tests_properties(json_bench_smoke PROPERTIES LABELS bench)
else()
    message(WARNING "Google Benchmark, RapidJSON or simdjson not found: json_bench is not built")
endif()
