# Checks "tamsol-data roads" without a shell: the demo's city layout holds the ring road's network
# (its graphs, tables, lanes, turns, pavements, parking strips and the crossing's signal), and so
# does the bare block; damaged files are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P RoadsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(layout "${WORK}/demo/Cities/Demo/city.lay")

run(roads "${layout}")
foreach(pattern
    "graph 0: 5 sections from 0, grid 4 x 4 from \\(-2, -2\\)\n"
    "graph 1: 2 sections from 0,"
    "controllers 1 sections 5 segments 5 path-steps 5 offset-steps 0 lanes 14 "
    "controller 0: 2 phases from word 0\n"
    "section 1: length 496.00, flags 0xbc"
    "  from \\(-96.00, -0.13, -424.00\\) to \\(400.00, -0.13, -424.00\\)\n"
    "  lanes 1: #1 -2.00/0.00\n"
    "  lanes 1: #4 -1.50/0.00 #5 -4.50/0.00\n"
    "  turn lane 2 -> lane 6: class 2, priority 1,"
    "  turn lane 5 -> lane 1: class 0, priority 1, length 8.46, related 1\n"
    "  paths: #2 10.00/0.15 #3 -10.00/0.15\n"
    "  shapes: #0 5.00/0.00 #1 -5.00/0.00\n"
    "  end 0: signal word 0, pedestrian word 1, controller 0, signalled crossing 2, signalled crossing 3\n"
    "  end 1: no signal, crossing 6, crossing 7\n")
  if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "${pattern}")
    fail("the demo's road network lacks [${pattern}]: ${run_code} [${run_out}] [${run_err}]")
  endif()
endforeach()

# Bad usage.
run(roads)
if(NOT run_code EQUAL 2)
  fail("a missing file name: ${run_code}")
endif()

# Damaged: a cut layout, an empty file, a missing one, and a block of bare bytes too short for its header.
piece("${layout}" 0 3000 "${WORK}/cut.lay")
file(WRITE "${WORK}/empty.lay" "")
file(WRITE "${WORK}/short.aiex" "AIEX but no header")
foreach(name cut.lay empty.lay missing.lay short.aiex)
  run(roads "${WORK}/${name}")
  string(REGEX MATCHALL "\n" lines "${run_err}")
  list(LENGTH lines count)
  if(NOT run_code EQUAL 1 OR NOT count EQUAL 1 OR NOT run_err MATCHES "${name}")
    fail("${name}: ${run_code} [${run_err}]")
  endif()
endforeach()

finish("roads command")
