// Process-wide debug output: formats a line and hands it to every registered callback.
// Thread-safe: calls from several threads are serialised, so each callback sees whole lines,
// and once DbgOutputDelCallback has returned its callback is not running anywhere. Lines that
// a callback itself logs are dropped; callbacks must not add or remove callbacks.
#pragma once

#include <cstdarg>

// Receives the context given at registration and the line's bytes (prefix plus the caller's
// text, unchanged: the caller supplies its own "\r\n").
using DbgOutputCallback = void (*)(void* context, const char* data, int len);

void DbgOutputA(int level, const char* fmt, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;
void DbgOutputVA(int level, const char* fmt, va_list args);

void DbgOutputAddCallback(DbgOutputCallback callback, void* context);
void DbgOutputDelCallback(DbgOutputCallback callback);
// Tag put before each line in brackets; null or enable 0 turns it off.
void DbgOutputSetTag(const char* tag, int enable);
// Time stamp kind: 0 none, 1 local "YYYY-MM-DD HH:MM:SS.mmm ", 2 milliseconds since start.
void DbgOutputSetTimeType(int type);
void DbgOutputSetIncludePIDTID(int include);
