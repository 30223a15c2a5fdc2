# Checks "tamsol-data handling" and "tamsol-data vehicle" without a shell: the class presets and
# the demo's handling file, the demo's vehicle package and handling file, and damaged files refused
# with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P VehicleCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(handling "${WORK}/demo/Vehicles/Configs/DemoThen.VO3")
set(package "${WORK}/demo/Cities/Demo/Vehicles.sp")

run(handling 4)
string(REGEX MATCHALL "\n" lines "${run_out}")
list(LENGTH lines count)
if(NOT run_code EQUAL 0 OR NOT count EQUAL 293)
  fail("class 4 does not print 293 values: ${run_code} ${count} ${run_err}")
endif()
# Class 4's preset: value 0 is 500 (a float), value 29 a byte switch without a float, 160 is 75.
if(NOT run_out MATCHES "^0\t0x43FA0000\t500\n" OR NOT run_out MATCHES "\n29\t0x00000001\n" OR
   NOT run_out MATCHES "\n160\t0x42960000\t75\n")
  fail("class 4 prints: [${run_out}]")
endif()
run(handling A)
if(NOT run_out MATCHES "\n190\t0x[0-9A-F]+\t46.49985[0-9]*\n")
  fail("reference block A prints: [${run_out}]")
endif()
run(handling 1 "${handling}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^0\t0x44938000\t1180\n")
  fail("the demo handling file is not applied: ${run_code} [${run_err}]")
endif()

run(vehicle "${handling}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^handling image: 27 entries counted\n0\t1180\t0x44938000\n")
  fail("the demo handling file's entries: ${run_code} [${run_out}] [${run_err}]")
endif()
run(vehicle "${package}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "model 0x000B \\(index 11, variant 0\\) version 6 nodes 43" OR
   NOT run_out MATCHES "\nnode 0 kind 1 id 0 subtree 43 [^\n]* part -1 [^\n]* render 65535\n" OR
   NOT run_out MATCHES "\nwheel 3 mount 1 0 -1.39999998 radius 0.349999994 width 0.25\n" OR
   NOT run_out MATCHES "\nrest height 0.[0-9]+\nlayout 0 set 10\nseat 0 point 0.4[0-9]* -0.1[0-9]* -0.1[0-9]*\nseat 1 point -0.4[0-9]* -0.1[0-9]* -0.1[0-9]*\nseat 8 point 0.4" OR
   NOT run_out MATCHES "\nlayout 9 set 6\nseat 0 point 0 0.0[0-9]* -0.1")
  fail("the demo's vehicle models: ${run_code} [${run_out}] [${run_err}]")
endif()

# The traffic's saloon (13) and van (14) at sizes of their own: the saloon's collision box longer and
# lower than the demo car's (11), the van's longer, wider and taller, its wheels on a longer base.
function(model_box index)
  string(FIND "${run_out}" "model 0x000${index} " at)
  string(SUBSTRING "${run_out}" ${at} -1 rest)
  string(REGEX MATCH "\nwheel 3 mount [-0-9.]+ [-0-9.]+ -([0-9.]+) radius ([0-9.]+)" wheel "${rest}")
  set(axle_${index} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(radius_${index} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  string(REGEX MATCH "\nbox ([0-9.]+) ([0-9.]+) ([0-9.]+) top" box "${rest}")
  set(width_${index} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  set(height_${index} "${CMAKE_MATCH_2}" PARENT_SCOPE)
  set(length_${index} "${CMAKE_MATCH_3}" PARENT_SCOPE)
  if(at EQUAL -1 OR wheel STREQUAL "" OR box STREQUAL "")
    fail("model ${index} prints no wheel or box: [${rest}]")
    set(failures ${failures} PARENT_SCOPE)
  endif()
endfunction()
model_box(B)
model_box(D)
model_box(E)
if(NOT length_D GREATER length_B OR NOT height_D LESS height_B OR NOT width_D EQUAL width_B OR
   NOT axle_D GREATER axle_B)
  fail("the saloon is not longer and lower: ${width_D} ${height_D} ${length_D} against ${width_B} ${height_B} ${length_B}")
endif()
if(NOT length_E GREATER length_D OR NOT height_E GREATER height_B OR NOT width_E GREATER width_B OR
   NOT axle_E GREATER axle_D OR NOT radius_E GREATER radius_B)
  fail("the van is not longer, wider and taller: ${width_E} ${height_E} ${length_E} against ${width_B} ${height_B} ${length_B}")
endif()

# Damaged: too large, a wrong magic, a cut model archive, a level list, an empty file, a missing one.
file(WRITE "${WORK}/large.VO3" "")
foreach(i RANGE 512)
  file(APPEND "${WORK}/large.VO3" "KVO3KVO3")
endforeach()
file(WRITE "${WORK}/magic.VO3" "KVO4\\1\\0\\0\\0\\0\\0\\0\\0")
file(WRITE "${WORK}/empty.VO3" "")
foreach(name large magic empty missing)
  run(handling 1 "${WORK}/${name}.VO3")
  string(REGEX MATCHALL "\n" lines "${run_err}")
  list(LENGTH lines count)
  if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR NOT run_err MATCHES "${name}.VO3: " OR NOT run_out STREQUAL "")
    fail("${name}.VO3 is not refused with one line: ${run_code} [${run_out}] [${run_err}]")
  endif()
endforeach()
piece("${package}" 0 2100 "${WORK}/cut.sp")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.sp" COPYONLY)
file(WRITE "${WORK}/empty.sp" "")
expect_refused(vehicle "${WORK}" sp cut text empty missing)

finish("vehicle commands")
