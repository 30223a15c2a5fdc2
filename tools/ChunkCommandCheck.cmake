# Checks "tamsol-data chunk" without a shell: archives built in every layout list and extract back
# to their sources, and damaged archives are refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DSOURCE=some-text-file -DWORK=folder -P ChunkCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

# Bytes from FIRST to the end of a file.
function(tail source first destination)
  file(SIZE "${source}" size)
  math(EXPR last "${size} - 1")
  piece("${source}" ${first} ${last} "${destination}")
endfunction()

# The given byte values as a file.
function(bytes destination)
  string(ASCII ${ARGN} text)
  file(WRITE "${destination}" "${text}")
endfunction()

# Joins files into one.
function(join destination)
  execute_process(COMMAND ${CMAKE_COMMAND} -E cat ${ARGN} OUTPUT_FILE "${destination}" RESULT_VARIABLE code)
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "cannot join into ${destination}")
  endif()
endfunction()

if(NOT EXISTS "${TOOL}" OR NOT EXISTS "${SOURCE}")
  message(FATAL_ERROR "no tool at ${TOOL} or no source at ${SOURCE}")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

# Sources: text that compresses, random characters that hardly do, a few bytes, nothing.
configure_file("${SOURCE}" "${WORK}/text" COPYONLY)
string(RANDOM LENGTH 3000 RANDOM_SEED 11 noise)
file(WRITE "${WORK}/noise" "${noise}")
file(WRITE "${WORK}/small" "abc")
file(WRITE "${WORK}/empty" "")
file(SIZE "${WORK}/text" text_size)

# ---- Round trips ---------------------------------------------------------------------------------
set(unpacked_entries GEPM:3:first:${WORK}/text OCGD:5:second:${WORK}/noise MDXB:9::${WORK}/empty)
set(unpacked_listing "0\tGEPM\t3\t${text_size}\tfirst\n1\tOCGD\t5\t3000\tsecond\n2\tMDXB\t9\t0\t\n")
set(packed_entries --form compressed GEPM:3:c:${WORK}/text --form copy OCGD:5:cp:${WORK}/noise
                   --form stored 0x01020304:7:st:${WORK}/small)
set(packed_listing "0\tGEPM\t3\t${text_size}\tc\n1\tOCGD\t5\t3000\tcp\n2\t0x01020304\t7\t3\tst\n")

foreach(layout shift4 shift11 streamed packed)
  if(layout STREQUAL "shift4")
    set(options --shift 4 ${unpacked_entries})
  elseif(layout STREQUAL "shift11")
    set(options --shift 11 ${unpacked_entries})
  elseif(layout STREQUAL "streamed")
    set(options --streamed ${unpacked_entries})
  else()
    set(options --packed ${packed_entries})
  endif()
  set(archive "${WORK}/${layout}.chk")
  run(chunk build "${archive}" ${options})
  if(NOT run_code EQUAL 0)
    fail("build ${layout}: exit ${run_code}: ${run_err}")
    continue()
  endif()
  run(chunk list "${archive}")
  set(expected "${unpacked_listing}")
  set(sources text noise empty)
  if(layout STREQUAL "packed")
    set(expected "${packed_listing}")
    set(sources text noise small)
  endif()
  if(NOT run_code EQUAL 0 OR NOT run_out STREQUAL expected)
    fail("list ${layout}: exit ${run_code}: got\n${run_out}expected\n${expected}${run_err}")
  endif()
  set(index 0)
  foreach(source IN LISTS sources)
    run(chunk extract "${archive}" ${index} "${WORK}/${layout}.${index}.out")
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${WORK}/${source}" "${WORK}/${layout}.${index}.out"
                    RESULT_VARIABLE different)
    if(NOT run_code EQUAL 0 OR different)
      fail("extract ${layout} ${index}: exit ${run_code}: ${run_err}")
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failures before any archive could be damaged")
endif()

# ---- Damaged archives ----------------------------------------------------------------------------
set(image "${WORK}/shift4.chk")
set(packed "${WORK}/packed.chk")
set(cut "${WORK}/cut")
file(MAKE_DIRECTORY "${cut}")
bytes("${cut}/magic" 67 72 78 75)                 # "CHNK"
bytes("${cut}/version" 5 1 1 1)                   # version 0x01010105
bytes("${cut}/count" 255 255 255 127)             # a table far past the end
bytes("${cut}/shift" 40)                          # an alignment shift of 40
set(stream_bytes)
foreach(i RANGE 1 600)
  list(APPEND stream_bytes 255)
endforeach()
bytes("${cut}/stream" ${stream_bytes})            # 600 bytes of 0xFF over a compressed stream

