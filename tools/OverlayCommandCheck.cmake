# Checks "tamsol-data overlay" without a shell: the demo's "Now" overlay file prints its items as
# one JSON object with the reference size and each kind's fields; a file of no items prints a
# count of 0; files the game would read as an empty set (wrong magic, items past the end, an item
# of kind 4) and unreadable files are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P OverlayCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(now "${WORK}/demo/HUDNOW.BIN")
set(then "${WORK}/demo/HUDTHEN.BIN")

run(overlay "${now}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^{\"count\": 129, \"reference\": \\[1280, 720\\], \"items\": \\[{\"kind\": 1, \"id\": 20, \"group\": 2, \"visible\": true, \"texture\": 0, \"colour\": \\[0.600000024, 1, 0.600000024, 1\\], \"position\": \\[0.0399999991, 0.0599999987\\], \"size\": \\[0.015625, 0.0444444455\\], \"uv\": \\[0, 0.5, 0.0859375, 1\\], \"pixels\": \\[20, 32\\]}, ")
  fail("the Now file's header and first digit: ${run_code} [${run_err}]")
endif()
if(NOT run_out MATCHES "{\"kind\": 3, \"id\": 135, \"group\": 0, \"visible\": true, \"texture\": 4, [^}]*\"pixels\": \\[32, 32\\], \"pivot\": \\[16, 16\\], \"angle\": 0}")
  fail("the Now file's compass: [${run_out}]")
endif()
if(NOT run_out MATCHES "{\"kind\": 2, \"id\": 66, \"group\": 22, \"visible\": true, \"texture\": 0, \"colour\": \\[1, 1, 1, 1\\], \"font\": 0, \"position\": \\[0.800000012, 0.200000003\\], \"wrap\": 0, \"scale\": \\[0.800000012, 0.800000012\\], \"align\": 1, \"string\": 1}")
  fail("the Now file's numeric display: [${run_out}]")
endif()
if(NOT run_out MATCHES "\\]}\n$")
  fail("one object on one line: [${run_out}]")
endif()

# Made of pieces of the demo files: the header with no items; the "Then" file with its first
# item's kind byte taken from the id (4) of its fifteenth item; the header with its count of items
# but none of them.
piece("${now}" 0 3 "${WORK}/magic.bin")
piece("${now}" 12 19 "${WORK}/zeros.bin")
piece("${now}" 20 27 "${WORK}/reference.bin")
function(join destination)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${ARGN} OUTPUT_FILE "${destination}" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cannot join ${destination}")
  endif()
endfunction()
join("${WORK}/none.bin" "${WORK}/magic.bin" "${WORK}/zeros.bin" "${WORK}/zeros.bin" "${WORK}/reference.bin")
run(overlay "${WORK}/none.bin")
if(NOT run_code EQUAL 0 OR NOT run_out STREQUAL "{\"count\": 0, \"reference\": [640, 480], \"items\": []}\n")
  fail("no items: ${run_code} [${run_out}] [${run_err}]")
endif()

math(EXPR kind_at "28 + 97")
math(EXPR after_kind "28 + 98")
math(EXPR four_at "28 + 14 * 112 + 100")
file(SIZE "${then}" then_size)
math(EXPR then_last "${then_size} - 1")
math(EXPR before_kind "${kind_at} - 1")
piece("${then}" 0 ${before_kind} "${WORK}/before.bin")
piece("${then}" ${four_at} ${four_at} "${WORK}/four.bin")
piece("${then}" ${after_kind} ${then_last} "${WORK}/after.bin")
join("${WORK}/kind.bin" "${WORK}/before.bin" "${WORK}/four.bin" "${WORK}/after.bin")
piece("${now}" 0 27 "${WORK}/header.bin")
piece("${now}" 0 1000 "${WORK}/cut.bin")
file(WRITE "${WORK}/text.bin" "REFERENCE 1280 720\n")
file(WRITE "${WORK}/empty.bin" "")
expect_refused(overlay "${WORK}" bin kind header cut text empty missing)
run(overlay "${WORK}/kind.bin")
if(NOT run_err MATCHES "kind")
  fail("the kind-4 file names its fault: [${run_err}]")
endif()
run(overlay "${WORK}/cut.bin")
if(NOT run_err MATCHES "past the end")
  fail("the cut file names its fault: [${run_err}]")
endif()

finish("overlay command")
