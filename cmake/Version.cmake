# The program's version: one build setting feeds CurrentVersion(), the VERSIONINFO of sorvin.exe, the
# installer and the release command.
#   SORVIN_VERSION   major.minor.patch, optionally followed by a suffix such as -rc.1
# Included before project(), which takes the numeric part.

set(SORVIN_VERSION "1.0.0" CACHE STRING "Version of this build: major.minor.patch with an optional -suffix")

# The suffix keeps to what the updater accepts as plain version text, since the version becomes the
# installer's file name; each number must fit the 16-bit fields of the VERSIONINFO.
if(NOT SORVIN_VERSION MATCHES "^(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)\\.(0|[1-9][0-9]*)(-[0-9A-Za-z.-]+)?$")
    message(FATAL_ERROR "SORVIN_VERSION must read major.minor.patch with an optional -suffix of letters, digits, "
                        "dots and dashes (got '${SORVIN_VERSION}')")
endif()
set(SORVIN_VERSION_MAJOR ${CMAKE_MATCH_1})
set(SORVIN_VERSION_MINOR ${CMAKE_MATCH_2})
set(SORVIN_VERSION_PATCH ${CMAKE_MATCH_3})
string(LENGTH "${SORVIN_VERSION}" _version_length)
if(_version_length GREATER 64)
    message(FATAL_ERROR "SORVIN_VERSION is longer than 64 characters")
endif()
foreach(_part ${SORVIN_VERSION_MAJOR} ${SORVIN_VERSION_MINOR} ${SORVIN_VERSION_PATCH})
    string(LENGTH "${_part}" _part_length)
    if(_part_length GREATER 5 OR _part GREATER 65535)
        message(FATAL_ERROR "every number of SORVIN_VERSION must lie between 0 and 65535 (got '${SORVIN_VERSION}')")
    endif()
endforeach()
set(SORVIN_VERSION_NUMBERS ${SORVIN_VERSION_MAJOR}.${SORVIN_VERSION_MINOR}.${SORVIN_VERSION_PATCH})