piece("${image}" 0 99 "${WORK}/image-cut.chk")
piece("${packed}" 0 4999 "${WORK}/packed-cut.chk")
piece("${image}" 4 11 "${cut}/image-4-11")
tail("${image}" 16 "${cut}/image-16")
join("${WORK}/bad-version.chk" "${cut}/magic" "${cut}/image-4-11" "${cut}/version" "${cut}/image-16")
piece("${image}" 4 7 "${cut}/image-4-7")
tail("${image}" 12 "${cut}/image-12")
join("${WORK}/bad-count.chk" "${cut}/magic" "${cut}/image-4-7" "${cut}/count" "${cut}/image-12")
piece("${image}" 0 25 "${cut}/image-0-25")
tail("${image}" 27 "${cut}/image-27")
join("${WORK}/bad-shift.chk" "${cut}/image-0-25" "${cut}/shift" "${cut}/image-27")
piece("${packed}" 0 2059 "${cut}/packed-head")   # the first entry's block starts at 2048
tail("${packed}" 2660 "${cut}/packed-rest")
join("${WORK}/bad-stream.chk" "${cut}/packed-head" "${cut}/stream" "${cut}/packed-rest")
piece("${packed}" 0 35 "${cut}/packed-0-35")
tail("${packed}" 40 "${cut}/packed-40")
bytes("${cut}/misplaced" 64 64 64 64)
join("${WORK}/bad-offset.chk" "${cut}/packed-0-35" "${cut}/misplaced" "${cut}/packed-40")   # entry 1 off its block

# Blocks over the table or over each other, and a copy-form block of another length than its entry.
piece("${image}" 60 63 "${cut}/zero-offset")                                           # entry 2's data size, 0
piece("${image}" 0 19 "${cut}/image-0-19")
tail("${image}" 24 "${cut}/image-24")
join("${WORK}/over-header.chk" "${cut}/image-0-19" "${cut}/zero-offset" "${cut}/image-24")      # entry 0 at 0
piece("${image}" 20 23 "${cut}/image-offset-0")
tail("${image}" 40 "${cut}/image-40")
piece("${image}" 0 35 "${cut}/image-0-35")
join("${WORK}/overlap.chk" "${cut}/image-0-35" "${cut}/image-offset-0" "${cut}/image-40")       # entry 1 on entry 0
file(READ "${packed}" copy_offset_hex OFFSET 36 LIMIT 4 HEX)                                   # entry 1: the copy form
string(REGEX REPLACE "^(..)(..)(..)(..)$" "0x\\4\\3\\2\\1" copy_offset_hex "${copy_offset_hex}")
math(EXPR copy_length_at "${copy_offset_hex} + 8")
math(EXPR copy_length_end "${copy_length_at} + 4")
math(EXPR copy_length_before "${copy_length_at} - 1")
piece("${packed}" 0 ${copy_length_before} "${cut}/packed-before-length")
piece("${image}" 60 63 "${cut}/zero-length")
tail("${packed}" ${copy_length_end} "${cut}/packed-after-length")
join("${WORK}/copy-length.chk" "${cut}/packed-before-length" "${cut}/zero-length" "${cut}/packed-after-length")

set(damaged "${WORK}/text" "${WORK}/empty" "${WORK}" "${WORK}/missing.chk" "${WORK}/image-cut.chk"
            "${WORK}/packed-cut.chk" "${WORK}/bad-version.chk" "${WORK}/bad-count.chk" "${WORK}/bad-shift.chk"
            "${WORK}/bad-stream.chk" "${WORK}/bad-offset.chk" "${WORK}/over-header.chk" "${WORK}/overlap.chk")
foreach(file IN LISTS damaged)
  foreach(action list extract)
    if(action STREQUAL "list")
      run(chunk list "${file}")
    else()
      run(chunk extract "${file}" 0 "${WORK}/damaged.out")
    endif()
    string(REGEX MATCHALL "\n" newlines "${run_err}")
    list(LENGTH newlines lines)
    string(FIND "${run_err}" "${file}: " named)
    if(NOT run_code EQUAL 1 OR NOT lines EQUAL 1 OR named EQUAL -1 OR NOT run_out STREQUAL "")
      fail("${action} ${file}: exit ${run_code}, stderr '${run_err}', stdout '${run_out}'")
    endif()
  endforeach()
endforeach()

# The damaged copy block is entry 1: the listing, which reads every entry, and its extraction refuse it.
foreach(action list extract)
  if(action STREQUAL "list")
    run(chunk list "${WORK}/copy-length.chk")
  else()
    run(chunk extract "${WORK}/copy-length.chk" 1 "${WORK}/damaged.out")
  endif()
  if(NOT run_code EQUAL 1 OR NOT run_err MATCHES "copy-length.chk: entry 1: packed entry in copy form" OR
     NOT run_out STREQUAL "")
    fail("${action} copy-length.chk: exit ${run_code}, stderr '${run_err}', stdout '${run_out}'")
  endif()
endforeach()

# ---- Usage ---------------------------------------------------------------------------------------
run(chunk extract "${packed}" first "${WORK}/x")
if(NOT run_code EQUAL 2)
  fail("a word as INDEX: exit ${run_code}")
endif()
run(chunk extract "${packed}" 3 "${WORK}/x")
if(NOT run_code EQUAL 1)
  fail("an INDEX past the last entry: exit ${run_code}")
endif()
run(chunk build "${WORK}/x.chk" --packed --form copy "GEPM:1:x:${WORK}/missing")
if(NOT run_code EQUAL 1)
  fail("building from a missing file: exit ${run_code}")
endif()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} failures")
endif()
