# Checks "tamsol-data film" without a shell: the demo's logo film lists its size, its 100 frames and
# its one sound track as one JSON object; files the game refuses (no film, a film cut short, a file
# of text, a missing file) exit with 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P FilmCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(logo "${WORK}/demo/FMV/LOGO.XMV")

run(film "${logo}")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR
   NOT run_out STREQUAL "{\"width\": 640, \"height\": 360, \"frames\": 100, \"rate\": 25, \"tracks\": [{\"rate\": 22050, \"channels\": 2}]}\n")
  fail("the logo film: ${run_code} [${run_err}] [${run_out}]")
endif()
run(film "${WORK}/demo/FMV/FRONTEND.XMV")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "\"frames\": 150, \"rate\": 25, \"tracks\": \\[\\]}\n$")
  fail("the background film has no sound: ${run_code} [${run_out}]")
endif()

piece("${logo}" 0 65535 "${WORK}/cut.XMV")
piece("${logo}" 0 199 "${WORK}/header.XMV")
file(WRITE "${WORK}/text.XMV" "not a film at all\n")
expect_refused(film "${WORK}" XMV cut header text missing)

finish("film command")
