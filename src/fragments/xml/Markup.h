#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"

#include <string>
#include <string_view>

namespace Vyr::Devices::Markup {

/// Text as it may stand in an attribute value or between tags.
std::string Escaped(std::string_view text);

/// Text as it may stand in a CDATA section: untouched, but each "]]>" is split over two sections.
std::string CDataSafe(std::string_view text);

/// The items joined, as `KStringA::Add` writes them, and escaped.
template <class... Items>
std::string Text(const Items&... items) {
    return Escaped(KStringA().Add(items...).View());
}

/// One blank and `name="value"`, where the value is the items joined.
template <class... Items>
std::string Attribute(std::string_view name, const Items&... items) {
    return ' ' + std::string(name) + "=\"" + Text(items...) + '"';
}

} // namespace Vyr::Devices::Markup
