# hx_add_gtest(name SOURCES ... LIBS ... [TIMEOUT s]): a GoogleTest program registered with
# CTest, one CTest test per case. GUI tests run on the offscreen platform so CI needs no display.
# TIMEOUT bounds each case (default 30 s, several times what the slowest case needs under
# sanitizers on a loaded machine), so a hang fails in seconds rather than minutes.
function(hx_add_gtest name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 30)
  endif()
  add_executable(${name} ${T_SOURCES})
  hx_target_defaults(${name})
  hx_sanitizer_defaults(${name})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE HX_TEST_DATA_DIR="${CMAKE_CURRENT_SOURCE_DIR}/data")
  # One variable only: discovery writes each element of a list value as a property of its own.
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT ${T_TIMEOUT})
endfunction()

# Built-in sanitizer options (cmake/sanitizer_defaults.cpp), with the ThreadSanitizer
# suppressions of tools/tsan.supp.
function(hx_sanitizer_defaults target)
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp)
  set_source_files_properties(${PROJECT_SOURCE_DIR}/cmake/sanitizer_defaults.cpp PROPERTIES
    COMPILE_DEFINITIONS "HX_TSAN_SUPPRESSIONS=\"${PROJECT_SOURCE_DIR}/tools/tsan.supp\"")
endfunction()

# hx_add_fuzz(name SOURCES ... LIBS ... [SECONDS n]): a fuzz target (LLVMFuzzerTestOneInput).
# With HX_LIBFUZZER it links libFuzzer; otherwise it links our bounded random driver, and
# CTest runs it for SECONDS so CI exercises it on every run, and ends it 30 s after that.
function(hx_add_fuzz name)
  cmake_parse_arguments(F "" "SECONDS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_SECONDS)
    set(F_SECONDS 20)
  endif()
  add_executable(${name} ${F_SOURCES})
  hx_target_defaults(${name})
  hx_sanitizer_defaults(${name})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  if(HX_LIBFUZZER)
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name} COMMAND ${name} -max_total_time=${F_SECONDS} -rss_limit_mb=4096)
  else()
    target_link_libraries(${name} PRIVATE hx_fuzz_driver)
    add_test(NAME ${name} COMMAND ${name} --seconds ${F_SECONDS})
  endif()
  math(EXPR F_TIMEOUT "${F_SECONDS} + 30")
  set_tests_properties(${name} PROPERTIES TIMEOUT ${F_TIMEOUT}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;ASAN_OPTIONS=detect_leaks=1")
endfunction()
