# Checks "tamsol-data strings" without a shell: the demo's string tables list one line per entry,
# files the game reads print what it holds of them, damaged ones print that and name their damage
# with exit code 1, and the files it refuses are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DCORPUS=fuzz/corpus/string_table -DWORK=folder -P StringsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(table "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/TEXT/GENERIC.TXT")

run(strings "${table}")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "")
  fail("the demo table is refused: ${run_code} ${run_err}")
endif()
# What the game holds: the icon escape "$^A" is the icon U+2460.
set(expected "00000\tTamsol: Pelorand\n00001\thidden packages found\n00002\tPress #Frontend_Accept to drive ①\n00003\tPlease wait...\n00004\tSpeed %d km/h\n00008\tNone\n00009\tDone\n00010\tTen packages: your health now reaches 150%.\n00011\tTwenty packages found.\n00012\tThirty packages found.\n00013\tForty packages found.\n00014\tAll fifty packages found!\n00030\t%d | %d.%d%% | %d cars | %d weapons | $%d\n00040\tTamsol: Pelorand is a work of fiction.\n00042\tAny likeness to real people, places or cars is chance.\n00044\tDrive with care on real roads.\n")
if(NOT run_out STREQUAL expected)
  fail("the demo table lists as [${run_out}]")
endif()

# Files the game reads whole print what it holds of them, and nothing on the error output.
set(held_bom-only "")                           # a table with no entries is an empty table
set(held_no-entries "")                         # text and no entry: an empty table too
set(held_bad-ids "00001\tone\n00003\tkept\n")  # ids of other than five digits are passed over
set(held_id-unclosed "00001\ta\n")              # "<ID" without ">" is no entry
foreach(name bom-only no-entries bad-ids id-unclosed icon-at-end)
  run(strings "${CORPUS}/${name}.txt")
  if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR (DEFINED held_${name} AND NOT run_out STREQUAL "${held_${name}}"))
    fail("${name}: exit ${run_code} [${run_err}], lists [${run_out}]")
  endif()
endforeach()

# Damaged files: what the game keeps of them is listed, then one line names the file and the
# first damage, and the exit code is 1.
file(SIZE "${table}" size)
math(EXPR odd "${size} - 2")
math(EXPR last "${size} - 1")
piece("${table}" 0 ${odd} "${WORK}/odd.txt")   # half a character at the end: the game ignores it
piece("${table}" 0 49 "${WORK}/cut.txt")       # cut inside the first entry: an empty table
# Cut right after the first icon escape's "$^": the text is left without its end.
file(READ "${table}" hex HEX)
string(FIND "${hex}" "24005e00" escape)
math(EXPR escapeEnd "${escape} / 2 + 3")
piece("${table}" 0 ${escapeEnd} "${WORK}/dollar-caret.txt")
set(held_odd "${expected}")
set(damage_odd "odd byte length")
set(held_cut "")
set(damage_cut "a text without \"</TEXT\"")
set(held_dollar-caret "00000\tTamsol: Pelorand\n00001\thidden packages found\n")
set(damage_dollar-caret "a text without \"</TEXT\"")
# The text ends at its first U+0000, inside the first entry's text here: that text has no end.
set(held_nul-in-text "")
set(damage_nul-in-text "a text without \"</TEXT\"")
set(held_text-unclosed "")
set(damage_text-unclosed "a text without \"</TEXT\"")
foreach(name odd cut dollar-caret nul-in-text text-unclosed)
  set(path "${WORK}/${name}.txt")
  if(NOT EXISTS "${path}")
    set(path "${CORPUS}/${name}.txt")
  endif()
  run(strings "${path}")
  string(REGEX MATCHALL "\n" lines "${run_err}")
  list(LENGTH lines count)
  string(FIND "${run_err}" "${name}.txt: ${damage_${name}}" named)
  if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR named EQUAL -1)
    fail("${name}: exit ${run_code} [${run_err}], the damage is \"${damage_${name}}\"")
  endif()
  if(DEFINED held_${name} AND NOT run_out STREQUAL "${held_${name}}")
    fail("${name}: lists [${run_out}], the game holds [${held_${name}}]")
  endif()
endforeach()

# Files the game refuses: no byte-order mark (nothing is read), empty, missing, a folder.
piece("${table}" 2 ${last} "${WORK}/no-mark.txt")
file(WRITE "${WORK}/plain.txt" "<ID>00000</ID><TEXT>narrow</TEXT>")
file(WRITE "${WORK}/empty.txt" "")
file(MAKE_DIRECTORY "${WORK}/folder.txt")
expect_refused(strings "${WORK}" txt no-mark plain empty missing folder)

finish("strings command")
