# Configures and builds the fuzz targets with clang: cmake -DSOURCE=... -DBINARY=... -P Build.cmake
find_program(CLANGXX NAMES clang++ clang++-14)
if(NOT CLANGXX)
  message(FATAL_ERROR "clang++ not found: the fuzz targets need the Debian packages clang and "
                      "libclang-rt-14-dev (scripts/setup installs them)")
endif()
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G ${GENERATOR} -DCMAKE_CXX_COMPILER=${CLANGXX}
          -DCMAKE_BUILD_TYPE=RelWithDebInfo
  RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "configuring the fuzz targets failed")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${BINARY} RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "building the fuzz targets failed (is libclang-rt-14-dev installed?)")
endif()
foreach(kind m3u ram cue asx)
  file(MAKE_DIRECTORY ${BINARY}/corpus/${kind})
endforeach()
file(MAKE_DIRECTORY ${BINARY}/artifacts)
