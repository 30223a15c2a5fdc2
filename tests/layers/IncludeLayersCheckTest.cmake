# cmake -DSOURCE_ROOT=project -DWORK=folder -P IncludeLayersCheckTest.cmake
# The include check on a small tree of two libraries (ui links world; ui's files lie in ui/ and
# hud/): as it stands the check passes; with one include of ui/ added to a file of world/ it fails
# and names that include, and so it does for an include of ui's second folder.
cmake_minimum_required(VERSION 3.25)

function(run_check tree build out_result out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -DTAMSOL_CMAKE_DIR=${SOURCE_ROOT}/cmake
                  RESULT_VARIABLE configured OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the fixture did not configure:\n${log}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DLAYERS=${build}/layers.txt -DSOURCE_ROOT=${tree}
                          -P ${SOURCE_ROOT}/cmake/IncludeLayersCheck.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK})
file(COPY ${SOURCE_ROOT}/tests/layers/fixture/ DESTINATION ${WORK}/tree)

run_check(${WORK}/tree ${WORK}/build result output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the check fails on a tree that keeps to its layers:\n${output}")
endif()

file(READ ${WORK}/tree/world/WorldState.cpp text)
file(WRITE ${WORK}/tree/world/WorldState.cpp "${text}#include \"ui/Menu.h\"\n")
run_check(${WORK}/tree ${WORK}/build result output)
if(result EQUAL 0)
  message(FATAL_ERROR "the check passes an include of ui/ in world/:\n${output}")
endif()
set(expected "world/WorldState.cpp:7: world includes \"ui/Menu.h\" of ui, which it does not link")
string(FIND "${output}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the check does not name the include as \"${expected}\":\n${output}")
endif()
string(FIND "${output}" "ui/Menu.h:3" at)
if(NOT at EQUAL -1)
  message(FATAL_ERROR "the check blames ui's own include of world:\n${output}")
endif()

file(WRITE ${WORK}/tree/world/WorldState.cpp "${text}#include \"hud/Overlay.h\"\n")
run_check(${WORK}/tree ${WORK}/build result output)
set(expected "world/WorldState.cpp:7: world includes \"hud/Overlay.h\" of ui, which it does not link")
string(FIND "${output}" "${expected}" at)
if(result EQUAL 0 OR at EQUAL -1)
  message(FATAL_ERROR "the check does not name the include of ui's second folder as \"${expected}\":\n${output}")
endif()
file(REMOVE_RECURSE ${WORK})
