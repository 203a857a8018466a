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
# The test installer once more for each version the tests publish, each with the version resource the
# release tool insists on (update_installer-<version>.exe).
foreach(version 1.0.0 1.0.1 1.0.2 1.2.0)
    string(REPLACE "." "," SORVIN_TEST_INSTALLER_NUMBERS "${version}")
    set(SORVIN_TEST_INSTALLER_VERSION "${version}")
    configure_file(${CMAKE_CURRENT_SOURCE_DIR}/update/installer_version.rc.in
        ${SORVIN_TEST_GENERATED_DIR}/update_installer-${version}.rc @ONLY)
    add_executable(update_installer-${version} WIN32 ${CMAKE_CURRENT_SOURCE_DIR}/programs/update_installer.cpp
        ${SORVIN_TEST_GENERATED_DIR}/update_installer-${version}.rc)
    target_compile_definitions(update_installer-${version} PRIVATE ${SORVIN_DEFINITIONS})
    target_link_libraries(update_installer-${version} PRIVATE ${SORVIN_SYSTEM_LIBS})
    sorvin_test_target(update_installer-${version})
    if(NOT MSVC)
        target_link_options(update_installer-${version} PRIVATE -municode)
    endif()
    add_dependencies(sorvin_e2e_tests update_installer-${version})
endforeach()
# ./dev release refuses a key or notes file inside the folder it replaces.
if(CMAKE_HOST_UNIX)
    add_test(NAME update_release_folder COMMAND ${CMAKE_COMMAND} -DSORVIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/update-release-folder -P ${CMAKE_CURRENT_SOURCE_DIR}/update/release_folder_test.cmake)
    set_tests_properties(update_release_folder PROPERTIES TIMEOUT 120)
endif()
# The configuration refuses the published test key, and the key derived from it, for a build with a host.
add_test(NAME update_key_check COMMAND ${CMAKE_COMMAND} -DSORVIN_SOURCE_DIR=${CMAKE_SOURCE_DIR}
    -DWORK_DIR=${CMAKE_CURRENT_BINARY_DIR}/update-key-check -P ${CMAKE_CURRENT_SOURCE_DIR}/update/key_check_test.cmake)
set_tests_properties(update_key_check PROPERTIES TIMEOUT 120)
