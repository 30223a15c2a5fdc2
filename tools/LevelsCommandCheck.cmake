# Checks "tamsol-data levels" without a shell: the demo's level list prints what the game holds of
# it, hand-written lists print exactly their expected JSON, and lists whose load fails are refused
# with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DCASES=tools/levels-check -DWORK=folder -P LevelsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
run(levels "${WORK}/demo/Cities/Levels.txt")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "")
  fail("the demo list is refused: ${run_code} ${run_err}")
else()
  # The demo city twice: "Now" at 0 and "Then" at 1, neither started at once (the game boots to
  # the title); three start points.
  string(JSON count GET "${run_out}" level_count)
  string(JSON forced GET "${run_out}" forced_start)
  string(JSON era0 GET "${run_out}" levels 0 era)
  string(JSON era1 GET "${run_out}" levels 1 era)
  string(JSON id1 GET "${run_out}" levels 1 id)
  string(JSON layout0 GET "${run_out}" levels 0 layout)
  string(JSON points LENGTH "${run_out}" start_points)
  string(JSON alpha GET "${run_out}" zoom 3)
  set(seen "${count} ${forced} ${era0} ${era1} ${id1} ${layout0} ${points} ${alpha}")
  if(NOT seen STREQUAL "2 -1 1 0 DEMO Cities\\Demo\\city.lay 3 1")
    fail("the demo list holds [${seen}]")
  endif()
endif()

# Hand-written lists: exactly the JSON the game holds of them.
foreach(name minimal truncation eras-and-points)
  run(levels "${CASES}/${name}.txt")
  file(READ "${CASES}/${name}.json" expected)
  if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR NOT run_out STREQUAL expected)
    fail("${name}: exit ${run_code} [${run_err}], prints [${run_out}]")
  endif()
endforeach()

# Lists the game does not load: an unknown key, the text ending inside a level, an unknown
# option, a stray word outside the blocks; and files that are missing or a folder.
expect_refused(levels "${CASES}" txt unknown-key ends-inside-level unknown-option stray-word)
file(MAKE_DIRECTORY "${WORK}/folder.txt")
expect_refused(levels "${WORK}" txt missing folder)

finish("levels command")
