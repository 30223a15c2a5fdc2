# Helpers that keep every folder's CMakeLists small.

# One static library per source folder; its sources are the .cpp files below it,
# except the folders named in EXCLUDE (backends that become libraries of their own).
function(tamsol_library name)
  cmake_parse_arguments(ARG "" "" "EXCLUDE;DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${folder}/")
  endforeach()
  if(NOT sources)
    return()   # a folder whose first code has not landed yet
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC tamsol_options ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TAMSOL_LIBRARIES ${name})
endfunction()

# Services and object types register themselves from static objects at the end of the
# file that holds the class. Nothing else refers to such a file, so a program links the
# project's libraries whole, or the linker would drop those registrations.
function(tamsol_link_whole target)
  get_property(libraries GLOBAL PROPERTY TAMSOL_LIBRARIES)
  foreach(library IN LISTS libraries)
    set_property(TARGET ${target} PROPERTY LINK_LIBRARY_OVERRIDE_${library} WHOLE_ARCHIVE)
  endforeach()
endfunction()

# One GoogleTest program per test folder; every case is listed by ctest.
function(tamsol_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LABELS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE tamsol_options ${ARG_DEPENDS} GTest::gtest GTest::gtest_main)
  tamsol_link_whole(${name})
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# A Google Benchmark program; built in every preset, its figures are taken from release.
function(tamsol_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE tamsol_options ${ARG_DEPENDS} benchmark::benchmark benchmark::benchmark_main)
  tamsol_link_whole(${name})
endfunction()

# A fuzz target is a file defining LLVMFuzzerTestOneInput. With TAMSOL_FUZZ it becomes a
# libFuzzer program; otherwise a replay program that runs the target over every file of
# its seed corpus, registered as a test so that CI replays it.
function(tamsol_fuzz_target name)
  cmake_parse_arguments(ARG "" "CORPUS" "SOURCES;DEPENDS" ${ARGN})
  if(TAMSOL_FUZZ)
    add_executable(${name} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  else()
    add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz)
  endif()
  target_link_libraries(${name} PRIVATE tamsol_options ${ARG_DEPENDS})
  tamsol_link_whole(${name})
endfunction()
