// A fresh folder per test, removed afterwards, and small file helpers.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Owns one directory from construction to destruction. Copying is deleted because two owners would
// both remove the same folder.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("hx_test_" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overloads report failures here instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        // A test may have taken rights away from the folder, which could block the removal below.
        std::filesystem::permissions(m_path, std::filesystem::perms::all, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

inline void WriteText(const std::filesystem::path& p, const std::string& text)
{
    // Binary mode keeps line ends and byte-order marks exactly as given on every platform.
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& p)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::wstring Wide(const std::filesystem::path& p) { return p.wstring(); }
