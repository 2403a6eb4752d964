#pragma once

// What the readers of fragment and graph documents share.

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"

#include <tinyxml.h>

#include <string_view>
#include <vector>

namespace Vyr::Devices {

class AFragment;

/// Parses a text that nobody vouches for and answers its root element, which `document` owns. Null when the
/// text does not parse or nests too deeply.
const TiXmlElement* ParseDocument(std::string_view text, TiXmlDocument& document);

std::vector<const TiXmlElement*> ChildrenOf(const TiXmlElement& element);

/// The element's text and CDATA sections, joined.
std::string TextOf(const TiXmlElement& element);

/// The value of the attribute at a position, whatever it is called; null when the element has fewer.
const char* AttributeAt(const TiXmlElement& element, int position);

/// The interned wide form of a text from a document; null for null.
UString* NameFrom(const char* text);

/// The integer with which a text begins; 0 for null and for any other text.
std::int64_t IntegerFrom(const char* text);

/// Whether a "flags" attribute gives a number rather than names.
bool IsAllDigits(std::string_view text);

/// Reads a "description" or a "keyword" element; false for any other.
bool ReadDescriptiveElement(const TiXmlElement& element, AFragment& fragment);

/// Reports the items, joined, as one warning. Answers false, for a reader that stops there.
template <class... Items>
bool Warn(const Items&... items) {
    ObjModel::Warning(KString().Add(items...).Text());
    return false;
}

} // namespace Vyr::Devices
