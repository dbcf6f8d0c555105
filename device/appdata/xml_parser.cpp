#include "xml_parser.h"

#include "device/common/file_utils.h"
#include "device/common/path_utf8.h"
#include "device/common/safe_file_writer.h"
#include "device/common/value_text.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <vector>

namespace {

// Bytes outside A to Z pass unchanged, so the bytes of multi-byte UTF-8 characters compare exactly
// and the locale has no influence.
char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Null equals only null. When the loop runs out, at least one string has ended, so the last
// comparison rejects a mere prefix: "Gain" against "Gain2" ends at 0 and '2', which differ.
bool EqualNoCase(const char* a, const char* b)
{
    if (!a || !b) return a == b;
    for (; *a && *b; ++a, ++b) {
        if (FoldAscii(*a) != FoldAscii(*b)) return false;
    }
    return *a == *b;
}

// If several attributes differ only in case, the first in document order wins, for reading and
// writing alike.
pugi::xml_attribute FindAttribute(pugi::xml_node node, const char* name)
{
    if (!name) return {};
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (EqualNoCase(a.name(), name)) return a;
    }
    return {};
}

// pugixml may deliver its output in several chunks, so write appends instead of assigning.
struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};

}  // namespace

XMLNode XMLNode::FindChild(const char* name) const
{
    if (!name) return {};
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element && EqualNoCase(c.name(), name)) return XMLNode(c, m_owner);
    }
    return {};
}

XMLNode XMLNode::GetOrCreateChild(const char* name)
{
    XMLNode found = FindChild(name);
    if (found || !name || !*name) return found;
    // Only documents and elements can hold child elements. An empty handle has neither type, so it
    // is turned away here too.
    if (m_node.type() != pugi::node_document && m_node.type() != pugi::node_element) return {};
    pugi::xml_node child = m_node.append_child(name);
    if (child && m_owner) m_owner->Modified = 1;
    return XMLNode(child, m_owner);
}

XMLNode XMLNode::FirstChildElement() const
{
    for (pugi::xml_node c = m_node.first_child(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) return XMLNode(c, m_owner);
    }
    return {};
}

XMLNode XMLNode::NextSiblingElement() const
{
    for (pugi::xml_node c = m_node.next_sibling(); c; c = c.next_sibling()) {
        if (c.type() == pugi::node_element) return XMLNode(c, m_owner);
    }
    return {};
}

// The pointer refers to text held by the document, so it lasts only until the attribute is changed
// or the document is reset.
const char* XMLNode::GetAttribute(const char* name) const
{
    pugi::xml_attribute a = FindAttribute(m_node, name);
    return a ? a.value() : nullptr;
}

XMLValueResult XMLNode::ReadAttributeValue(const char* name, void* dest, int type) const
{
    const char* text = GetAttribute(name);
    if (!text || !*text) return XMLValueResult::Absent;
    return DigtalStringToValueA(text, -1, dest, type) ? XMLValueResult::Converted : XMLValueResult::Unconvertible;
}

int XMLNode::SetAttribute(const char* name, const char* text)
{
    if (!name || !*name) return 1;
    if (!text) text = "";
    pugi::xml_attribute a = FindAttribute(m_node, name);
    if (!a) {
        if (m_node.type() != pugi::node_element && m_node.type() != pugi::node_declaration) return 1;
        a = m_node.append_attribute(name);
        if (!a) return 1;
        // A new attribute changes the tree even when its text is empty.
        if (m_owner) m_owner->Modified = 1;
    }
    // Letter case does not count: writing "ON" over "on" keeps "on" and does not raise Modified.
    if (!EqualNoCase(a.value(), text)) {
        a.set_value(text);
        if (m_owner) m_owner->Modified = 1;
    }
    return 1;
}

int XMLNode::SetAttribute(const char* name, int64_t value)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(value));
    return SetAttribute(name, buf);
}

int XMLNode::SetAttribute(const char* name, uint32_t value)
{
    // 255 becomes "0x000000ff", ten characters, so 16 bytes hold every value with its terminator.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", static_cast<unsigned>(value));
    return SetAttribute(name, buf);
}

