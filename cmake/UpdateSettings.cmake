# Build settings of the updater: where it looks for updates and whom it trusts.
#   SORVIN_UPDATE_HOST         host (optionally host:port) of the https update source; empty: no update source
#   SORVIN_UPDATE_PUBLIC_KEY   the publisher's ECDSA P-256 public key as X||Y, 128 hexadecimal digits
#   SORVIN_UPDATE_SIGNING_TAG  13 ASCII characters that begin every signed message
# The values end up in a generated header that only the updater includes.

set(SORVIN_UPDATE_HOST "" CACHE STRING "Host of the update source (empty: a build without update source)")
set(SORVIN_UPDATE_PUBLIC_KEY "" CACHE STRING
    "Publisher's P-256 public key, X||Y as 128 hex digits (empty: the test key, only without an update host)")
set(SORVIN_UPDATE_SIGNING_TAG "SorvinUpdate1" CACHE STRING "Signing tag, 13 ASCII characters")

# The public half of tests/update/test-signing-key.txt. Its private half is published with the sources,
# so no build that can reach an update host may trust it.
set(SORVIN_UPDATE_TEST_PUBLIC_KEY
    "185611a27aecbf85b5653e12bec5841d41702b38763602dd7c763e0348f8138e8654adf1f6bda93cef9afcffd4d5da31abcf52be83e363ee84760d6f3cf7d470")

set(_host "${SORVIN_UPDATE_HOST}")
if(NOT _host STREQUAL "" AND NOT _host MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?(:[0-9]+)?$")
    message(FATAL_ERROR "SORVIN_UPDATE_HOST must be a host name, optionally followed by :port (got '${_host}')")
endif()

set(_key "${SORVIN_UPDATE_PUBLIC_KEY}")
set(_uses_test_key false)
if(_key STREQUAL "")
    if(NOT _host STREQUAL "")
        message(FATAL_ERROR "SORVIN_UPDATE_HOST is set: SORVIN_UPDATE_PUBLIC_KEY must name the publisher's key "
                            "(the line that 'sorvin-release keygen' prints)")
    endif()
    set(_key "${SORVIN_UPDATE_TEST_PUBLIC_KEY}")
endif()
string(LENGTH "${_key}" _key_length)
if(NOT _key_length EQUAL 128 OR NOT _key MATCHES "^[0-9A-Fa-f]+$")
    message(FATAL_ERROR "SORVIN_UPDATE_PUBLIC_KEY must be 128 hexadecimal digits (X then Y), "
                        "got ${_key_length} characters")
endif()
string(TOLOWER "${_key}" _key)
# Any 128 digits are no key: all zeros, all FF, a coordinate not below p, a point off the curve. Such a
# build could never verify an update. The check takes a moment, so a key that passed is remembered.
if(NOT _key STREQUAL "${SORVIN_UPDATE_KEY_ON_CURVE}")
    include(${CMAKE_CURRENT_LIST_DIR}/P256Check.cmake)
    string(SUBSTRING "${_key}" 0 64 _key_x)
    string(SUBSTRING "${_key}" 64 64 _key_y)
    sorvin_p256_on_curve(${_key_x} ${_key_y} _on_curve)
    if(NOT _on_curve)
        message(FATAL_ERROR "SORVIN_UPDATE_PUBLIC_KEY is not a point of the curve P-256 (X and Y must be below p "
                            "and satisfy its equation): use the line that 'sorvin-release keygen' prints")
    endif()
    set(SORVIN_UPDATE_KEY_ON_CURVE "${_key}" CACHE INTERNAL "The last public key found on P-256")
endif()
# Two points share each X: the test key Q and its negation -Q, whose private key n - d follows from the
# published d just as well. So X alone decides, and only the test key itself is ever trusted.
string(SUBSTRING "${_key}" 0 64 _key_x)
string(SUBSTRING "${SORVIN_UPDATE_TEST_PUBLIC_KEY}" 0 64 _test_key_x)
if(_key_x STREQUAL _test_key_x)
    if(NOT _key STREQUAL SORVIN_UPDATE_TEST_PUBLIC_KEY)
        message(FATAL_ERROR "SORVIN_UPDATE_PUBLIC_KEY has the X of the published test key (it is its negation, "
                            "whose private key is as public); name the publisher's own key")
    endif()
    if(NOT _host STREQUAL "")
        message(FATAL_ERROR "SORVIN_UPDATE_PUBLIC_KEY is the published test key; a build with an update host "
                            "must trust the publisher's own key")
    endif()
    set(_uses_test_key true)
endif()

set(_tag "${SORVIN_UPDATE_SIGNING_TAG}")
string(LENGTH "${_tag}" _tag_length)
if(NOT _tag_length EQUAL 13 OR NOT _tag MATCHES "^[ -~]+$")
    message(FATAL_ERROR "SORVIN_UPDATE_SIGNING_TAG must be exactly 13 printable ASCII characters "
                        "(got ${_tag_length} characters)")
endif()

# Byte lists keep every value free of quoting questions in the generated source.
function(_sorvin_hex_to_bytes hex out)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1, " bytes "${hex}")
    string(REGEX REPLACE ", $" "" bytes "${bytes}")
    set(${out} "${bytes}" PARENT_SCOPE)
endfunction()
# BCRYPT_ECCPUBLIC_BLOB: magic "ECS1" and the key length 32, both little-endian, then X and Y.
_sorvin_hex_to_bytes("4543533120000000${_key}" SORVIN_UPDATE_KEY_BLOB_BYTES)
string(HEX "${_tag}" _tag_hex)
_sorvin_hex_to_bytes("${_tag_hex}" SORVIN_UPDATE_TAG_BYTES)
set(SORVIN_UPDATE_HOST_TEXT "${_host}")
set(SORVIN_UPDATE_USES_TEST_KEY ${_uses_test_key})

set(SORVIN_UPDATE_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/UpdateBuildSettings.h.in ${SORVIN_UPDATE_GENERATED_DIR}/update/UpdateBuildSettings.h
    @ONLY)
add_library(sorvin_update_config INTERFACE)
target_include_directories(sorvin_update_config INTERFACE ${SORVIN_UPDATE_GENERATED_DIR})
if(_host STREQUAL "")
    message(STATUS "Updater: no update source (test key trusted for test instances)")
else()
    message(STATUS "Updater: https://${_host}/apps_history/sorvin/version.json")
endif()
