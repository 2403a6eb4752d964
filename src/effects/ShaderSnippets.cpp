/*
 * Finds an embedded shader text by binary search, so kShaderSnippets must stay sorted by name; an
 * unknown name gives an empty view.
 */
#include "vyr/effects/ShaderSnippets.h"

#include "shaders/ShaderSnippets.h"

#include <algorithm>

namespace Vyr::Devices {

std::string_view ShaderSnippet(std::string_view name) {
    const auto found = std::ranges::lower_bound(kShaderSnippets, name, {}, &EmbeddedSnippet::name);
    return found != std::end(kShaderSnippets) && found->name == name ? found->text : std::string_view();
}

} // namespace Vyr::Devices
