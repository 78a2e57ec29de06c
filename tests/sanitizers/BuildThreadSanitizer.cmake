# Configures and builds the ThreadSanitizer tests in a build of their own (ThreadSanitizer cannot
# share a build with AddressSanitizer):
#   cmake -DSOURCE=... -DBINARY=... -DGENERATOR=... -DTARGETS=test_a,test_b -P BuildThreadSanitizer.cmake
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_BUILD_TYPE=RelWithDebInfo
          -DQV_SANITIZE_THREAD=ON -DQV_TESTS=ON -DQV_BENCH=OFF
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the ThreadSanitizer build failed")
endif()
string(REPLACE "," ";" TARGETS "${TARGETS}")
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} --target ${TARGETS} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the ThreadSanitizer tests failed")
endif()
# The test programs are listed once here, so that the areas' runs, side by side, only read the lists.
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir ${BINARY} -N OUTPUT_QUIET RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "listing the ThreadSanitizer tests failed")
endif()
