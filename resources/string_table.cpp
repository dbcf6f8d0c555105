#include "string_table.h"

#include <algorithm>

namespace {

const StringTableEntry* FindEntry(int id)
{
    const auto table = AllStrings();
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const StringTableEntry& e, int key) { return e.id < key; });
    return (it != table.end() && it->id == id) ? &*it : nullptr;
}

}  // namespace

const char* LoadStringUtf8(int id, UiLanguage lang)
{
    const StringTableEntry* e = FindEntry(id);
    if (!e) return "";
    return lang == UiLanguage::Chinese ? e->zh : e->en;
}

// The language is asked for on each call, so a pointer fetched earlier keeps the language it was
// fetched in.
const char* LoadStringUtf8(int id) { return LoadStringUtf8(id, CurrentUiLanguage()); }

bool HasString(int id) { return FindEntry(id) != nullptr; }
