# Checks "tamsol-data characters" without a shell: the demo's character package lists its eight
# skinned models (the players, the kerb people and the police of both eras) with their vertices and 22 bones, and damaged packages are refused with exit code
# 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P CharactersCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(package "${WORK}/demo/Cities/Demo/Characters.sp")

run(characters "${package}")
if(NOT run_code EQUAL 0)
  fail("the demo's character package is refused: ${run_code} ${run_err}")
endif()
if(NOT run_out MATCHES "^type 4: ([1-9][0-9]*) vertices, bones 22\ntype 88: ([1-9][0-9]*) vertices, bones 22\ntype 29: ([1-9][0-9]*) vertices, bones 22\ntype 56: ([1-9][0-9]*) vertices, bones 22\ntype 86: ([1-9][0-9]*) vertices, bones 22\ntype 87: ([1-9][0-9]*) vertices, bones 22\ntype 57: ([1-9][0-9]*) vertices, bones 22\ntype 55: ([1-9][0-9]*) vertices, bones 22\n$")
  fail("the demo's character package lists: [${run_out}]")
endif()

# Damaged: cut inside the last model, only the archive header, a level list, an empty file.
file(SIZE "${package}" size)
math(EXPR last "${size} - 3000")
piece("${package}" 0 ${last} "${WORK}/cut.sp")
piece("${package}" 0 15 "${WORK}/header.sp")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.sp" COPYONLY)
file(WRITE "${WORK}/empty.sp" "")
expect_refused(characters "${WORK}" sp cut header text empty missing)

finish("characters command")
