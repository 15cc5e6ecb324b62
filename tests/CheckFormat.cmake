# Fails when a C++ source of the tree differs from what clang-format makes of it with the
# project's .clang-format. The sources are the files git tracks, or, outside a git checkout,
# those under src/, tests/, bench/ and tools/.
#   cmake -DSOURCE_DIR=<tree> -DCLANG_FORMAT=<clang-format> [-DGIT=<git>] -P CheckFormat.cmake
if(NOT CLANG_FORMAT OR NOT EXISTS "${CLANG_FORMAT}")
    message(FATAL_ERROR "clang-format not found: install the Debian package clang-format")
endif()

set(patterns "*.cpp" "*.h")
if(EXISTS "${SOURCE_DIR}/.git" AND GIT)
    execute_process(COMMAND "${GIT}" -c core.quotepath=off ls-files -- ${patterns}
        WORKING_DIRECTORY "${SOURCE_DIR}"
        OUTPUT_VARIABLE listed
        RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "git ls-files failed in ${SOURCE_DIR}")
    endif()
    string(REPLACE "\n" ";" candidates "${listed}")
else()
    set(globs)
    foreach(dir src tests bench tools)
        foreach(pattern IN LISTS patterns)
            list(APPEND globs "${SOURCE_DIR}/${dir}/${pattern}")
        endforeach()
    endforeach()
    file(GLOB_RECURSE candidates RELATIVE "${SOURCE_DIR}" ${globs})
endif()
# A tracked file deleted in the working tree is no source any more.
set(files)
foreach(file IN LISTS candidates)
    if(file AND EXISTS "${SOURCE_DIR}/${file}")
        list(APPEND files "${file}")
    endif()
endforeach()
list(LENGTH files count)
if(count EQUAL 0)
    message(FATAL_ERROR "no C++ sources found in ${SOURCE_DIR}")
endif()

# The check itself must see a difference: a line clang-format would change.
file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/format-probe/probe.cpp" "int  probe ( ) {return 0;}\n")
file(COPY "${SOURCE_DIR}/.clang-format" DESTINATION "${CMAKE_CURRENT_BINARY_DIR}/format-probe")
execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file probe.cpp
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/format-probe"
    RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
file(REMOVE_RECURSE "${CMAKE_CURRENT_BINARY_DIR}/format-probe")
if(status EQUAL 0)
    message(FATAL_ERROR "${CLANG_FORMAT} --dry-run --Werror reports no difference in a misformatted file")
endif()

execute_process(COMMAND "${CLANG_FORMAT}" --dry-run --Werror --style=file ${files}
    WORKING_DIRECTORY "${SOURCE_DIR}"
    RESULT_VARIABLE status
    ERROR_VARIABLE differences)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "Not formatted as .clang-format says (clang-format -i <file> fixes it):\n"
                        "${differences}")
endif()
message(STATUS "${count} C++ sources formatted as .clang-format says")
