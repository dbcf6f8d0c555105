// The string table: ids 102 and 10000 to 10440 (the fixed texts) and 10500 to 10799 (the tool's own),
// English and Simplified Chinese, UTF-8.
// Texts keep "\r\n" line breaks and printf placeholders (the same, in the same order, in
// both languages).
#pragma once

#include "resources/string_ids.h"  // strid::k... names for the ids, generated from string_names.txt
#include "ui_language.h"

#include <span>

// The text of id in lang; "" when the table has no such entry (never null).
const char* LoadStringUtf8(int id, UiLanguage lang);
// The text of id in CurrentUiLanguage().
const char* LoadStringUtf8(int id);
// True when the table has id.
bool HasString(int id);

struct StringTableEntry {
    int id;
    const char* en;  // UTF-8
    const char* zh;
};
// The whole table, ascending by id.
std::span<const StringTableEntry> AllStrings();
