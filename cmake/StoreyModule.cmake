# Helpers that keep every module's CMakeLists short and alike.
#
#   storey_module(NAME <target> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
#       A static library. Its folder's parent (src/) is the include root, so
#       headers are included as "engine/core/Log.h", "data/FileHelper.h", ...
#       Its Storey dependencies must come from lower layers (StoreyLayers.cmake).
#   storey_tests(NAME <target> SOURCES ... [DEPS ...])
#       A GoogleTest executable registered with ctest (gtest_discover_tests).
#   storey_bench(NAME <target> SOURCES ... [DEPS ...])
#       A Google Benchmark executable; built, never run by ctest.
#   storey_lua_test(NAME <test> SCRIPT <file.lua> [ARGS ...])
#       A ctest test that runs `storey exec <file.lua> [ARGS ...]` (the script is
#       relative to the calling folder): it passes when the script returns
#       normally or returns true. See docs/lua-api.md, "Scripts run by storey exec".

include(${CMAKE_CURRENT_LIST_DIR}/StoreyLayers.cmake)

set(STOREY_WARNINGS -Wall -Wextra -Wpedantic -Wno-missing-field-initializers)
# GCC 12 reports -Wrestrict inside libstdc++'s std::string code for ordinary string
# concatenation once the optimiser inlines it (a known false positive of that
# release); it says nothing about our code, so it is off for GCC 12 only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND STOREY_WARNINGS -Wno-restrict)
endif()

function(storey_apply_common target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${STOREY_WARNINGS}>)
  if(STOREY_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(STOREY_SANITIZE_THREAD)
    target_compile_options(${target} PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=thread)
  endif()
  if(STOREY_FUZZ)
    # Coverage feedback for libFuzzer in every module; the fuzz targets link the fuzzer itself.
    # Clang reports an offset added to a null pointer inside Debian's RapidJSON headers
    # (internal/stack.h); that one check may recover, so that fuzz/ubsan.supp can name
    # the header (scripts/fuzz halts on every other report).
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fsanitize-recover=pointer-overflow)
  endif()
endfunction()

# True when the test executable `name` is to be built (STOREY_TEST_ONLY).
function(storey_test_wanted name out)
  if(STOREY_TEST_ONLY STREQUAL "" OR name IN_LIST STOREY_TEST_ONLY)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

function(storey_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  storey_check_link_layers(${M_NAME} ${M_PUBLIC_DEPS} ${M_PRIVATE_DEPS})
  add_library(${M_NAME} STATIC ${M_SOURCES})
  storey_mark_layer(${M_NAME})
  target_include_directories(${M_NAME} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${M_NAME} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_PRIVATE_DEPS})
  storey_apply_common(${M_NAME})
endfunction()

function(storey_tests)
  if(NOT STOREY_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "NAME" "SOURCES;DEPS" ${ARGN})
  storey_test_wanted(${T_NAME} wanted)
  if(NOT wanted)
    return()
  endif()
  storey_check_link_layers(${T_NAME} ${T_DEPS})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${T_NAME} PRIVATE STOREY_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}"
                                              STOREY_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
                                              STOREY_BINARY_DIR="${PROJECT_BINARY_DIR}")
  storey_apply_common(${T_NAME})
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

function(storey_bench)
  if(NOT STOREY_BUILD_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "NAME" "SOURCES;DEPS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_DEPS} benchmark::benchmark)
  target_compile_definitions(${B_NAME} PRIVATE STOREY_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  storey_apply_common(${B_NAME})
endfunction()

function(storey_lua_test)
  if(NOT STOREY_BUILD_TESTS OR NOT STOREY_TEST_ONLY STREQUAL "")
    return()
  endif()
  cmake_parse_arguments(L "" "NAME;SCRIPT" "ARGS" ${ARGN})
  if(NOT L_NAME OR NOT L_SCRIPT)
    message(FATAL_ERROR "storey_lua_test needs NAME and SCRIPT")
  endif()
  if(IS_ABSOLUTE ${L_SCRIPT})
    set(script ${L_SCRIPT})
  else()
    set(script ${CMAKE_CURRENT_SOURCE_DIR}/${L_SCRIPT})
  endif()
  add_test(NAME ${L_NAME} COMMAND $<TARGET_FILE:storey> exec ${script} ${L_ARGS}
           WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR})
  set_tests_properties(${L_NAME} PROPERTIES TIMEOUT 300 LABELS lua)
endfunction()
