// Marks the imaging functions for the executable's export table.
#pragma once

#if defined(_WIN32)
#define HX_EXPORT __declspec(dllexport)
#else
#define HX_EXPORT __attribute__((visibility("default")))
#endif
