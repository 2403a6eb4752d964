/*
 * Finds parameters and structures by exact name with a linear search; the result points into the
 * vector, so adding to that list can leave it dangling.
 */
#include "common/effect_text/EffectDescription.h"

#include <algorithm>

namespace Vyr::Devices::EffectText {

const Parameter* EffectDescription::FindParameter(std::string_view name) const {
    const auto found = std::ranges::find(parameters, name, &Parameter::name);
    return found == parameters.end() ? nullptr : &*found;
}

const Structure* EffectDescription::FindStructure(std::string_view name) const {
    const auto found = std::ranges::find(structures, name, &Structure::name);
    return found == structures.end() ? nullptr : &*found;
}

} // namespace Vyr::Devices::EffectText
