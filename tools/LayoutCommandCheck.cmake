# Checks "tamsol-data layout" without a shell: the demo's city layout lists its 3 x 3 grid, its
# super region over the northern row, the underpass, every block with its static world and the zone
# sizes; damaged
# layouts are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P LayoutCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(layout "${WORK}/demo/Cities/Demo/city.lay")

run(layout "${layout}")
if(NOT run_code EQUAL 0)
  fail("the demo's layout is refused: ${run_code} ${run_err}")
endif()
if(NOT run_out MATCHES "^super regions: 2\nregions: 9\ngrid: 3 x 3\ninteriors: 1\nsuper-region zones: 3\n")
  fail("the demo's layout counts: [${run_out}]")
endif()
if(NOT run_out MATCHES "\ninterior 0: x -84 z -424 radius 88 inner no\ncells row 0: 1 1 1\ncells row 1: 0 0 0\ncells row 2: 0 0 0\n")
  fail("the demo's interior and cells: [${run_out}]")
endif()
if(NOT run_out MATCHES "\nPermRegion 0: entry 1 tag GEGR buffer [0-9]+\nSuperRegion 1: entry 2 tag GESR buffer 2048\nRegion 0: entry 3 tag GEIR buffer [0-9]+\n")
  fail("the demo's first blocks: [${run_out}]")
endif()
if(NOT run_out MATCHES "\nRegion 8: entry 11 tag GEIR buffer [0-9]+\nExtInterior 0: entry 12 tag IRCT buffer 2048\nIntInterior 128: no block\nzone sizes: GEGR [0-9]+ GESR 2048 GEIR [0-9]+ IRCT 2048\n")
  fail("the demo's last blocks and zone sizes: [${run_out}]")
endif()
# The permanent region holds the models, their shapes, the entity ids, the named placements the
# missions take over, the barrier arm's prop entry and animation, and the road network; a region its ground, then
# its collision before its instances and quadtree, then its projected ground meshes, then its
# entity records and occluders where it has any; the underpass its collision, instances and rooms.
if(NOT run_out MATCHES "\nblock 1 GEGR: 8 entries MDXN GEPM PROP GLUT WORM ASRD ANOD AIEX\n")
  fail("the demo's permanent block: [${run_out}]")
endif()
if(NOT run_out MATCHES "\nblock 3 GEIR: 6 entries GRTD GEBR JNR! GEBI SCND PRJT\n" OR
   NOT run_out MATCHES "\nblock 10 GEIR: 8 entries GRTD GEBR JNR! GEBI SCND PRJT ATRD OCGD\n")
  fail("the demo's region blocks: [${run_out}]")
endif()
if(NOT run_out MATCHES "\nblock 12 IRCT: 3 entries JNR! GEBI IRDT\n$")
  fail("the demo's underpass block: [${run_out}]")
endif()

# Damaged: cut inside the index, only the archive header, a level list, an empty file.
piece("${layout}" 0 2100 "${WORK}/cut.lay")
piece("${layout}" 0 15 "${WORK}/header.lay")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.lay" COPYONLY)
file(WRITE "${WORK}/empty.lay" "")
expect_refused(layout "${WORK}" lay cut header text empty missing)

finish("layout command")
