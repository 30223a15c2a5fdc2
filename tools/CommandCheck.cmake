# What the command checks share: counting failures, running the tool, cutting files and checking
# that damaged files are refused. Included by the *CommandCheck.cmake scripts (TOOL names the tool).
cmake_minimum_required(VERSION 3.25)

set(failures 0)
# A function, not a macro: a macro pastes the text into its body, where a backslash in it (a
# Windows-style game path) would be read as an escape.
function(fail text)
  message("FAIL: ${text}")
  math(EXPR count "${failures} + 1")
  set(failures ${count} PARENT_SCOPE)
endfunction()

# Runs the tool; sets run_code, run_out and run_err.
function(run)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 60)
  set(run_code "${code}" PARENT_SCOPE)
  set(run_out "${out}" PARENT_SCOPE)
  set(run_err "${err}" PARENT_SCOPE)
endfunction()

# Bytes FIRST to LAST (inclusive) of a file, into another file.
function(piece source first last destination)
  file(DOWNLOAD "file://${source}" "${destination}" RANGE_START ${first} RANGE_END ${last} STATUS status)
  list(GET status 0 code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cannot cut ${source}: ${status}")
  endif()
endfunction()

# Each named file (FOLDER/NAME.EXTENSION) must be refused by COMMAND: exit 1, nothing on the
# standard output, one line on the error output naming the file.
function(expect_refused command folder extension)
  foreach(name ${ARGN})
    run(${command} "${folder}/${name}.${extension}")
    string(REGEX MATCHALL "\n" lines "${run_err}")
    list(LENGTH lines count)
    if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR NOT run_err MATCHES "${name}.${extension}: " OR
       NOT run_out STREQUAL "")
      fail("${name}: exit ${run_code}, [${run_err}]")
    endif()
  endforeach()
  set(failures ${failures} PARENT_SCOPE)
endfunction()

# Writes the demo tree into FOLDER/demo (the folder is emptied first).
function(write_demo folder)
  file(REMOVE_RECURSE "${folder}")
  file(MAKE_DIRECTORY "${folder}")
  run(demo "${folder}/demo")
  if(NOT run_code EQUAL 0)
    message(FATAL_ERROR "the demo tree cannot be written: ${run_err}")
  endif()
endfunction()

# Ends the check: fatal when anything failed.
function(finish what)
  if(failures GREATER 0)
    message(FATAL_ERROR "${failures} checks failed")
  endif()
  message("${what}: all checks passed")
endfunction()
