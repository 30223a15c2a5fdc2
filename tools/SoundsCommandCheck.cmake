# Checks "tamsol-data sounds" without a shell: the demo's bank file lists banks 0 to 4, an empty bank 5,
# the race countdown's two tones in bank 6 and the radio's six banks of 16 blips, with their sounds (the rotor loop and the gunshots last in bank 4), the sound rules list their
# banks, tyre tables, impact rule and each era's speech banks, the vehicle sound file its
# banks and layers, the phrase file its voice and whole phrases, one sound becomes a WAV file, and
# damaged files are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DWORK=folder -P SoundsCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

write_demo("${WORK}")
set(banks "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/SOUNDS/SOUND.GSD")
set(rules "${WORK}/demo/SOUNDS/GAMEDATA.DAT")
set(vehicles "${WORK}/demo/Cities/Demo/Vehicles.vb")
set(music "${WORK}/demo/MUSIC/49.XA")
set(phrases "${WORK}/demo/TERRITORY/EUROPE/LOCALE/ENGLISH/SOUNDS/CHRSOUND.DAT")

run(sounds "${banks}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^BK31 banks 181\n" OR NOT run_out MATCHES "\nbank 0 sounds 7\n" OR
   NOT run_out MATCHES "\nbank 1 sounds 2\n" OR NOT run_out MATCHES "\n  sound 3 rate 22050 frames 11025 channels 2 flags 0x80" OR
   NOT run_out MATCHES "\nbank 1 sounds 2\n  sound 0 rate 22050 frames 5512 channels 1 flags 0x00 priority 60 loop -1\n  sound 1 [^\n]* loop 0\n" OR
   NOT run_out MATCHES "\nbank 4 sounds 14\n" OR NOT run_out MATCHES "\n  sound 11 rate 22050 frames 11025 channels 1 flags 0x00 priority 80 loop 0\n  sound 12 [^\n]* loop -1\n  sound 13 [^\n]* loop -1\nbank 5 sounds 0\nbank 6 sounds 2\n" OR
   NOT run_out MATCHES "\nbank 12 sounds 16\n  sound 0 rate 22050 frames 2205 channels 1 ")
  fail("the demo banks: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${rules}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^GS33\n" OR NOT run_out MATCHES "\nresident banks 1 4 180\npast banks 2\npresent banks 3\nskid table 4 bank 4\nrolling table 4 bank 4\n" OR
   NOT run_out MATCHES "\nimpact 0 bank 4 sound 10 volume 100 pitch 1 speeds 5000-1000000000\nimpact 1 bank 1 sound 0 volume 100 pitch 1 " OR
   NOT run_out MATCHES "\nspeech past banks 7 8 9 10 11 12 volume 80\nspeech present banks 7 8 9 10 11 12 volume 90\n$")
  fail("the demo sound rules: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${vehicles}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^VB10\nbanks 4\ndefault block model 0 " OR
   NOT run_out MATCHES "\nset A bank 4 volume 1\n  layer 0 sound 0 reference 2400 curve 0 0 3500 5500\n" OR
   NOT run_out MATCHES "\n  layer 3 sound 3 reference 9600 curve 9500 11500 14000 16000\nset B bank 4 volume 0.55\n")
  fail("the demo vehicle sounds: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${music}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^XA30\ncodec ima-adpcm channels 2 rate 22050\n" OR
   NOT run_out MATCHES "\nquarter 1 seconds 88200 bytes read 22176 bytes block 1232\ndata 88704 bytes at 2048, 4 reads, 4.00 seconds\n")
  fail("the demo music: ${run_code} [${run_out}] ${run_err}")
endif()
run(sounds "${music}" --wav "${WORK}/music.wav")
file(SIZE "${WORK}/music.wav" music_size)
if(NOT run_code EQUAL 0 OR NOT music_size EQUAL 352844)
  fail("the music as a WAV file: ${run_code} ${music_size} ${run_err}")
endif()

run(sounds "${phrases}")
if(NOT run_code EQUAL 0 OR NOT run_out MATCHES "^CS12\nphrase bytes 5324\nvoices 1\nvoice 0 page 0\nphrases 48 whole\n$")
  fail("the demo phrases: ${run_code} [${run_out}] ${run_err}")
endif()

run(sounds "${banks}" --wav 0 3 "${WORK}/chord.wav")
file(SIZE "${WORK}/chord.wav" wav_size)
file(READ "${WORK}/chord.wav" wav_head LIMIT 4 HEX)
if(NOT run_code EQUAL 0 OR NOT wav_size EQUAL 44144 OR NOT wav_head STREQUAL "52494646")
  fail("the chord as a WAV file: ${run_code} ${wav_size} ${run_err}")
endif()
run(sounds "${banks}" --wav 0 7 "${WORK}/none.wav")
if(NOT run_code EQUAL 1 OR NOT run_err MATCHES "has no sound 7")
  fail("a sound past the bank: ${run_code} ${run_err}")
endif()

# Damaged: the header cut, a bank cut short, the rules cut inside their header, an empty file,
# a missing one.
piece("${banks}" 0 1000 "${WORK}/header.gsd")
piece("${banks}" 0 4999 "${WORK}/cut.gsd")
piece("${rules}" 0 50 "${WORK}/rules.gsd")
piece("${vehicles}" 0 200 "${WORK}/block.gsd")
piece("${music}" 0 50000 "${WORK}/music.gsd")
piece("${phrases}" 0 100000 "${WORK}/phrases.gsd")
file(WRITE "${WORK}/empty.gsd" "")
expect_refused(sounds "${WORK}" gsd header cut rules block music phrases empty missing)

finish("sounds command")
