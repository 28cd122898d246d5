# cmake -DDIR=build-dir -DTARGET=name -DEXPECT=regex -P buildfails.cmake
# Builds one target of a configured tree and succeeds only when that build fails with
# output matching EXPECT: a check that the build refuses what it must refuse, for the
# reason it must.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${DIR} --target ${TARGET}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc EQUAL 0)
  message(FATAL_ERROR "${TARGET} built:\n${out}")
endif()
if(NOT out MATCHES "${EXPECT}")
  message(FATAL_ERROR "${TARGET} failed, but not with \"${EXPECT}\":\n${out}")
endif()
message(STATUS "${TARGET} refused: ${EXPECT}")
