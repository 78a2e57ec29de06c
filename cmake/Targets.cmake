# A library is every .cpp below its folder; adding a source file needs no edit here.
function(qv_library name dir)
  cmake_parse_arguments(A "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  set(defs QV_SOURCE_DIR="${PROJECT_SOURCE_DIR}" QV_RESOURCES_DIR="${PROJECT_SOURCE_DIR}/resources")
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
    target_compile_definitions(${name} PUBLIC ${defs})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
    target_compile_definitions(${name} INTERFACE ${defs})
  endif()
endfunction()

# One test program per folder below tests/, with every .cpp in it; each TEST is its own ctest case.
function(qv_test_folder dir)
  cmake_parse_arguments(A "" "" "DEPS;PROPERTIES" ${ARGN})
  get_filename_component(area ${dir} NAME)
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(test_${area} ${sources} ${QV_SANITIZER_DEFAULTS})
  target_link_libraries(test_${area} PRIVATE ${A_DEPS} qv_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(test_${area}
    DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ${A_PROPERTIES} LABELS ${area}
    DISCOVERY_TIMEOUT 60)
endfunction()

# With sanitizers, every test program (and the program itself) carries its sanitizer settings and
# suppressions compiled in, from tests/sanitizers (lsan.supp, tsan.supp; ubsan.supp is read by path).
set(QV_SANITIZER_DEFAULTS "")
if(QV_SANITIZE OR QV_SANITIZE_THREAD)
  foreach(kind lsan tsan)
    string(TOUPPER ${kind} KIND)
    file(READ ${PROJECT_SOURCE_DIR}/tests/sanitizers/${kind}.supp QV_${KIND}_SUPPRESSIONS)
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
                 ${PROJECT_SOURCE_DIR}/tests/sanitizers/${kind}.supp)
  endforeach()
  set(QV_UBSAN_SUPPRESSIONS_FILE ${PROJECT_SOURCE_DIR}/tests/sanitizers/ubsan.supp)
  configure_file(${PROJECT_SOURCE_DIR}/tests/sanitizers/SanitizerDefaults.cpp.in
                 ${PROJECT_BINARY_DIR}/SanitizerDefaults.cpp @ONLY)
  set(QV_SANITIZER_DEFAULTS ${PROJECT_BINARY_DIR}/SanitizerDefaults.cpp)
endif()
