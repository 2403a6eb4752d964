#include "fragments/xml/Document.h"

#include "vyr/fragments/FragmentXml.h"

namespace Vyr::Devices {
namespace {

// Our documents nest four deep. TinyXML recurses once per level and has no limit of its own.
constexpr int kMaxDepth = 64;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::size_t npos = std::string_view::npos;

/// Removes the text up to the end of the next marker, or all of it.
bool SkipPast(std::string_view& text, std::string_view marker) {
    const std::size_t at = text.find(marker);
    text.remove_prefix(at == npos ? text.size() : at + marker.size());
    return at != npos;
}

/// The text after its byte-order mark and its leading "<?...?>" instructions.
std::string_view WithoutProlog(std::string_view text) {
    text.remove_prefix(text.starts_with(kByteOrderMark) ? kByteOrderMark.size() : 0);
    for (std::size_t start;
         (start = text.find_first_not_of(" \t\r\n")) != npos && text.substr(start, 2) == "<?";) {
        SkipPast(text, "?>");
    }
    return text;
}

bool StartsWithName(std::string_view text) {
    const char first = text.empty() ? '\0' : text[0];
    return (first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_';
}

/// The position of the ">" that ends a tag.
std::size_t EndOfTag(std::string_view markup) {
    std::size_t at = markup.find_first_of(">\"'");
    while (at != npos && markup[at] != '>') {
        at = markup.find(markup[at], at + 1);
        at = at == npos ? npos : markup.find_first_of(">\"'", at + 1);
    }
    return at;
}

/// TinyXML lets a malformed character reference swallow everything up to a later semicolon, tags included.
bool CharacterReferencesAreSound(std::string_view text) {
    while (SkipPast(text, "&#")) {
        const std::size_t end = text.find_first_not_of("x0123456789abcdefABCDEF");
        if (end == npos || text[end] != ';') {
            return false;
        }
    }
    return true;
}

/// Measures the nesting without parsing, and refuses whatever could make TinyXML see other tags than it does.
bool NestsShallowly(std::string_view text) {
    int depth = 0;
    while (SkipPast(text, "<")) {
        if (text.starts_with("!--")) {
            text.remove_prefix(std::size("!--") - 1);
            SkipPast(text, "-->");
        } else if (text.starts_with("![CDATA[")) {
            SkipPast(text, "]]>");
        } else {
            // Only in a start tag does TinyXML heed quotation marks, within which a "<" may then stand.
            const std::size_t end = EndOfTag(StartsWithName(text) ? text : text.substr(0, text.find('<')));
            if (end == npos || end == 0 || text[0] == '?' ||
                !CharacterReferencesAreSound(text.substr(0, end))) {
                return false;
            }
            depth += text[0] == '/' ? -1 : text[end - 1] == '/' ? 0 : 1;
            text.remove_prefix(end);
        }
        if (depth < 0 || depth > kMaxDepth || !CharacterReferencesAreSound(text.substr(0, text.find('<')))) {
            return false;
        }
    }
    return true;
}

} // namespace

const TiXmlElement* ParseDocument(std::string_view text, TiXmlDocument& document) {
    const std::string body(WithoutProlog(text.substr(0, text.find('\0'))));
    if (!NestsShallowly(body)) {
        return nullptr;
    }
    // As UTF-8, TinyXML steps over the end of a text that stops in the middle of a character.
    const bool isUtf8 = ToUtf8(ToWide(body)) == body;
    document.Parse(body.c_str(), nullptr, isUtf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY);
    return document.Error() ? nullptr : document.RootElement();
}

std::vector<const TiXmlElement*> ChildrenOf(const TiXmlElement& element) {
    std::vector<const TiXmlElement*> children;
    for (const TiXmlElement* child = element.FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        children.push_back(child);
    }
    return children;
}

std::string TextOf(const TiXmlElement& element) {
    std::string text;
    for (const TiXmlNode* node = element.FirstChild(); node; node = node->NextSibling()) {
        text += node->ToText() ? node->Value() : "";
    }
    return text;
}

const char* AttributeAt(const TiXmlElement& element, int position) {
    const TiXmlAttribute* attribute = element.FirstAttribute();
    for (; attribute && position > 0; --position) {
        attribute = attribute->Next();
    }
    return attribute ? attribute->Value() : nullptr;
}

UString* NameFrom(const char* text) {
    return text ? Intern(ToWide(text)) : nullptr;
}

std::int64_t IntegerFrom(const char* text) {
    return text ? ParseNumber<std::int64_t>(text).value_or(0) : 0;
}

bool IsAllDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == npos;
}

bool ReadDescriptiveElement(const TiXmlElement& element, AFragment& fragment) {
    const std::string_view name = element.Value();
    if (name == "description") {
        fragment.Description(NameFrom(TextOf(element).c_str()));
    } else if (name == "keyword" && element.FirstAttribute()) {
        fragment.AddKeyword(NameFrom(AttributeAt(element, 0)));
    }
    return name == "description" || name == "keyword";
}

UString* FragmentHelper::GetFragmentClassName(const char* text) {
    TiXmlDocument document;
    const TiXmlElement* root = text ? ParseDocument(text, document) : nullptr;
    return root ? NameFrom(root->Attribute("class")) : nullptr;
}

} // namespace Vyr::Devices
