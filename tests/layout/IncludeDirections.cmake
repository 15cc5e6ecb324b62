# Checks that the includes of the program's sources point the allowed way.
#   cmake -DSOURCE_DIR=<src> -P IncludeDirections.cmake
# Each folder may include its own headers and those of the folders its rule
# names (a folder, or one header of it); an include of "folder/..." for any
# other folder of the program fails, as does "..", and any Qt header in the core.
cmake_minimum_required(VERSION 3.25)

# folder : what it may include. The longest folder that holds a file gives its rule.
set(rules
    "framework:framework"
    "kbgm:kbgm"
    "res:res framework"
    "settings:settings res framework"
    "drill:drill settings res framework kbgm"
    "practice/core:practice/core"
    "practice:practice drill/Practice.h res framework"
    "practice/notation:practice drill/StaffNotation.h drill/NoteTable.h res framework kbgm"
    "app:app drill practice settings res framework kbgm")
# The one include back: the view's Options command is defined with the Options dialog.
set(exceptions "settings/ViewOptions.cpp:drill/SolvaretView.h")
# Folders with no Qt at all.
set(no_qt "practice/core")
set(program_folders app drill settings practice res framework kbgm)

if(NOT IS_DIRECTORY "${SOURCE_DIR}")
    message(FATAL_ERROR "no source folder: ${SOURCE_DIR}")
endif()

# The rule (its folder) of a file's path relative to the source folder.
function(rule_of path out_folder out_allowed)
    set(best "")
    set(best_allowed "")
    foreach(rule IN LISTS rules)
        string(REPLACE ":" ";" parts "${rule}")
        list(GET parts 0 folder)
        list(GET parts 1 allowed)
        string(LENGTH "${folder}" length)
        string(LENGTH "${best}" best_length)
        if(path MATCHES "^${folder}/" AND length GREATER best_length)
            set(best "${folder}")
            set(best_allowed "${allowed}")
        endif()
    endforeach()
    set(${out_folder} "${best}" PARENT_SCOPE)
    string(REPLACE " " ";" best_allowed "${best_allowed}")
    set(${out_allowed} "${best_allowed}" PARENT_SCOPE)
endfunction()

set(faults "")
set(checked 0)
file(GLOB_RECURSE sources RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
list(SORT sources)
foreach(path IN LISTS sources)
    rule_of("${path}" folder allowed)
    if(folder STREQUAL "")
        continue() # not a folder of the program (a generated or foreign file)
    endif()
    math(EXPR checked "${checked} + 1")
    file(STRINGS "${SOURCE_DIR}/${path}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(line MATCHES "#[ \t]*include[ \t]*<(Q[A-Za-z]*)[/>]")
            if(folder IN_LIST no_qt)
                list(APPEND faults "${path}: <${CMAKE_MATCH_1}>: no Qt in ${folder}")
            endif()
            continue()
        endif()
        if(NOT line MATCHES "#[ \t]*include[ \t]*\"([^\"]+)\"")
            continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        if(header MATCHES "(^|/)\\.\\.(/|$)")
            list(APPEND faults "${path}: \"${header}\": include by its folder, not by ..")
            continue()
        endif()
        string(REGEX REPLACE "/.*" "" top "${header}")
        if(NOT header MATCHES "/" OR NOT top IN_LIST program_folders)
            continue() # beside the file, or inside its own folder's tree
        endif()
        set(ok FALSE)
        foreach(target IN LISTS allowed)
            if(header STREQUAL target OR header MATCHES "^${target}/")
                set(ok TRUE)
            endif()
        endforeach()
        if("${path}:${header}" IN_LIST exceptions)
            set(ok TRUE)
        endif()
        if(NOT ok)
            list(JOIN allowed ", " names)
            list(APPEND faults "${path}: \"${header}\": ${folder} may include only ${names}")
        endif()
    endforeach()
endforeach()

if(checked EQUAL 0)
    message(FATAL_ERROR "no source of the program under ${SOURCE_DIR}")
endif()
if(faults)
    list(JOIN faults "\n" text)
    message(FATAL_ERROR "includes against the direction:\n${text}")
endif()
message(STATUS "${checked} files, every include in its direction")
