# Checks "tamsol-data font" without a shell: the demo's font bank lists its glyph count and one line
# per glyph, and damaged banks are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P FontCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(locale "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH")
set(bank "${locale}/FONTS/FONT.BNK")

run(font "${bank}")
string(REGEX MATCH "^([0-9]+)\n" first "${run_out}")
set(count "${CMAKE_MATCH_1}")
# After the count, every line is a glyph: four hex digits, then ten byte values.
set(byte " [0-9][0-9]?[0-9]?")
string(REGEX REPLACE "\n$" "" body "${run_out}")
string(REPLACE "\n" ";" lines "${body}")
list(POP_FRONT lines)
set(listed 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9A-F][0-9A-F][0-9A-F][0-9A-F]${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}${byte}$")
    math(EXPR listed "${listed} + 1")
  else()
    fail("not a glyph line: [${line}]")
  endif()
endforeach()
if(NOT run_code EQUAL 0 OR "${count}" STREQUAL "" OR NOT listed EQUAL count)
  fail("the demo bank lists ${listed} glyphs of [${count}]: ${run_code} ${run_err}")
endif()
if(NOT run_out MATCHES "\n0041 " OR NOT run_out MATCHES "\nFFFE ")
  fail("the demo bank lacks the letter A or the box glyph")
endif()

# Damaged: cut inside the glyph pages, only the header, a string table, an empty file.
piece("${bank}" 0 4999 "${WORK}/cut.bnk")
piece("${bank}" 0 15 "${WORK}/header.bnk")
configure_file("${locale}/TEXT/GENERIC.TXT" "${WORK}/table.bnk" COPYONLY)
file(WRITE "${WORK}/empty.bnk" "")
expect_refused(font "${WORK}" bnk cut header table empty missing)

finish("font command")
