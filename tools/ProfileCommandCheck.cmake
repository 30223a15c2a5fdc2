# Checks "tamsol-data profile" and "tamsol-data userconfig" on the builder's seed files: valid
# files print their fields, fields the game would replace show "-> default", and every file the
# game refuses is refused with exit code 1 and one line naming it.
# cmake -DTOOL=tamsol-data -DSAVES=fuzz/corpus/profile_save -DCONFIGS=fuzz/corpus/user_config -P ProfileCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

run(profile "${SAVES}/full.QVRSave")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR NOT run_out MATCHES "\nmoney: 654321\n" OR
   NOT run_out MATCHES "\ncollected vehicles: 224\n" OR NOT run_out MATCHES "\nstored vehicles: 19\n" OR
   NOT run_out MATCHES "\ncompleted missions: 256\n" OR NOT run_out MATCHES "\npayload size: 37300\n" OR
   NOT run_out MATCHES "\ngarage slot [0-9]+: model word [0-9]+, fitted parts 0x[0-9A-F]+\n")
  fail("full save: exit ${run_code} [${run_err}] [${run_out}]")
endif()
foreach(name fresh limits)
  run(profile "${SAVES}/${name}.QVRSave")
  if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "")
    fail("${name} save refused: ${run_code} [${run_err}]")
  endif()
endforeach()
expect_refused(profile "${SAVES}" QVRSave checksum version progress pickups level garage money distance short)

run(userconfig "${CONFIGS}/default.QVRUser")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR NOT run_out MATCHES "\nsample rate: 44100\n" OR
   NOT run_out MATCHES "\nmusic track 1: MUSIC..01.XA\n" OR run_out MATCHES "->")
  fail("default configuration: exit ${run_code} [${run_err}] [${run_out}]")
endif()
run(userconfig "${CONFIGS}/out-of-range.QVRUser")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "\ncamera mode: 5 -> 74\n" OR
   NOT run_out MATCHES "\nsound device: -128 -> 0\n" OR NOT run_out MATCHES "\ngamma: inf -> 2\n" OR
   NOT run_out MATCHES "\nreward 0: 3\n")
  fail("out-of-range configuration: exit ${run_code} [${run_err}] [${run_out}]")
endif()
expect_refused(userconfig "${CONFIGS}" QVRUser short old-version damaged)

finish("profile and userconfig commands")
