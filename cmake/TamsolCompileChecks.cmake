# Compile checks: code that must not compile, run as tests. Each check compiles one case of a
# source (syntax only) and passes when the compiler refuses it with the expected diagnostic; case 0
# of the same source must compile, so that a check cannot pass because the source itself is broken.
#
# Included from the top-level CMakeLists.txt to declare the tests; the tests run this same file
# as a script (cmake -P) to compile a case.

if(CMAKE_SCRIPT_MODE_FILE)
  # Script mode: COMPILER, SOURCE, ROOT, CASE, and for a refused case EXPECT (a regular expression
  # the diagnostic must match).
  execute_process(
    COMMAND ${COMPILER} -std=c++20 -fsyntax-only -I${ROOT} -DTAMSOL_CHECK_CASE=${CASE} ${SOURCE}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  if(CASE STREQUAL "0")
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "case 0 of ${SOURCE} must compile:\n${output}")
    endif()
    message(STATUS "case 0 compiles")
  else()
    if(result EQUAL 0)
      message(FATAL_ERROR "case ${CASE} of ${SOURCE} compiled, but it must be refused")
    endif()
    if(NOT output MATCHES "${EXPECT}")
      message(FATAL_ERROR "case ${CASE} of ${SOURCE} was refused for another reason than '${EXPECT}':\n${output}")
    endif()
    message(STATUS "case ${CASE} refused as expected")
  endif()
  return()
endif()

# Declares a compile check: the test NAME compiles CASE of SOURCE (relative to the project root);
# with EXPECT it must be refused with a diagnostic matching EXPECT, without it must compile.
function(tamsol_add_compile_check NAME SOURCE CASE)
  cmake_parse_arguments(PARSE_ARGV 3 CHECK "" "EXPECT" "")
  add_test(NAME ${NAME}
    COMMAND ${CMAKE_COMMAND}
      -DCOMPILER=${CMAKE_CXX_COMPILER} -DSOURCE=${PROJECT_SOURCE_DIR}/${SOURCE} -DROOT=${PROJECT_SOURCE_DIR}
      -DCASE=${CASE} "-DEXPECT=${CHECK_EXPECT}"
      -P ${PROJECT_SOURCE_DIR}/cmake/TamsolCompileChecks.cmake)
endfunction()

# Typed services: a slot is read and written only as the type it holds. The refused cases are
# numbered from 1 as in the source; each is refused by the wrong-type call, save the number chosen
# at run time, which is not a constant.
set(_serviceCheck tests/core/registry/ServiceTypeCompileCheck.cpp)
tamsol_add_compile_check(CompileCheck.TypedServices.RightTypesCompile ${_serviceCheck} 0)
set(_case 0)
foreach(_name IN ITEMS
    AnotherServicesTypeIsRefused TheClassBehindTheInterfaceIsRefused ARenderTypeForACoreNumberIsRefused
    StoringIntoAnotherTypesSlotIsRefused ANumberChosenAtRunTimeIsRefused CreatingAsAnotherServicesTypeIsRefused
    DestroyingThroughAnotherTypeIsRefused AGameStateSlotAskedForAsAnotherTypeIsRefused)
  math(EXPR _case "${_case} + 1")
  set(_expect "AskedForAServiceAsATypeItsSlotDoesNotHold")
  if(_name STREQUAL "ANumberChosenAtRunTimeIsRefused")
    set(_expect "constant expression")
  endif()
  tamsol_add_compile_check(CompileCheck.TypedServices.${_name} ${_serviceCheck} ${_case} EXPECT ${_expect})
endforeach()
