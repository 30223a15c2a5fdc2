# Checks "tamsol-data anims" without a shell: each era's animation package of the demo lists its
# skeleton, both clip sets, its index and the era's table coverage, and damaged packages, or one
# whose name chooses the other era, are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P AnimsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(now "${WORK}/demo/Cities/Demo/Now/Animations_now.sp")
set(then "${WORK}/demo/Cities/Demo/Then/Animations.sp")

foreach(era 0 1)
  if(era EQUAL 0)
    set(package "${then}")
  else()
    set(package "${now}")
  endif()
  run(anims "${package}")
  if(NOT run_code EQUAL 0)
    fail("the demo's era ${era} package is refused: ${run_code} ${run_err}")
  endif()
  if(NOT run_out MATCHES "^skeleton 0: 22 bones, 2 locators\nset 1: [1-9][0-9]* clips\nset 2: [1-9][0-9]* clips\nindex: ([1-9][0-9]*) entries, ([1-9][0-9]*) registered\ntables: era ${era}, ([1-9][0-9]*) keys, 0 missing\n$")
    fail("the demo's era ${era} package lists: [${run_out}]")
  endif()
endforeach()

# Damaged: cut inside a clip set, only the archive header, a level list, an empty file; and the
# earlier era's package under a name with "now", whose tables it does not cover.
file(SIZE "${then}" size)
math(EXPR last "${size} - 3000")
piece("${then}" 0 ${last} "${WORK}/cut.sp")
piece("${then}" 0 15 "${WORK}/header.sp")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.sp" COPYONLY)
file(WRITE "${WORK}/empty.sp" "")
configure_file("${then}" "${WORK}/then_as_now.sp" COPYONLY)
expect_refused(anims "${WORK}" sp cut header text empty missing then_as_now)

finish("anims command")
