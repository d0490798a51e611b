# Shared build rules: warnings, sanitizers and small helpers for libraries, tests and tools.

set(ORVDSC_SOURCE_ROOT ${CMAKE_SOURCE_DIR})

if(ORVDSC_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # An executable exports its copy of an inline library function that a shared library also
  # defines, and the library then calls the executable's copy. JavaScriptCore, built without
  # RTTI, would so release its shared_ptr control blocks through our instrumented copy of
  # libstdc++'s _Sp_counted_base::_M_release_last_use_cold, whose vptr check then fails on
  # objects that carry no type information. Hidden inline functions are not exported, so each
  # library keeps its own copies and the vptr check stays on for all of our code.
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fvisibility-inlines-hidden>)
elseif(ORVDSC_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT ORVDSC_SANITIZE STREQUAL "")
  message(FATAL_ERROR "ORVDSC_SANITIZE must be empty, 'address' or 'thread'")
endif()
if(ORVDSC_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "ORVDSC_FUZZ needs clang (CXX=clang++)")
  endif()
  # Everything is instrumented for coverage; only the fuzz targets link libFuzzer's main.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Windows: the Windows 7 API level, and windows.h without its rarely used parts and without the
# min/max macros that would break std::min and std::max.
if(WIN32)
  add_compile_definitions(_WIN32_WINNT=0x0601 WINVER=0x0601 WIN32_LEAN_AND_MEAN NOMINMAX)
endif()

# Applies the project's warning set to a target.
function(orvdsc_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough)
  if(ORVDSC_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# orvdsc_library(NAME SOURCES ... [DEPS ...] [PRIVATE_DEPS ...])
# A static library of one layer; its headers are included as "layer/File.h" from src/.
function(orvdsc_library name)
  cmake_parse_arguments(A "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} PUBLIC ${ORVDSC_SOURCE_ROOT}/src)
  target_link_libraries(${name} PUBLIC ${A_DEPS} PRIVATE ${A_PRIVATE_DEPS})
  orvdsc_warnings(${name})
endfunction()

# orvdsc_test(NAME SOURCES ... [LIBS ...] [LABELS ...] [TIMEOUT s])
# A GoogleTest executable registered with CTest as one test per executable, labelled for the
# stages of ./test (unit, integration, e2e, fuzz, package).
function(orvdsc_test name)
  cmake_parse_arguments(A "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT TARGET GTest::gtest)
    find_package(GTest REQUIRED)
  endif()
  add_executable(${name} ${A_SOURCES})
  target_link_libraries(${name} PRIVATE ${A_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${ORVDSC_SOURCE_ROOT}/src ${ORVDSC_SOURCE_ROOT}/tests)
  orvdsc_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} --gtest_brief=1)
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${A_LABELS}" TIMEOUT ${A_TIMEOUT})
endfunction()

# orvdsc_version: header "Version.h" with ORVDSC_VERSION, generated from project(VERSION).
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h @ONLY)
add_library(orvdsc_version INTERFACE)
target_include_directories(orvdsc_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
