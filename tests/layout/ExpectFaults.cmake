# The direction check fails on a tree with includes against the direction, and
# names each one (and nothing that is allowed).
#   cmake -DCHECK=<IncludeDirections.cmake> -DFAULTS=<faults folder> -P ExpectFaults.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${FAULTS} -P ${CHECK}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a tree with faults:\n${out}${err}")
endif()
set(expected
    "drill/Bad.cpp: \"practice/AnswerMode.h\""
    "practice/core/Bad.cpp: \"framework/afxwin.h\""
    "practice/core/Bad.cpp: <QString>"
    "practice/Bad.cpp: \"../drill/SolvaretView.h\""
    "practice/Bad.cpp: \"drill/SolvaretView.h\""
    "practice/notation/Bad.cpp: \"drill/SolvaretView.h\""
    "settings/Bad.cpp: \"drill/SolvaretView.h\""
    "framework/Bad.cpp: \"res/resource.h\"")
set(allowed
    "\"drill/Practice.h\""
    "\"drill/StaffNotation.h\""
    "\"kbgm/KBGM.h\""
    "\"practice/core/AnswerSession.h\""
    "\"settings/Settings.h\""
    "\"afxwnd.h\""
    "\"window/WndBridge.h\"")
foreach(fault IN LISTS expected)
    string(FIND "${err}" "${fault}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "not reported: ${fault}\n${err}")
    endif()
endforeach()
foreach(include IN LISTS allowed)
    string(FIND "${err}" "${include}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "reported although allowed: ${include}\n${err}")
    endif()
endforeach()
