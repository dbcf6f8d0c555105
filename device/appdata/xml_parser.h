// Thin wrapper over pugixml for the settings tree and the parameter files. Element and
// attribute names are matched without regard to ASCII case; setting an attribute raises the
// owner's Modified flag only when its text really changes.
#pragma once

#include "device/common/safe_file_writer.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdint>
#include <string>

class XMLParser;

enum class XMLLoadResult {
    Ok,
    Missing,  // no such file: empty document
    Unreadable,  // exists but cannot be read: empty document
    Malformed,  // parse error: the document holds what the parser kept up to the error
    TooLarge,  // larger than kMaxXmlFileBytes, not read: empty document
};

// Settings and parameter files are a few kilobytes; a parsed tree takes many times its file's
// size, so anything beyond this is refused rather than loaded.
constexpr int64_t kMaxXmlFileBytes = 16 * 1024 * 1024;

// Result of reading one attribute as a number.
enum class XMLValueResult {
    Absent,  // no attribute, or empty text: destination unchanged
    Converted,  // destination set
    Unconvertible,  // text present but not a value of the type: destination unchanged
};

// A light handle to a node of an XMLParser's document; copying copies the handle.
class XMLNode {
public:
    XMLNode() = default;
    XMLNode(pugi::xml_node node, XMLParser* owner) : m_node(node), m_owner(owner) {}
    virtual ~XMLNode() = default;
    XMLNode(const XMLNode&) = default;
    XMLNode& operator=(const XMLNode&) = default;

    bool IsEmpty() const { return !m_node; }
    explicit operator bool() const { return !IsEmpty(); }
    const char* GetName() const { return m_node.name(); }

    // First child element whose name matches; an empty handle if none.
    XMLNode FindChild(const char* name) const;
    // FindChild, or a new element appended to a document or element node (raises Modified).
    XMLNode GetOrCreateChild(const char* name);
    // Element traversal in document order.
    XMLNode FirstChildElement() const;
    XMLNode NextSiblingElement() const;

    // The attribute's text; "" when it has no text; null when the attribute is absent.
    const char* GetAttribute(const char* name) const;
    // Converts the attribute's text with DigtalStringToValueA (type: DIGITAL_TYPE_*).
    XMLValueResult ReadAttributeValue(const char* name, void* dest, int type) const;

    // Appends the attribute to an element or declaration when absent (raising Modified);
    // sets the text and raises Modified only when it differs from the stored text other than
    // in letter case. Empty handles and other node kinds are left alone. Returns 1.
    int SetAttribute(const char* name, const char* text);
    int SetAttribute(const char* name, int64_t value);  // "%lld"
    int SetAttribute(const char* name, int value) { return SetAttribute(name, static_cast<int64_t>(value)); }
    int SetAttribute(const char* name, uint32_t value);  // "0x%08x"
    int SetAttribute(const char* name, double value, const char* format);  // printf format for one double

    pugi::xml_node Handle() const { return m_node; }
    XMLParser* Owner() const { return m_owner; }

private:
    pugi::xml_node m_node;
    XMLParser* m_owner = nullptr;
};

// Owns one document and its Modified flag (0 after construction and after each load or
// successful save to a file).
class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Replaces the document with the file's content (encoding detected from the data; comments
    // and processing instructions are kept, so a rewrite leaves them in place). See
    // XMLLoadResult for what a failure leaves.
    XMLLoadResult Load(const wchar_t* path);
    XMLLoadResult LoadFromMemory(const void* data, size_t size);

    // The document as saved: a declaration line unless the document starts with one, one
    // element per line, no indentation, no byte-order mark, UTF-8.
    std::string SaveToString() const;
    // Writes SaveToString() to path by replacing the file whole: a failed save leaves the
    // previous file untouched, and so does a file that is read-only (ReplaceFileContent).
    // Returns true on success (and clears Modified). FileNaming::ByTool for the tool's own files.
    bool Save(const wchar_t* path, FileNaming naming = FileNaming::ByUser);

    XMLNode GetDocument() { return XMLNode(m_doc, this); }
    // Why the last Load or Save failed ("" after success).
    const std::string& GetLastError() const { return m_lastError; }

    int32_t Modified = 0;

private:
    pugi::xml_document m_doc;
    std::string m_lastError;
};
