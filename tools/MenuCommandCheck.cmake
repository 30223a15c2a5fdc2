# Checks "tamsol-data menu" without a shell: the demo's pause menu prints its header, size table,
# counts and screens as JSON, and damaged menu files are refused with exit code 1 and one line
# naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P MenuCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(menu "${WORK}/demo/TERRITORY/EUROPE/GUI/PAUSETHEN.MEC")

run(menu "${menu}")
if(NOT run_code EQUAL 0)
  fail("the demo pause menu is refused: ${run_code} ${run_err}")
endif()
string(JSON screens GET "${run_out}" header screens)
string(JSON first GET "${run_out}" screens 0 name)
string(JSON second GET "${run_out}" screens 1 name)
string(JSON third GET "${run_out}" screens 2 name)
string(JSON buttons LENGTH "${run_out}" screens 0 widgets)
string(JSON link GET "${run_out}" screens 0 widgets 4 links 4)
string(JSON groups GET "${run_out}" counts 3)
string(JSON header_size GET "${run_out}" sizes 2)
# "Restart" (widget 4) opens the confirmation, screen 3.
if(NOT screens EQUAL 25 OR NOT first STREQUAL "MAIN" OR NOT second STREQUAL "Help" OR NOT third STREQUAL "Map"
   OR NOT buttons EQUAL 14
   OR NOT link STREQUAL "[1,3]" AND NOT link STREQUAL "[ 1, 3 ]" OR NOT groups EQUAL 74 OR NOT header_size EQUAL 44)
  fail("the pause menu reads as ${screens} screens [${first}] [${second}] [${third}], ${buttons} widgets, link [${link}], ${groups} groups, header ${header_size}")
endif()

# Damaged: cut inside the layout, only the archive header, a string table, an empty file.
file(SIZE "${menu}" whole)
math(EXPR half "${whole} / 2")
piece("${menu}" 0 ${half} "${WORK}/cut.mec")
piece("${menu}" 0 31 "${WORK}/header.mec")
configure_file("${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/GUI/PAUSETHEN.TXT" "${WORK}/table.mec" COPYONLY)
file(WRITE "${WORK}/empty.mec" "")
expect_refused(menu "${WORK}" mec cut header table empty missing)

finish("menu command")
