# Warnings and sanitizers, applied to every project target through hx_target_defaults().
# HX_WERROR makes our warnings errors (tools/test builds with it); Qt's and the system's headers
# come in as system headers, whose warnings are not shown.
option(HX_WERROR "Treat warnings in our code as errors" OFF)
function(hx_target_defaults target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${HX_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wno-unused-parameter)
    if(HX_WERROR)
      # GCC 12 reports -Wrestrict inside libstdc++'s string code after inlining, at -O2, for
      # appends that cannot overlap (a known false positive): shown, not fatal.
      target_compile_options(${target} PRIVATE -Werror
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-error=restrict>)
    endif()
  endif()
endfunction()

option(HX_TSAN "Build with ThreadSanitizer (not with HX_SANITIZE)" OFF)
if(HX_TSAN AND HX_SANITIZE)
  message(FATAL_ERROR "HX_TSAN and HX_SANITIZE cannot be combined: configure a separate build tree")
endif()
if(HX_TSAN AND NOT MSVC)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

if(HX_SANITIZE AND NOT MSVC)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# libFuzzer needs coverage instrumentation in the code under test, not only in the target.
if(HX_LIBFUZZER)
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
