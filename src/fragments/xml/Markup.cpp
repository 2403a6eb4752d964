/*
 * Makes text fit to stand in XML, by entities or by splitting CDATA sections.
 */
#include "fragments/xml/Markup.h"

namespace Vyr::Devices::Markup {

std::string Escaped(std::string_view text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c;
        }
    }
    return escaped;
}

// For "a]]>b" the first section holds "a]]" and the second ">b", so neither contains the closing
// sequence. Text without that sequence passes through unchanged.
std::string CDataSafe(std::string_view text) {
    constexpr std::string_view kEnd = "]]>";
    std::string safe;
    for (std::size_t end; (end = text.find(kEnd)) != text.npos; text.remove_prefix(end + kEnd.size())) {
        safe.append(text.substr(0, end)).append("]]]]><![CDATA[>");
    }
    return safe.append(text);
}

} // namespace Vyr::Devices::Markup
