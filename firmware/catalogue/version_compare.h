// Firmware version texts ("v1.2.3"): a leading v/V is dropped and the rest compared as
// dot-separated decimal numbers (missing trailing parts count as 0).
#pragma once

// > 0 when a is newer than b, < 0 when older, 0 when equal or when either does not parse.
// flag (optional) becomes 1 when both texts parsed, else 0.
int QMX_Upgrade_CompareVersion(const char* a, const char* b, int* flag);

// A version text that may name a folder: letters, digits, '.', '_' and '-' only, at most 64
// characters, and not "." or "..".
bool IsSafeVersionFolderName(const char* version);
