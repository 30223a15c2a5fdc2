# Checks "tamsol-data navmap" without a shell: the demo's start region holds its navigation map
# (the ring road's cells as road, the pavement beside it as open ground, a building blocked), and
# a missing region, a cut layout or a missing file are refused with exit code 1 and one line
# naming the file and the region.
# cmake -DTOOL=tamsol-data -DWORK=folder -P NavmapCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(layout "${WORK}/demo/Cities/Demo/city.lay")

foreach(probe "0 -424|cell 160 303 code 1" "0 -410|cell 160 309 code 4" "40 -480|cell 176 280 code 0")
  string(REPLACE "|" ";" parts "${probe}")
  list(GET parts 0 at)
  list(GET parts 1 expected)
  separate_arguments(at)
  run(navmap "${layout}" 7 --at ${at})
  if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^region 7 origin -384.00 -1152.00\n" OR NOT run_out MATCHES "${expected}\n")
    fail("region 7 at ${at}: ${run_code} [${run_out}] [${run_err}]")
  endif()
endforeach()
run(navmap "${layout}" 4 --at 200 -355)
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^region 4 origin -384.00 -384.00\nclass 0 [1-9][0-9]*\n" OR
   NOT run_out MATCHES "class 4 [1-9][0-9]*\n" OR NOT run_out MATCHES "code 0\n$")
  fail("the middle region's hall stands on blocked cells in open ground: ${run_code} [${run_out}] [${run_err}]")
endif()

# Bad usage.
run(navmap "${layout}")
if(NOT run_code EQUAL 2)
  fail("a missing region: ${run_code}")
endif()

piece("${layout}" 0 3000 "${WORK}/cut.lay")
foreach(case "cut.lay|7" "missing.lay|7" "demo/Cities/Demo/city.lay|12" "demo/Cities/Demo/city.lay|x")
  string(REPLACE "|" ";" parts "${case}")
  list(GET parts 0 name)
  list(GET parts 1 region)
  run(navmap "${WORK}/${name}" ${region})
  string(REGEX MATCHALL "\n" lines "${run_err}")
  list(LENGTH lines count)
  if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR NOT run_err MATCHES "${name} region ${region}")
    fail("${name} ${region}: ${run_code} [${run_err}]")
  endif()
endforeach()

finish("navmap command")