int XMLNode::SetAttribute(const char* name, double value, const char* format)
{
    if (!format) format = "%f";
    // Sized to the text, so large values are never cut short.
    int n = std::snprintf(nullptr, 0, format, value);
    if (n < 0) return 1;
    std::vector<char> buf(static_cast<size_t>(n) + 1);
    std::snprintf(buf.data(), buf.size(), format, value);
    // Files must not depend on the process locale (a GUI process adopts the user's): the
    // decimal separator is always a point.
    std::string text(buf.data());
    const char* point = std::localeconv()->decimal_point;
    if (point && *point && std::strcmp(point, ".") != 0) {
        // Under a locale with a decimal comma, 3.5 printed with "%.1f" gives "3,5" and is stored
        // as "3.5". One replacement is enough because the format prints a single double.
        size_t at = text.find(point);
        if (at != std::string::npos) text.replace(at, std::strlen(point), ".");
    }
    return SetAttribute(name, text.c_str());
}

XMLLoadResult XMLParser::LoadFromMemory(const void* data, size_t size)
{
    m_doc.reset();
    Modified = 0;
    m_lastError.clear();
    // Null data is parsed as empty text whatever size was passed. pugixml finds no document
    // element in it, so the result is Malformed.
    if (!data) size = 0;
    // The declaration is left out on purpose: saving writes UTF-8 and adds its own, so a kept
    // one could name an encoding the file no longer has.
    constexpr unsigned kParseOptions = pugi::parse_default | pugi::parse_comments | pugi::parse_pi;
    pugi::xml_parse_result r = m_doc.load_buffer(data ? data : "", size, kParseOptions, pugi::encoding_auto);
    if (r) return XMLLoadResult::Ok;
    m_lastError = std::string(r.description()) + " at offset " + std::to_string(r.offset);
    return XMLLoadResult::Malformed;
}

XMLLoadResult XMLParser::Load(const wchar_t* path)
{
    m_doc.reset();
    Modified = 0;
    m_lastError.clear();
    const auto tooLarge = [this] {
        m_lastError = "the file is larger than " + std::to_string(kMaxXmlFileBytes / (1024 * 1024)) + " MB";
        return XMLLoadResult::TooLarge;
    };
    // Measuring first keeps an oversized file from being read into memory at all. If measuring
    // fails, the read below decides the outcome.
    if (path) {
        std::error_code ec;
        const std::uintmax_t bytes = std::filesystem::file_size(hxpath::FromWide(path), ec);
        if (!ec && bytes > static_cast<std::uintmax_t>(kMaxXmlFileBytes)) return tooLarge();
    }
    uint8_t* data = nullptr;
    int64_t size = path ? ReadFileDataW(path, &data) : 0;
    if (size > kMaxXmlFileBytes) {  // grew since it was measured
        ReleaseFileData(data);
        return tooLarge();
    }
    if (size <= 0 || !data) {
        ReleaseFileData(data);
        std::error_code ec;
        const std::filesystem::path p = hxpath::FromWide(path ? path : L"");
        // An empty file is there but holds no document element: the parser says so.
        if (path && std::filesystem::is_regular_file(p, ec) && std::filesystem::file_size(p, ec) == 0 && !ec)
            return LoadFromMemory(nullptr, 0);
        // A null path counts as missing, not as unreadable.
        bool exists = path && std::filesystem::exists(p, ec);
        m_lastError = exists ? "cannot read the file" : "no such file";
        return exists ? XMLLoadResult::Unreadable : XMLLoadResult::Missing;
    }
    // load_buffer parses its own copy, so the file data can be released as soon as it returns.
    XMLLoadResult result = LoadFromMemory(data, static_cast<size_t>(size));
    ReleaseFileData(data);
    return result;
}

std::string XMLParser::SaveToString() const
{
    StringWriter w;
    // Empty indent: one node per line, no indentation. Auto-declaration unless one leads.
    m_doc.save(w, "", pugi::format_indent, pugi::encoding_utf8);
    // out is a member of a local object, which a plain return would copy.
    return std::move(w.out);
}

bool XMLParser::Save(const wchar_t* path, FileNaming naming)
{
    m_lastError.clear();
    if (!path || !*path) {
        m_lastError = "no file name";
        return false;
    }
    std::string text = SaveToString();
    if (!ReplaceFileContent(hxpath::FromWide(path), text.data(), text.size(), &m_lastError, naming)) return false;
    Modified = 0;
    return true;
}
