// Arbitrary bytes through the settings wrapper: load, walk, look up, set, create, save. What the
// wrapper saves must load again.
#include "device/common/value_text.h"
#include "device/appdata/xml_parser.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" void HxFuzzSeeds(std::vector<std::vector<uint8_t>>* seeds)
{
    const char* texts[] = {
        "<?xml version=\"1.0\"?>\n<AppConfig Language=\"CHS\" BaudRate=\"115200\">\n<ParamSetting "
        "RangeResolution=\"0.7\" DetectRangeMax=\"10.5\" TriggerGate0Threshold=\"30.00\" />\n"
        "<ObjectInfo MotionWaveWnd_ActiveColor=\"0xff000000\" RadarDataFPS=\"7.000000\" />\n</AppConfig>\n",
        "<RadarParam ObjectDisappearDelayTime=\"20\"><!-- c --><![CDATA[x]]>t&amp;<a b='&#x41;'/></RadarParam>",
        "\xEF\xBB\xBF<appconfig><download DownloadFilePath=\"C:\\fw\"/></appconfig>",
    };
    // The length stops at the terminating zero, so that byte is not part of the seed.
    for (const char* t : texts) seeds->emplace_back(t, t + std::char_traits<char>::length(t));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    XMLParser parser;
    // The result is ignored on purpose: after a malformed input the tree keeps what was parsed
    // before the error, and the walk should cover such partial trees too.
    parser.LoadFromMemory(data, size);
    XMLNode doc = parser.GetDocument();

    // Iterative walk: input nesting depth must not reach the stack.
    std::vector<XMLNode> stack{doc};
    size_t visited = 0;
    // The cap bounds the work on inputs with very many nodes; those still on the stack are simply
    // not visited.
    while (!stack.empty() && visited < 2000) {
        XMLNode node = stack.back();
        stack.pop_back();
        ++visited;
        for (pugi::xml_attribute a = node.Handle().first_attribute(); a; a = a.next_attribute()) {
            // Lookup ignores case, so with both "a" and "A" present it may return the other one's
            // text. Hence only presence is checked, not the value.
            const char* text = node.GetAttribute(a.name());
            if (!text) std::abort();  // present by name, in any case
            uint32_t u = 0;
            double d = 0;
            node.ReadAttributeValue(a.name(), &u, DIGITAL_TYPE_UINT32);
            node.ReadAttributeValue(a.name(), &d, DIGITAL_TYPE_DOUBLE);
        }
        // The three spellings name one attribute, so each call after the first rewrites it through
        // another overload. On an element visited third the text goes "3", "0xffffffff", "1.50".
        // This comes after the attribute loop, so the iteration is not disturbed.
        node.SetAttribute("Hx", static_cast<int64_t>(visited));
        node.SetAttribute("hx", 0xffffffffu);
        node.SetAttribute("HX", static_cast<double>(visited) * 0.5, "%.2f");
        if (node.Handle().type() == pugi::node_element) {
            const char* name = node.GetName();
            // An element has at least the document as its parent, so a search there by its own
            // name must find it or an earlier sibling.
            XMLNode parent(node.Handle().parent(), &parser);
            if (parent.FindChild(name).IsEmpty()) std::abort();
        }
        for (XMLNode c = node.FirstChildElement(); c; c = c.NextSiblingElement()) stack.push_back(c);
    }
    // Guarantees an element in the document, without which the saved text would not load again,
    // and a value whose characters need escaping.
    doc.GetOrCreateChild("AppConfig").GetOrCreateChild("ParamSetting").SetAttribute("K", "<&\"'>");

    std::string saved = parser.SaveToString();
    XMLParser again;
    if (again.LoadFromMemory(saved.data(), saved.size()) != XMLLoadResult::Ok) std::abort();
    // The first save may normalise the input, but saving the reloaded tree must give the same
    // bytes.
    if (again.SaveToString() != saved) std::abort();
    return 0;
}
