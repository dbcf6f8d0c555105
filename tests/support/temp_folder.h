// A fresh folder under the system's temporary folder per test, removed with its content
// afterwards (write bits restored first, so read-only fixtures go too), and small file helpers.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>

// Makes a uniquely named folder on construction and deletes it on destruction, so the object must
// outlive every use of its paths. Write fills the folder by relative name, and operator/ yields an
// Entry, a string that also converts to a path. The free functions below take full paths and work
// on files anywhere. Copying is disabled because two owners would delete the same folder.
class TempFolder {
public:
    TempFolder()
    {
        static std::atomic<unsigned> counter{0};
        std::random_device rd;
        // The random number keeps test processes running at once apart; the counter separates
        // folders within one process, ending in _0, then _1.
        m_path = std::filesystem::temp_directory_path() /
                 ("hx_test_" + std::to_string(rd()) + "_" + std::to_string(counter.fetch_add(1)));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overloads don't throw, which matters in a destructor; a failed removal
        // passes silently.
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    const std::filesystem::path& path() const { return m_path; }
    std::string str() const { return m_path.string(); }
    // Text that goes to the narrow-string functions under test as it is and works as a path too.
    class Entry : public std::string {
    public:
        explicit Entry(std::string text) : std::string(std::move(text)) {}
        // The cast picks path's string constructor, so the conversion doesn't go through itself.
        operator std::filesystem::path() const { return std::filesystem::path(static_cast<const std::string&>(*this)); }
        std::filesystem::path operator/(const std::string& rel) const { return std::filesystem::path(*this) / rel; }
        std::wstring wstring() const { return std::filesystem::path(*this).wstring(); }
        std::string string() const { return *this; }
    };
    Entry operator/(const std::string& rel) const { return Entry((m_path / rel).string()); }

    void Write(const std::string& rel, const std::string& content) const
    {
        std::filesystem::path p = m_path / rel;
        // For "a/b.txt" this creates "a"; for a plain "b.txt" the parent is the folder itself,
        // which already exists.
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of the statement, so the content can be read once
        // Write returns.
        std::ofstream(p, std::ios::binary) << content;
    }

private:
    std::filesystem::path m_path;
};

// Unlike TempFolder::Write, this doesn't create missing parent folders.
inline void WriteText(const std::filesystem::path& p, const std::string& text)
{
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

// Binary mode keeps line endings as stored. A file that can't be opened gives an empty string,
// just as an empty file does.
inline std::string ReadText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string ReadAll(const std::filesystem::path& p) { return ReadText(p); }

inline std::wstring Wide(const std::filesystem::path& p) { return p.wstring(); }
