# Runs capwav on the example capture with the example schedule, in a fresh scratch folder, and
# shows the dialogue and the file it wrote. Standard input is empty so nothing waits for a user.
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${SCRATCH}")
file(COPY "${EXAMPLES}/schedule.txt" DESTINATION "${SCRATCH}")
file(WRITE "${SCRATCH}/.no-input" "")

message(STATUS "In ${SCRATCH}: capwav ${EXAMPLES}/pass-a-0830.dat")
execute_process(
  COMMAND ${EMULATOR} "${CAPWAV}" "${EXAMPLES}/pass-a-0830.dat"
  WORKING_DIRECTORY "${SCRATCH}"
  INPUT_FILE "${SCRATCH}/.no-input"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "capwav exited with status ${status}")
endif()

file(SIZE "${SCRATCH}/pass-a-0830.dat.wav" size)
file(READ "${SCRATCH}/pass-a-0830.dat.wav" head LIMIT 48 HEX)
message(STATUS "Wrote ${SCRATCH}/pass-a-0830.dat.wav: ${size} bytes, beginning ${head}")

# A longer capture, made here: tones, a drifting carrier and a sweep over noise, and its picture.
message(STATUS "In ${SCRATCH}: make_demo_capture pass-a-0900.dat, capwav, capwav-info --waterfall")
execute_process(COMMAND ${EMULATOR} "${MAKE_DEMO_CAPTURE}" pass-a-0900.dat
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "make_demo_capture exited with status ${status}")
endif()
execute_process(COMMAND ${EMULATOR} "${CAPWAV}" pass-a-0900.dat
                WORKING_DIRECTORY "${SCRATCH}" INPUT_FILE "${SCRATCH}/.no-input" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "capwav exited with status ${status}")
endif()
execute_process(COMMAND ${EMULATOR} "${CAPWAV_INFO}" --waterfall pass-a-0900.dat.wav
                WORKING_DIRECTORY "${SCRATCH}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "capwav-info exited with status ${status}")
endif()
message(STATUS "Drew ${SCRATCH}/pass-a-0900.dat.png")
