# Helpers that keep every folder's CMakeLists small.

# One static library per source folder; its sources are the .cpp files below it (below FOLDER,
# a subfolder of the current one, when given), except the folders named in EXCLUDE (backends
# that are libraries of their own). ALSO names further subfolders of the current one whose files
# belong to the same library (two folders of one concept that call each other both ways).
# DEPENDS are the libraries it calls, linked PUBLIC.
function(tamsol_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "EXCLUDE;ALSO;DEPENDS" ${ARGN})
  set(root ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARG_FOLDER)
    set(root ${root}/${ARG_FOLDER})
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${root}/*.cpp)
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "^${root}/${folder}/")
  endforeach()
  set(roots ${root})
  foreach(folder IN LISTS ARG_ALSO)
    file(GLOB_RECURSE more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
    list(APPEND sources ${more})
    list(APPEND roots ${CMAKE_CURRENT_SOURCE_DIR}/${folder})
  endforeach()
  if(NOT sources)
    return()   # a folder whose first code has not landed yet
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC tamsol_options ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TAMSOL_LIBRARIES ${name})
  # Where its files live, for the include check: the folders, less the excluded subfolders.
  set(excluded)
  foreach(folder IN LISTS ARG_EXCLUDE)
    list(APPEND excluded ${root}/${folder})
  endforeach()
  set_target_properties(${name} PROPERTIES TAMSOL_ROOT "${roots}" TAMSOL_EXCLUDED "${excluded}")
endfunction()

# Writes the project's libraries for the include check, one block each: "library NAME",
# "root FOLDER" per folder, "excluded FOLDER" per excluded subfolder, "links NAME" per library it links
# directly or through others. The list is read off the target graph, so it is never kept by hand.
function(tamsol_write_layer_list file)
  get_property(libraries GLOBAL PROPERTY TAMSOL_LIBRARIES)
  set(text "")
  foreach(library IN LISTS libraries)
    get_target_property(root ${library} TAMSOL_ROOT)
    get_target_property(excluded ${library} TAMSOL_EXCLUDED)
    string(APPEND text "library ${library}\n")
    foreach(folder IN LISTS root)
      string(APPEND text "root ${folder}\n")
    endforeach()
    foreach(folder IN LISTS excluded)
      string(APPEND text "excluded ${folder}\n")
    endforeach()
    tamsol_library_closure(closure ${library})
    foreach(link IN LISTS closure)
      if(link IN_LIST libraries)
        string(APPEND text "links ${link}\n")
      endif()
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${text}")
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

# The libraries a library links, directly or through others (targets only).
function(tamsol_library_closure out library)
  set(pending ${library})
  set(seen)
  while(pending)
    list(POP_FRONT pending current)
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(links ${current} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\$<TARGET_NAME_IF_EXISTS:(.+)>$" "\\1" link "${link}")
      if(TARGET ${link} AND NOT link IN_LIST seen)
        list(APPEND seen ${link})
        list(APPEND pending ${link})
      endif()
    endforeach()
  endwhile()
  set(${out} ${seen} PARENT_SCOPE)
endfunction()

# A program's DEPENDS without the libraries another of them already brings: a library that
# appeared twice on a whole-archive link line would be defined twice.
function(tamsol_top_libraries out)
  set(top)
  foreach(candidate IN LISTS ARGN)
    set(covered FALSE)
    foreach(other IN LISTS ARGN)
      if(NOT other STREQUAL candidate)
        tamsol_library_closure(closure ${other})
        if(candidate IN_LIST closure)
          set(covered TRUE)
        endif()
      endif()
    endforeach()
    if(NOT covered)
      list(APPEND top ${candidate})
    endif()
  endforeach()
  set(${out} ${top} PARENT_SCOPE)
endfunction()

# The test sources of one folder compile as one unit: they share their fixtures and headers,
# which then are read and instantiated once instead of once per file. File-local names in test
# files (anonymous namespaces, statics) must therefore differ between the files of a folder.
function(tamsol_unity_groups target)
  foreach(source IN LISTS ARGN)
    get_filename_component(folder ${source} DIRECTORY)
    file(RELATIVE_PATH folder ${CMAKE_CURRENT_SOURCE_DIR} ${folder})
    string(MAKE_C_IDENTIFIER "unit_${folder}" unit)
    set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES UNITY_GROUP ${unit})
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # Included into the unit, a test file counts as a header, and its fixtures in anonymous
  # namespaces would be reported as types of a header that other units could not share.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# One GoogleTest program per test folder. A program is one ctest test, or SHARDS tests that
# each run their share of its cases (GoogleTest's own sharding), so that a machine with few
# cores does not spend its time starting a sanitized process for every case.
# A subfolder with a CMakeLists.txt of its own is a program of its own and is left out, and so is
# a *CompileCheck.cpp source: only the compile checks compile it (cmake/TamsolCompileChecks.cmake).
# The test code itself is built without optimisation and with a precompiled GoogleTest header:
# the libraries it tests keep the preset's optimisation, and the test sources compile in a
# fraction of the time.
function(tamsol_test_folder name)
  cmake_parse_arguments(ARG "" "SHARDS" "DEPENDS;LABELS;PROPERTIES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "CompileCheck\\.cpp$")
  file(GLOB_RECURSE own_programs LIST_DIRECTORIES false CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(program IN LISTS own_programs)
    get_filename_component(folder ${program} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${folder}/")
  endforeach()
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  set_target_properties(${name} PROPERTIES TAMSOL_TEST_CODE ON)
  tamsol_unity_groups(${name} ${sources})
  tamsol_top_libraries(depends ${ARG_DEPENDS})
  target_link_libraries(${name} PRIVATE tamsol_options ${depends} GTest::gtest GTest::gtest_main)
  tamsol_link_whole(${name})
  if(NOT TAMSOL_FUZZ)
    target_compile_options(${name} PRIVATE -O0)
  endif()
  target_precompile_headers(${name} PRIVATE
    <gtest/gtest.h> <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <map>
    <memory> <string> <vector>)

  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  # A hung shard fails after its time instead of holding up the whole run.
  set(properties TIMEOUT 1200)
  if(ARG_LABELS)
    list(APPEND properties LABELS ${ARG_LABELS})
  endif()
  # Under load the leak checker's scan of thread-local storage now and then reads a block of
  # Mesa's rasteriser threads that is not there any more and the whole program dies at exit
  # after every case passed. Programs that draw through OpenGL leave thread-local storage out of
  # the scan; heap, globals, stacks and registers are still scanned.
  if("gl" IN_LIST ARG_LABELS)
    list(APPEND properties ENVIRONMENT_MODIFICATION "LSAN_OPTIONS=string_append::use_tls=0")
  endif()
  list(APPEND properties ${ARG_PROPERTIES})
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    if(ARG_SHARDS EQUAL 1)
      set(test_name ${name})
    else()
      set(test_name ${name}.${shard})
    endif()
    add_test(NAME ${test_name} COMMAND ${name} --gtest_brief=1
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A game started on the host's files writes its user configuration and saves under the
    # Documents folder: tests keep them in the build tree, away from the user's own.
    set_tests_properties(${test_name} PROPERTIES ${properties}
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${ARG_SHARDS};GTEST_SHARD_INDEX=${shard};XDG_DOCUMENTS_DIR=${CMAKE_BINARY_DIR}/test-documents")
  endforeach()
endfunction()

# A Google Benchmark program; built in every preset, its figures are taken from release.
function(tamsol_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tamsol_top_libraries(depends ${ARG_DEPENDS})
  target_link_libraries(${name} PRIVATE tamsol_options ${depends} benchmark::benchmark benchmark::benchmark_main)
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
    if(NOT TARGET tamsol_fuzz_replay_main)
      # Compiled once and shared by every replay program.
      add_library(tamsol_fuzz_replay_main OBJECT ${PROJECT_SOURCE_DIR}/fuzz/ReplayMain.cpp)
      target_link_libraries(tamsol_fuzz_replay_main PRIVATE tamsol_options)
    endif()
    add_executable(${name} ${ARG_SOURCES} $<TARGET_OBJECTS:tamsol_fuzz_replay_main>)
    add_test(NAME fuzz_replay.${name} COMMAND ${name} ${ARG_CORPUS})
    set_tests_properties(fuzz_replay.${name} PROPERTIES LABELS fuzz TIMEOUT 300)
  endif()
  tamsol_top_libraries(depends ${ARG_DEPENDS})
  target_link_libraries(${name} PRIVATE tamsol_options ${depends})
  tamsol_link_whole(${name})
endfunction()

# A test of the shared libraries a program needs at run time (its ELF NEEDED entries): it fails
# when one whose name contains a word of FORBID is there, or one for a word of REQUIRE is not.
# Keeps host libraries (SDL, OpenGL ...) out of programs that must not call them.
function(tamsol_check_needed program)
  cmake_parse_arguments(ARG "" "" "FORBID;REQUIRE" ${ARGN})
  add_test(NAME ${program}.needed_libraries
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${program}> "-DFORBID=${ARG_FORBID}"
            "-DREQUIRE=${ARG_REQUIRE}" -P ${PROJECT_SOURCE_DIR}/cmake/NeededLibrariesCheck.cmake)
endfunction()

# Writes the order check's input (cmake/LayerOrderCheck.cmake): "layer NAME" per entry of LAYERS,
# the list of the libraries from the bottom up; "library NAME" per library the project defines;
# "link NAME OTHER" per library of the project it links directly, as the target graph holds them.
function(tamsol_write_layer_order file)
  get_property(libraries GLOBAL PROPERTY TAMSOL_LIBRARIES)
  set(text "")
  foreach(layer IN LISTS ARGN)
    string(APPEND text "layer ${layer}\n")
  endforeach()
  foreach(library IN LISTS libraries)
    string(APPEND text "library ${library}\n")
    get_target_property(links ${library} LINK_LIBRARIES)
    if(NOT links)
      continue()
    endif()
    foreach(link IN LISTS links)
      if(link IN_LIST libraries)
        string(APPEND text "link ${library} ${link}\n")
      endif()
    endforeach()
  endforeach()
  file(GENERATE OUTPUT ${file} CONTENT "${text}")
endfunction()
