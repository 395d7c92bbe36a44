# SPDX-License-Identifier: GPL-3.0-or-later
# cmake -DWORK=folder -P read_test.cmake: reads a table of changelog heads as the build
# reads debian/changelog and checks the version, the numbers for project(VERSION) and the
# date each one yields; the heads it must refuse stop it with a message.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ChangelogRead.cmake)
if(NOT WORK)
    message(FATAL_ERROR "usage: cmake -DWORK=folder -P read_test.cmake")
endif()
file(MAKE_DIRECTORY ${WORK})

function(write_changelog file version date)
    file(WRITE ${file} "linkwerk (${version}) unstable; urgency=medium\n\n  * Eintrag.\n\n"
         " -- A B <a@example.com>  ${date} 12:00:00 +0000\n\n"
         "linkwerk (0.0.1) unstable; urgency=medium\n\n  * Älter.\n\n"
         " -- A B <a@example.com>  Mon, 01 Jun 2026 12:00:00 +0000\n")
endfunction()

# version | date in the trailer | expected version | numbers | date
set(cases
    "0.1.1.1|Tue, 15 Dec 2026|0.1.1.1|0.1.1.1|2026-12-15"
    "0.2|Sun, 03 Jan 2027|0.2|0.2|2027-01-03"
    "0.2|Sun, 3 Jan 2027|0.2|0.2|2027-01-03"
    "0.2|Sun, 10 Jan 2027|0.2|0.2|2027-01-10"
    "0.2|Mon, 09 Aug 2027|0.2|0.2|2027-08-09"
    "0.2|Fri, 01 Oct 2027|0.2|0.2|2027-10-01"
    "1:0.2-1|Sun, 03 Jan 2027|1:0.2-1|0.2|2027-01-03"
    "0.2+b1|Sun, 03 Jan 2027|0.2+b1|0.2|2027-01-03"
    "0.2~rc1|Sun, 03 Jan 2027|0.2~rc1|0.2|2027-01-03"
    "0.1.1.1-1|Sun, 03 Jan 2027|0.1.1.1-1|0.1.1.1|2027-01-03"
    "0.1.1.1+nmu1|Sun, 03 Jan 2027|0.1.1.1+nmu1|0.1.1.1|2027-01-03"
    "2:1.0~rc2+dfsg-3~bpo12+1|Sun, 31 Jan 2027|2:1.0~rc2+dfsg-3~bpo12+1|1.0|2027-01-31"
    "1.2.3.4.5|Sun, 03 Jan 2027|1.2.3.4.5|1.2.3.4|2027-01-03")
set(failures 0)
set(n 0)
foreach(case IN LISTS cases)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 version)
    list(GET fields 1 date)
    list(GET fields 2 want_version)
    list(GET fields 3 want_upstream)
    list(GET fields 4 want_date)
    math(EXPR n "${n} + 1")
    write_changelog(${WORK}/changelog-${n} "${version}" "${date}")
    linkwerk_read_changelog(${WORK}/changelog-${n} got)
    if(NOT got_VERSION STREQUAL want_version OR NOT got_UPSTREAM STREQUAL want_upstream
       OR NOT got_DATE STREQUAL want_date)
        message(SEND_ERROR "'${version}', '${date}': got '${got_VERSION}' '${got_UPSTREAM}' "
                "'${got_DATE}', want '${want_version}' '${want_upstream}' '${want_date}'")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()

# Heads and trailers that are no Debian changelog entry stop the build with a message.
set(refused
    "0.2 beta|Sun, 03 Jan 2027"
    "v0.2|Sun, 03 Jan 2027"
    "0.2:1|Sun, 03 Jan 2027"
    "0.2-|Sun, 03 Jan 2027"
    "0.2|Sun, 03 Foo 2027"
    "0.2|Sun, 32 Jan 2027"
    "0.2|03.01.2027")
foreach(case IN LISTS refused)
    string(REPLACE "|" ";" fields "${case}")
    list(GET fields 0 version)
    list(GET fields 1 date)
    math(EXPR n "${n} + 1")
    write_changelog(${WORK}/changelog-${n} "${version}" "${date}")
    file(WRITE ${WORK}/read-${n}.cmake
         "cmake_minimum_required(VERSION 3.25)\n"
         "include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/ChangelogRead.cmake)\n"
         "linkwerk_read_changelog(${WORK}/changelog-${n} got)\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -P ${WORK}/read-${n}.cmake
                    RESULT_VARIABLE status ERROR_VARIABLE message)
    if(status EQUAL 0 OR NOT message MATCHES "changelog-${n}")
        message(SEND_ERROR "'${version}', '${date}' was read (${status}): ${message}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
message(STATUS "${n} changelog heads read as expected")
