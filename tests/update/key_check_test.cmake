# Configures tests/update/key_check once per case and checks which update settings are refused.
#   cmake -DSORVIN_SOURCE_DIR=<repo> -DWORK_DIR=<scratch folder> -P key_check_test.cmake
set(test_key
    "185611a27aecbf85b5653e12bec5841d41702b38763602dd7c763e0348f8138e8654adf1f6bda93cef9afcffd4d5da31abcf52be83e363ee84760d6f3cf7d470")
# The same X with p - Y: the point -Q, whose private key n - d follows from the published d.
set(negated_test_key
    "185611a27aecbf85b5653e12bec5841d41702b38763602dd7c763e0348f8138e79ab520d094256c4106503002b2a25ce5430ad427c1c9c117b89f290c3082b8f")
# Any other P-256 key.
set(other_key
    "43016db71704fbf4124c2b5d83992008721677d1635265219361bfd30b00235fcdcf46e0c5e59fb3fcc3428946750771b74c3922f8f1ade0db4a99d9e26f238f")
# 128 hex digits that name no point of P-256.
string(REPEAT "0" 128 zeros)
string(REPEAT "f" 128 all_ff)
# X = p (the all-FF X above is more than p, this is exactly p), with the other key's Y.
set(x_at_p "ffffffff00000001000000000000000000000000ffffffffffffffffffffffffcdcf46e0c5e59fb3fcc3428946750771b74c3922f8f1ade0db4a99d9e26f238f")
# The other key with its last digit changed.
set(off_curve
    "43016db71704fbf4124c2b5d83992008721677d1635265219361bfd30b00235fcdcf46e0c5e59fb3fcc3428946750771b74c3922f8f1ade0db4a99d9e26f238e")
string(TOUPPER "${test_key}" test_key_upper)
string(TOUPPER "${negated_test_key}" negated_test_key_upper)

# name | host ("-": none) | key ("-": none) | expected: "ok" or a piece of the error message
set(cases
    "default|-|-|ok"
    "own key with host|updates.example.com|${other_key}|ok"
    "test key with host|updates.example.com|${test_key}|published test key"
    "test key in capitals with host|updates.example.com|${test_key_upper}|published test key"
    "negated test key with host|updates.example.com|${negated_test_key}|published test key"
    "negated test key in capitals with host|updates.example.com|${negated_test_key_upper}|published test key"
    "negated test key without host|-|${negated_test_key}|published test key"
    "all zeros|updates.example.com|${zeros}|not a point of the curve"
    "all FF|updates.example.com|${all_ff}|not a point of the curve"
    "X not below p|updates.example.com|${x_at_p}|not a point of the curve"
    "Y off the curve|updates.example.com|${off_curve}|not a point of the curve")

set(failures 0)
set(index 0)
foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 name)
    list(GET fields 1 host)
    list(GET fields 2 key)
    list(GET fields 3 expected)
    foreach(field host key)
        if(${field} STREQUAL "-")
            set(${field} "")
        endif()
    endforeach()
    math(EXPR index "${index} + 1")
    set(build "${WORK_DIR}/case-${index}")
    file(REMOVE_RECURSE "${build}")
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S ${SORVIN_SOURCE_DIR}/tests/update/key_check -B ${build}
                -DSORVIN_SOURCE_DIR=${SORVIN_SOURCE_DIR} -DSORVIN_UPDATE_HOST=${host}
                -DSORVIN_UPDATE_PUBLIC_KEY=${key}
        RESULT_VARIABLE result
        OUTPUT_VARIABLE output
        ERROR_VARIABLE output)
    if(expected STREQUAL "ok")
        if(NOT result EQUAL 0)
            message(SEND_ERROR "${name}: refused, expected accepted\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    elseif(result EQUAL 0)
        message(SEND_ERROR "${name}: accepted, expected refused with '${expected}'")
        math(EXPR failures "${failures} + 1")
    else()
        string(REGEX REPLACE "[ \t\r\n]+" " " flat "${output}")
        string(FIND "${flat}" "${expected}" at)
        if(at EQUAL -1)
            message(SEND_ERROR "${name}: refused for another reason, expected '${expected}'\n${output}")
            math(EXPR failures "${failures} + 1")
        endif()
    endif()
    file(REMOVE_RECURSE "${build}")
endforeach()
if(failures GREATER 0)
    message(FATAL_ERROR "${failures} of ${index} key check cases failed")
endif()
message(STATUS "all ${index} key check cases behaved")
