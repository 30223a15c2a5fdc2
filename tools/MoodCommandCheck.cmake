# Checks "tamsol-data moods", "lighting" and "sky" without a shell: the demo's mood list names its
# six moods from 05:00 round to 05:00 again, the night's lighting file sets the night switches, the
# demo sky holds its dome of 720 vertices in four colour sets with four clouds; damaged sky files
# and unreadable files are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P MoodCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(city "${WORK}/demo/Cities/Demo")
set(sky "${WORK}/demo/skies/demo.qws")

run(moods "${city}/Moods.txt")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^start hour 12 rate 1 moods 6\nmood 0 \"Day beginning\" start 5 file \"Cities.Demo.Dawn.txt\"\n")
  fail("the demo's mood list: ${run_code} [${run_out}]")
endif()
if(NOT run_out MATCHES "\nmood 3 \"Late Day\" start 20 file \"Cities.Demo.Evening.txt\"\nmood 4 \"End Day\" start 23 [^\n]*\nmood 5 \"Night Beginning\" start 5 ")
  fail("the evening, night and closing moods: [${run_out}]")
endif()

run(lighting "${city}/Night.txt")
string(REGEX MATCHALL "\n" lines "${run_out}")
list(LENGTH lines count)
if(NOT run_code EQUAL 0 OR NOT count EQUAL 55 OR NOT run_out MATCHES "\nNIGHT_TIME 1\n" OR
   NOT run_out MATCHES "\nVEHICLE_LAMP_BLURS 1\n" OR NOT run_out MATCHES "\nDIRECTIONAL_FADE_COLOUR 1 0 1 1\n$")
  fail("the night's lighting: ${run_code} ${count} lines [${run_out}]")
endif()

run(sky "${sky}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^vertices 720 colour sets 4 clouds 4 version 2\ncloud 0 left 0 top 0 right 0.25 bottom 0.125 texture 3801088\n")
  fail("the demo's sky: ${run_code} [${run_out}]")
endif()

# Damaged: cut inside the dome's colours (the dome's entry comes first, 720 vertices' positions and
# texture coordinates, then its colours), only the archive's header, a text file, an empty file.
piece("${sky}" 0 40000 "${WORK}/cut.qws")
piece("${sky}" 0 15 "${WORK}/header.qws")
configure_file("${city}/Moods.txt" "${WORK}/text.qws" COPYONLY)
file(WRITE "${WORK}/empty.qws" "")
expect_refused(sky "${WORK}" qws cut header text empty missing)
expect_refused(moods "${WORK}" txt missing)
expect_refused(lighting "${WORK}" txt missing)

finish("mood commands")
