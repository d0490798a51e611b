include_guard(GLOBAL)

# orvdsc_fuzzer(NAME SOURCE LIBS...)
# A libFuzzer target with its seed corpus in corpus/NAME next to the calling CMakeLists.txt.
# CTest (label fuzz) replays that corpus once without mutating it; fuzzing for a set time is a
# manual run (docs/fuzzing.md).
function(orvdsc_fuzzer name source)
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARGN})
  target_include_directories(${name} PRIVATE ${ORVDSC_SOURCE_ROOT}/src ${ORVDSC_SOURCE_ROOT}/tests)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  orvdsc_warnings(${name})
  add_test(NAME ${name} COMMAND ${name} -runs=0 ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  set_tests_properties(${name} PROPERTIES LABELS fuzz TIMEOUT 300)
endfunction()
