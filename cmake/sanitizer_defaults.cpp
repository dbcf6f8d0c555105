// Sanitizer options of every test program, built in: the runtimes call these before main, and
// options in the environment still add to them. (A list of variables in the tests'
// ENVIRONMENT property does not survive test discovery, so the options live here.)
#ifndef HX_TSAN_SUPPRESSIONS
#define HX_TSAN_SUPPRESSIONS ""
#endif

// NOLINTBEGIN(bugprone-reserved-identifier): the names the sanitizer runtimes look up
extern "C" const char* __asan_default_options() { return "detect_leaks=1:abort_on_error=0"; }
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
extern "C" const char* __tsan_default_options()
{
    return "second_deadlock_stack=1:history_size=4:suppressions=" HX_TSAN_SUPPRESSIONS;
}
// NOLINTEND(bugprone-reserved-identifier)
