# Checks "tamsol-data ground" without a shell: over the demo's city layout the ring road, its kerb
# and the pavement give the ground table's heights, surfaces and cell kinds; outside the city there
# is no ground; damaged layouts and damaged ground chunks are refused with exit code 1 and one line
# naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P GroundCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(layout "${WORK}/demo/Cities/Demo/city.lay")

function(expect_ground x z pattern)
  run(ground "${layout}" ${x} ${z})
  if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "${pattern}")
    fail("the ground under ${x} ${z}: ${run_code} [${run_out}] [${run_err}]")
  endif()
endfunction()

# The road lies 4/29 m below the kerb and the pavement.
expect_ground(424 0 "^height -0.1379\nnormal 0.0000 1.0000 0.0000\nsurface 1\ncell Tree\n$")
expect_ground(417 0 "^height 0.0000\nnormal 0.0000 1.0000 0.0000\nsurface 2\ncell Tree\n$")
expect_ground(0 -431 "^height 0.0000\nnormal 0.0000 1.0000 0.0000\nsurface 2\ncell Tree\n$")
expect_ground(24 32 "^height 0.0000\nnormal 0.0000 1.0000 0.0000\nsurface 3\ncell One Plane\n$")
expect_ground(-421 421 "^height -0.1379\nnormal 0.0000 1.0000 0.0000\nsurface 1\ncell Split\n$")
expect_ground(1152.5 0 "^height none\ncell Unknown\n$")

# Bad usage.
run(ground "${layout}" 1)
if(NOT run_code EQUAL 2)
  fail("a missing coordinate: ${run_code}")
endif()
run(ground "${layout}" 1 north)
if(NOT run_code EQUAL 2)
  fail("a coordinate that is no number: ${run_code}")
endif()

# Damaged: cut inside the first region's ground, an empty file, a missing one.
piece("${layout}" 0 30000 "${WORK}/cut.lay")
file(WRITE "${WORK}/empty.lay" "")
foreach(name cut empty missing)
  run(ground "${WORK}/${name}.lay" 0 0)
  string(REGEX MATCHALL "\n" lines "${run_err}")
  list(LENGTH lines count)
  if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR NOT run_err MATCHES "${name}.lay")
    fail("${name}.lay: ${run_code} [${run_err}]")
  endif()
endforeach()

finish("ground command")
