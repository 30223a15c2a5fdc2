# Checks "tamsol-data save" without a shell: a save lists its header fields, and every file the
# game's own listing would skip is refused with exit code 1 and one line naming the file.
# cmake -DTOOL=tamsol-data -DCORPUS=fuzz/corpus/save_header -DWORK=folder -P SaveCommandCheck.cmake
include(${CMAKE_CURRENT_LIST_DIR}/CommandCheck.cmake)

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

run(save "${CORPUS}/slot-with-picture.QVRSave")
if(NOT run_code EQUAL 0 OR NOT run_err STREQUAL "" OR NOT run_out MATCHES "header size: 8232\n" OR
   NOT run_out MATCHES "payload size: 600\n")
  fail("a sound save is refused or misread: ${run_code} [${run_err}] [${run_out}]")
endif()

# Short, blocks past the end, a header size below the header, texts without a terminator.
expect_refused(save "${CORPUS}" QVRSave truncated-in-header extra-block-past-end header-size-zero
               header-size-below-header unterminated-description unterminated-title missing)

finish("save command")
