# The command checks' own helpers: a failure whose text holds backslashes (game paths) is counted,
# at the top level and inside a function that hands the count on.
# cmake -P CommandCheckSelfCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

set(path "TERR:FMV\\LEGAL.TXT")
fail("${path}: exit 2, [a\\b \\n]")
function(fail_inside)
  fail("LANG:TEXT\\GENERIC.TXT")
  set(failures ${failures} PARENT_SCOPE)
endfunction()
fail_inside()
if(NOT failures EQUAL 2)
  message(FATAL_ERROR "two failures were counted as ${failures}")
endif()
message("command check helpers: all checks passed")
