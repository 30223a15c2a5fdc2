# Checks "tamsol-data strings" without a shell: the demo's string tables list one line per entry,
# and damaged tables are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P StringsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(table "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/TEXT/GENERIC.TXT")

run(strings "${table}")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "")
  fail("the demo table is refused: ${run_code} ${run_err}")
endif()
set(expected "00000\tTamsol: Pelorand\n00001\tSpeed %d km/h\n00002\tPress #Frontend_Accept to drive $^A\n")
if(NOT run_out STREQUAL expected)
  fail("the demo table lists as [${run_out}]")
endif()

# Damaged copies: half a character, no byte-order mark, a text cut before its end, not a table.
file(SIZE "${table}" size)
math(EXPR odd "${size} - 2")
math(EXPR last "${size} - 1")
piece("${table}" 0 ${odd} "${WORK}/odd.txt")
piece("${table}" 2 ${last} "${WORK}/no-mark.txt")
piece("${table}" 0 49 "${WORK}/cut.txt")
file(WRITE "${WORK}/plain.txt" "<ID>00000</ID><TEXT>narrow</TEXT>")
file(WRITE "${WORK}/empty.txt" "")
expect_refused(strings "${WORK}" txt odd no-mark cut plain empty missing)

finish("strings command")
