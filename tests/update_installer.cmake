# The installer tests: the real sorvin-setup-<version>.exe of this build and of a second configure of the
# same sources with the next version, installed, upgraded and removed under Wine. They run in a Wine
# prefix of their own in their shard (SORVIN_WINE_PREFIX), since installing writes the prefix's registry
# and profile.
if(NOT CMAKE_CROSSCOMPILING OR NOT TARGET installer)
    return()
endif()

math(EXPR _next_patch "${SORVIN_VERSION_PATCH} + 1")
set(SORVIN_NEXT_VERSION ${SORVIN_VERSION_MAJOR}.${SORVIN_VERSION_MINOR}.${_next_patch})
set(_next_dir ${CMAKE_BINARY_DIR}/next-version)
set(_next_installer ${_next_dir}/sorvin-setup-${SORVIN_NEXT_VERSION}.exe)
cmake_host_system_information(RESULT _jobs QUERY NUMBER_OF_LOGICAL_CORES)
# Rebuilt whenever this build's program is: the same sources, only the version differs.
add_custom_command(OUTPUT ${_next_installer}
    COMMAND ${CMAKE_COMMAND} -S ${CMAKE_SOURCE_DIR} -B ${_next_dir} -G ${CMAKE_GENERATOR}
        -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
        -DSORVIN_VERSION=${SORVIN_NEXT_VERSION} -DSORVIN_BUILD_TESTS=OFF
        -DSORVIN_WARNINGS_AS_ERRORS=${SORVIN_WARNINGS_AS_ERRORS}
        -DSORVIN_UPDATE_HOST=${SORVIN_UPDATE_HOST} -DSORVIN_UPDATE_PUBLIC_KEY=${SORVIN_UPDATE_PUBLIC_KEY}
        -DSORVIN_UPDATE_SIGNING_TAG=${SORVIN_UPDATE_SIGNING_TAG}
    # A build of its own, not a part of this one's make: no jobserver is handed down.
    COMMAND ${CMAKE_COMMAND} -E env --unset=MAKEFLAGS --unset=MAKELEVEL
        ${CMAKE_COMMAND} --build ${_next_dir} --target installer --parallel ${_jobs}
    DEPENDS sorvin ${CMAKE_SOURCE_DIR}/installer/sorvin.nsi
    COMMENT "Building sorvin-setup-${SORVIN_NEXT_VERSION}.exe from a second configure"
    VERBATIM)
add_custom_target(installer_next ALL DEPENDS ${_next_installer})

sorvin_test_windows_path("${SORVIN_INSTALLER}" SORVIN_TEST_INSTALLER_WIN)
sorvin_test_windows_path("${_next_installer}" SORVIN_TEST_NEXT_INSTALLER_WIN)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/install/InstallerPaths.h.in ${SORVIN_TEST_GENERATED_DIR}/InstallerPaths.h
    @ONLY)

file(GLOB SORVIN_INSTALL_TESTS CONFIGURE_DEPENDS install/*.cpp)
add_executable(sorvin_install_tests ${SORVIN_INSTALL_TESTS} ${CMAKE_CURRENT_SOURCE_DIR}/update/TestServer.cpp)
target_include_directories(sorvin_install_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/update ${SORVIN_TEST_GENERATED_DIR})
target_link_libraries(sorvin_install_tests PRIVATE sorvin_e2e_support sorvin_core gtest_main winhttp version)
sorvin_test_target(sorvin_install_tests)
add_dependencies(sorvin_install_tests installer installer_next sorvin-release ${SORVIN_TEST_PROGRAM_TARGETS})
gtest_discover_tests(sorvin_install_tests
    TEST_PREFIX "install."
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 300 ENVIRONMENT "SORVIN_WINE_PREFIX=install"
        ENVIRONMENT_MODIFICATION "SORVIN_TEST_PREFIX=set:install.")
