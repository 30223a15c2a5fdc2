# Checks "tamsol-data strings" without a shell: the demo's string tables list one line per entry,
# files the game reads print what it holds of them, and the files it refuses are refused with exit
# code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DCORPUS=fuzz/corpus/string_table -DWORK=folder -P StringsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(table "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/TEXT/GENERIC.TXT")

run(strings "${table}")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "")
  fail("the demo table is refused: ${run_code} ${run_err}")
endif()
# What the game holds: the icon escape "$^A" is the icon U+2460.
set(expected "00000\tTamsol: Pelorand\n00001\thidden packages found\n00002\tPress #Frontend_Accept to drive ①\n00003\tPlease wait...\n00004\tSpeed %d km/h\n00010\tTen packages: your health now reaches 150%.\n00011\tTwenty packages found.\n00012\tThirty packages found.\n00013\tForty packages found.\n00014\tAll fifty packages found!\n")
if(NOT run_out STREQUAL expected)
  fail("the demo table lists as [${run_out}]")
endif()

# Files the game reads print what it holds of them, and nothing is refused that the game reads.
file(SIZE "${table}" size)
math(EXPR odd "${size} - 2")
math(EXPR last "${size} - 1")
piece("${table}" 0 ${odd} "${WORK}/odd.txt")   # half a character at the end: the game ignores it
piece("${table}" 0 49 "${WORK}/cut.txt")       # cut inside the first entry: an empty table
set(held_odd "${expected}")
set(held_cut "")
set(held_bom-only "")                           # a table with no entries is an empty table
set(held_no-entries "")
set(held_bad-ids "00001\tone\n00003\tkept\n")  # ids of other than five digits are passed over
set(held_nul-in-text "00000\tbefore\n00001\ttwo\\x0Alines ②\n")   # U+0000 ends the text
foreach(name odd cut bom-only no-entries bad-ids nul-in-text)
  set(path "${WORK}/${name}.txt")
  if(NOT EXISTS "${path}")
    set(path "${CORPUS}/${name}.txt")
  endif()
  run(strings "${path}")
  if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR NOT run_out STREQUAL "${held_${name}}")
    fail("${name}: exit ${run_code} [${run_err}], lists [${run_out}], the game holds [${held_${name}}]")
  endif()
endforeach()

# Files the game refuses: no byte-order mark (nothing is read), empty, missing, a folder.
piece("${table}" 2 ${last} "${WORK}/no-mark.txt")
file(WRITE "${WORK}/plain.txt" "<ID>00000</ID><TEXT>narrow</TEXT>")
file(WRITE "${WORK}/empty.txt" "")
file(MAKE_DIRECTORY "${WORK}/folder.txt")
expect_refused(strings "${WORK}" txt no-mark plain empty missing folder)

finish("strings command")
