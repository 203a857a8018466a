# The updater's tests talk to a loopback HTTP server of their own (update/server.py), which each test
# program starts itself and ends over HTTP. Under Wine, Debian's /usr/bin/python3 runs as a Unix process
# through its Z: path; that interpreter has python3-cryptography for the independent signature check.
if(CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
    set(SORVIN_TEST_PYTHON /usr/bin/python3 CACHE FILEPATH "Python 3 with the cryptography package, for the update tests")
    function(sorvin_test_windows_path path out)
        string(REPLACE "/" "\\" windows "${path}")
        set(${out} "Z:${windows}" PARENT_SCOPE)
    endfunction()
else()
    find_program(SORVIN_TEST_PYTHON NAMES python3 python py)
    function(sorvin_test_windows_path path out)
        file(TO_NATIVE_PATH "${path}" windows)
        set(${out} "${windows}" PARENT_SCOPE)
    endfunction()
endif()
sorvin_test_windows_path("${SORVIN_TEST_PYTHON}" SORVIN_TEST_PYTHON_WIN)
sorvin_test_windows_path("${CMAKE_CURRENT_SOURCE_DIR}/update/server.py" SORVIN_TEST_SERVER_WIN)
sorvin_test_windows_path("${CMAKE_CURRENT_SOURCE_DIR}/update/test-signing-key.txt" SORVIN_TEST_KEY_WIN)
set(SORVIN_TEST_SERVER_UNIX "${CMAKE_CURRENT_SOURCE_DIR}/update/server.py")
set(SORVIN_TEST_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated-tests)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/update/TestServerPaths.h.in ${SORVIN_TEST_GENERATED_DIR}/TestServerPaths.h
    @ONLY)

foreach(target sorvin_unit_tests sorvin_e2e_tests)
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/update/TestServer.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/update ${SORVIN_TEST_GENERATED_DIR})
    target_link_libraries(${target} PRIVATE winhttp)
endforeach()
# The tool's signing code signs the unit tests' manifests; the end-to-end tests run the tool itself.
if(TARGET sorvin_release_lib)
    target_link_libraries(sorvin_unit_tests PRIVATE sorvin_release_lib)
    add_dependencies(sorvin_e2e_tests sorvin-release)
endif()
# The configuration refuses the published test key, and the key derived from it, for a build with a host.
add_test(NAME update_key_check COMMAND ${CMAKE_COMMAND} -DSORVIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/update-key-check -P ${CMAKE_CURRENT_SOURCE_DIR}/update/key_check_test.cmake)
set_tests_properties(update_key_check PROPERTIES TIMEOUT 120)
