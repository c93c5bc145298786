/*
 * Turns introspection XML into a sorted list of text lines, so that two descriptions of the
 * interface can be compared as vectors. It cuts out the interface's block, finds the opening tags
 * in it by regular expression and joins the attributes that matter.
 */
#include "bus/interface_xml.h"

#include "bus/bus_names.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

std::string Attribute(const std::string& element, const std::string& name) {
    // The word boundary keeps a search for "name" from matching the end of a longer word. A
    // missing attribute gives an empty string.
    const std::regex pattern("\\b" + name + "=\"([^\"]*)\"");
    std::smatch match;
    return std::regex_search(element, match, pattern) ? match[1].str() : std::string();
}

} // namespace

std::vector<std::string> InterfaceMembers(const std::string& xml) {
    const std::string opening = std::string("<interface name=\"") + KOV_BUS_INTERFACE + "\"";
    const size_t begin = xml.find(opening);
    if (begin == std::string::npos) {
        return {};
    }
    // Without a closing tag the length becomes huge and substr takes everything to the end.
    const std::string block = xml.substr(begin, xml.find("</interface>", begin) - begin);
    std::vector<std::string> members;
    const std::regex element("<(method|property|signal|arg)\\b[^>]*>");
    for (auto it = std::sregex_iterator(block.begin(), block.end(), element);
         it != std::sregex_iterator(); ++it) {
        const std::string text = it->str();
        std::string member = (*it)[1].str() + " " + Attribute(text, "name");
        // The order is fixed here, whatever it is in the XML: access="read" before type="s" still
        // gives "s read".
        for (const char* extra : {"type", "access", "direction"}) {
            const std::string value = Attribute(text, extra);
            if (!value.empty()) {
                member += " " + value;
            }
        }
        members.push_back(member);
    }
    std::sort(members.begin(), members.end());
    return members;
}

std::string ReadInterfaceFile() {
    std::ifstream file(KOV_INTERFACE_XML);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
