# cmake -DSOURCE_ROOT=project -DWORK=folder -P LayerOrderCheckTest.cmake
# The order check of the layers on the small tree of two libraries (ui links world, world below ui
# in its list): as it stands the check passes; with world linking ui, or with ui left out of the
# list, it fails and names the offence.
cmake_minimum_required(VERSION 3.25)

function(run_check tree build out_result out_output)
  file(REMOVE_RECURSE ${build})
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${tree} -B ${build} -DTAMSOL_CMAKE_DIR=${SOURCE_ROOT}/cmake
                  RESULT_VARIABLE configured OUTPUT_VARIABLE log ERROR_VARIABLE log)
  if(NOT configured EQUAL 0)
    message(FATAL_ERROR "the fixture did not configure:\n${log}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -DORDER=${build}/layer-order.txt
                          -P ${SOURCE_ROOT}/cmake/LayerOrderCheck.cmake
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  set(${out_result} ${result} PARENT_SCOPE)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

# Each case: a name, the line of the fixture's CMakeLists.txt it replaces, its replacement, and the
# offence the check must name ("" for none: the check passes).
set(cases
  "AsItStands|||"
  "WorldLinksUi|tamsol_library(world FOLDER world)|tamsol_library(world FOLDER world DEPENDS ui)|world links ui, which is not below it in the list of layers"
  "UiLeftOutOfTheList|set(TAMSOL_LAYERS world ui)|set(TAMSOL_LAYERS world)|ui is not in the list of layers"
  "TheListNamesNoLibrary|set(TAMSOL_LAYERS world ui)|set(TAMSOL_LAYERS world ui hud)|the list of layers names hud, which is no library")

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(LENGTH fields count)
  list(GET fields 0 name)
  set(from "")
  set(to "")
  set(expected "")
  if(count GREATER 1)
    list(GET fields 1 from)
    list(GET fields 2 to)
  endif()
  if(count GREATER 3)
    list(GET fields 3 expected)
  endif()

  file(REMOVE_RECURSE ${WORK}/${name})
  file(COPY ${SOURCE_ROOT}/tests/layers/fixture/ DESTINATION ${WORK}/${name}/tree)
  if(NOT from STREQUAL "")
    file(READ ${WORK}/${name}/tree/CMakeLists.txt text)
    string(FIND "${text}" "${from}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the fixture has no line \"${from}\"")
    endif()
    string(REPLACE "${from}" "${to}" text "${text}")
    file(WRITE ${WORK}/${name}/tree/CMakeLists.txt "${text}")
  endif()

  run_check(${WORK}/${name}/tree ${WORK}/${name}/build result output)
  if(expected STREQUAL "")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "${name}: the check fails on a tree that keeps to its layers:\n${output}")
    endif()
  else()
    if(result EQUAL 0)
      message(FATAL_ERROR "${name}: the check passes:\n${output}")
    endif()
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${name}: the check does not name the offence as \"${expected}\":\n${output}")
    endif()
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
