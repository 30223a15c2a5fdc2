# Checks "tamsol-data spool" without a shell: the demo's vehicle package lists its groups, both
# era's cars, the parked car, the motorbike, the truck, its trailer, the tank, the traffic's saloon
# and van and the garage's race car, and damaged packages are refused with exit code 1 and one line
# naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P SpoolCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(package "${WORK}/demo/Cities/Demo/Vehicles.sp")

run(spool "${package}")
if(NOT run_code EQUAL 0)
  fail("the demo's vehicle package is refused: ${run_code} ${run_err}")
endif()
if(NOT run_out MATCHES "^ids: 11\ngroup 0: buffer [1-9][0-9]* bytes, 11 loaders\ngroup 1: buffer 0 bytes, 0 loaders\n")
  fail("the demo's vehicle package lists: [${run_out}]")
endif()
if(NOT run_out MATCHES "\n0x000b entry 1 group 0 tag SPAS buffer [1-9][0-9]*\n0x002d entry 2 group 0 tag SPAS buffer [1-9][0-9]*\n0x000c entry 3 group 0 tag SPAS buffer [1-9][0-9]*\n0x0014 entry 4 group 0 tag SPAS buffer [1-9][0-9]*\n0x0015 entry 5 group 0 tag SPAS buffer [1-9][0-9]*\n0x0016 entry 6 group 0 tag SPAS buffer [1-9][0-9]*\n0x0017 entry 7 group 0 tag SPAS buffer [1-9][0-9]*\n0x000d entry 8 group 0 tag SPAS buffer [1-9][0-9]*\n0x000e entry 9 group 0 tag SPAS buffer [1-9][0-9]*\n0x0059 entry 10 group 0 tag SPAS buffer [1-9][0-9]*\n0x002f entry 11 group 0 tag SPAS buffer [1-9][0-9]*\n$")
  fail("the demo's vehicles are not listed: [${run_out}]")
endif()

# Damaged: cut inside the index, only the archive header, a level list, an empty file.
piece("${package}" 0 2100 "${WORK}/cut.sp")
piece("${package}" 0 15 "${WORK}/header.sp")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.sp" COPYONLY)
file(WRITE "${WORK}/empty.sp" "")
expect_refused(spool "${WORK}" sp cut header text empty missing)

finish("spool command")
