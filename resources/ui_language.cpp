#include "ui_language.h"

#include <atomic>
#include <mutex>

namespace {

// Function-local statics: other start-up code may ask for the language before this file's
// globals would be constructed.
struct LanguageState {
    std::mutex lock;
    std::vector<std::string> languages{"en-US"};
    std::atomic<UiLanguage> current{UiLanguage::English};
};

LanguageState& State()
{
    static LanguageState state;
    return state;
}

// Locale names are case-insensitive ("zh-cn" from the settings file, "zh-CN" elsewhere).
bool StartsWithZhDash(const std::string& name)
{
    return name.size() >= 3 && (name[0] == 'z' || name[0] == 'Z') &&
           (name[1] == 'h' || name[1] == 'H') && name[2] == '-';
}

}  // namespace

void SetProcessPreferredUILanguages(const std::vector<std::string>& languages)
{
    LanguageState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.languages = languages;
    const bool chinese = !languages.empty() && StartsWithZhDash(languages.front());
    s.current.store(chinese ? UiLanguage::Chinese : UiLanguage::English, std::memory_order_release);
}

std::vector<std::string> GetProcessPreferredUILanguages()
{
    LanguageState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.languages;
}

UiLanguage CurrentUiLanguage() { return State().current.load(std::memory_order_acquire); }
