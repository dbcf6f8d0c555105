// Firmware version texts ("v1.2.3"): a leading v/V is dropped and the rest compared as
// dot-separated decimal numbers.
#pragma once

// > 0 when a is newer than b, < 0 when older, 0 when equal or when either does not parse.
// parsed (optional) becomes 1 when both texts parsed, else 0.
int CompareFirmwareVersion(const char* a, const char* b, int* parsed);
