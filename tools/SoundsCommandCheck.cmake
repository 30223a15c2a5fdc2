# Checks "tamsol-data sounds" without a shell: the demo's bank file lists banks 0 to 3 with their
# sounds, the sound rules list their banks and impact rule, one sound becomes a WAV file, and
# damaged files are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P SoundsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(banks "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/SOUNDS/SOUND.GSD")
set(rules "${WORK}/demo/SOUNDS/GAMEDATA.DAT")

run(sounds "${banks}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^BK31 banks 4\n" OR NOT run_out MATCHES "\nbank 0 sounds 6\n" OR
   NOT run_out MATCHES "\nbank 1 sounds 2\n" OR NOT run_out MATCHES "\n  sound 3 rate 22050 frames 11025 channels 2 flags 0x80" OR
   NOT run_out MATCHES "\nbank 1 sounds 2\n  sound 0 rate 22050 frames 5512 channels 1 flags 0x00 priority 60 loop -1\n  sound 1 [^\n]* loop 0\n")
  fail("the demo banks: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${rules}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^GS33\n" OR NOT run_out MATCHES "\nresident banks 1\npast banks 2\npresent banks 3\n" OR
   NOT run_out MATCHES "\nimpact 0 bank 1 sound 0 volume 100 pitch 1 ")
  fail("the demo sound rules: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${banks}" --wav 0 3 "${WORK}/chord.wav")
file(SIZE "${WORK}/chord.wav" wav_size)
file(READ "${WORK}/chord.wav" wav_head LIMIT 4 HEX)
if(NOT run_code EQUAL 0 OR NOT wav_size EQUAL 44144 OR NOT wav_head STREQUAL "52494646")
  fail("the chord as a WAV file: ${run_code} ${wav_size} ${run_err}")
endif()
run(sounds "${banks}" --wav 0 6 "${WORK}/none.wav")
if(NOT run_code EQUAL 1 OR NOT run_err MATCHES "has no sound 6")
  fail("a sound past the bank: ${run_code} ${run_err}")
endif()

# Damaged: the header cut, a bank cut short, the rules cut inside their header, an empty file,
# a missing one.
piece("${banks}" 0 1000 "${WORK}/header.gsd")
piece("${banks}" 0 4999 "${WORK}/cut.gsd")
piece("${rules}" 0 50 "${WORK}/rules.gsd")
file(WRITE "${WORK}/empty.gsd" "")
expect_refused(sounds "${WORK}" gsd header cut rules empty missing)

finish("sounds command")
