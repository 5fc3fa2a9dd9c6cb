# Helpers that declare every library and test alike.

# velmora_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
function(velmora_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS;PRIVATE_DEPENDS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPENDS} PRIVATE ${A_PRIVATE_DEPENDS})
  # An interface may be headers only.
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# velmora_linux_library(<name> SOURCES ... [DEPENDS ...] [PRIVATE_DEPENDS ...])
# A Linux back-end of a platform facility, apart from the facility's interface library. Every one
# of its headers opens with platform/linux_backend.h, which stops the compile unless the target
# being compiled links a Linux back-end library: the definition below is their usage requirement.
# Only src/app and the back-ends' own tests, benchmarks and fuzz targets link them, so a tool,
# model or seam that includes a back-end header fails to build.
function(velmora_linux_library name)
  velmora_library(${name} ${ARGN})
  target_compile_definitions(${name} PUBLIC VELMORA_LINUX_BACKEND)
  set_property(GLOBAL APPEND PROPERTY VELMORA_LINUX_LIBRARIES ${name})
endfunction()

# velmora_test_support(<name> SOURCES ... [DEPENDS ...])
# Fakes and other test doubles, beside their interface but in a library of their own that no
# library of the app links.
function(velmora_test_support name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPENDS})
endfunction()

# velmora_test(<name> SOURCES ... [DEPENDS ...] [GUI] [LABELS ...] [ENVIRONMENT ...])
# GUI tests get a QApplication (offscreen unless a display is set); others a QCoreApplication.
function(velmora_test name)
  cmake_parse_arguments(A "GUI" "TIMEOUT" "SOURCES;DEPENDS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${A_SOURCES})
  if(A_GUI)
    target_link_libraries(${name} PRIVATE velmora_test_main_gui)
  else()
    target_link_libraries(${name} PRIVATE velmora_test_main_core)
  endif()
  target_link_libraries(${name} PRIVATE ${A_DEPENDS} GTest::gtest GTest::gmock)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  # Timeouts here and in every folder are about three times a run on a quiet machine: they only
  # end a hung test, and the suite must pass beside other work that keeps every core busy.
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 360)
  endif()
  set(props TIMEOUT ${A_TIMEOUT})
  if(A_LABELS)
    list(APPEND props LABELS "${A_LABELS}")
  endif()
  if(A_ENVIRONMENT)
    list(APPEND props ENVIRONMENT "${A_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES ${props})
endfunction()

# The format target rewrites every source in place; format-check (also a test) fails on any drift.
find_program(VELMORA_CLANG_FORMAT NAMES clang-format)
if(VELMORA_CLANG_FORMAT)
  file(GLOB_RECURSE VELMORA_FORMAT_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/src/*.cpp ${PROJECT_SOURCE_DIR}/src/*.h
    ${PROJECT_SOURCE_DIR}/tests/*.cpp ${PROJECT_SOURCE_DIR}/tests/*.h
    ${PROJECT_SOURCE_DIR}/bench/*.cpp ${PROJECT_SOURCE_DIR}/bench/*.h
    ${PROJECT_SOURCE_DIR}/fuzz/*.cpp ${PROJECT_SOURCE_DIR}/fuzz/*.h
    ${PROJECT_SOURCE_DIR}/tools/*.cpp ${PROJECT_SOURCE_DIR}/tools/*.h)
  add_custom_target(format
    COMMAND ${VELMORA_CLANG_FORMAT} -i ${VELMORA_FORMAT_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Formatting the sources" VERBATIM)
  add_custom_target(format-check
    COMMAND ${VELMORA_CLANG_FORMAT} --dry-run --Werror ${VELMORA_FORMAT_SOURCES}
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR} COMMENT "Checking the sources' format" VERBATIM)
endif()
