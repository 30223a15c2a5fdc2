# Checks "tamsol-data particles" without a shell: the demo's particle effect file lists its ten
# definitions with their budgets, and damaged files are refused with exit code 1 and one line
# naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P ParticlesCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(effects "${WORK}/demo/sfx/particleeffects.ppx")

run(particles "${effects}")
if(NOT run_code EQUAL 0)
  fail("the demo's particle effects are refused: ${run_code} ${run_err}")
endif()
if(NOT run_out MATCHES "^10 definitions\neffect 378342039 flags 0 cull 2 emitters 1 budget [1-9][0-9]*\n  emitter 0 keys 0 budget [1-9][0-9]*\n")
  fail("the demo's particle effects list: [${run_out}]")
endif()
if(NOT run_out MATCHES "\neffect 378342100 flags 3 cull 12 emitters 1 budget [1-9][0-9]*\n")
  fail("the roof smoke is not listed: [${run_out}]")
endif()
if(NOT run_out MATCHES "\neffect 378342036 flags [0-9]+ cull [0-9]+ emitters 1 budget [1-9][0-9]*\n")
  fail("the collectable's sparkle is not listed: [${run_out}]")
endif()

# Damaged: cut inside the definitions, only the archive header, a level list, an empty file.
file(SIZE "${effects}" size)
math(EXPR cut "${size} - 600")
piece("${effects}" 0 ${cut} "${WORK}/cut.ppx")
piece("${effects}" 0 15 "${WORK}/header.ppx")
configure_file("${WORK}/demo/Cities/Levels.txt" "${WORK}/text.ppx" COPYONLY)
file(WRITE "${WORK}/empty.ppx" "")
expect_refused(particles "${WORK}" ppx cut header text empty missing)

finish("particles command")
