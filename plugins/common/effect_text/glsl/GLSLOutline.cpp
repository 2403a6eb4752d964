/*
 * Merges one member into a block by name: a new name is appended, and a repeated one must have the
 * same shape.
 */
#include "common/effect_text/glsl/GLSLOutline.h"

#include "common/effect_text/DeclarationReader.h"

#include <algorithm>

namespace Vyr::Devices::EffectText::GLSLOutline {

void MergeAttribute(const Attribute& member, std::vector<Attribute>& block) {
    const auto known = std::ranges::find(block, member.name, &Attribute::name);
    if (known == block.end()) {
        block.push_back(member);
    } else if (!SameShape(*known, member)) {
        throw SyntaxError{member.where, Quoted(member.name) + " has another type on line " +
                                            std::to_string(known->where.line)};
    } else if (known->interpolation.empty()) {
        // Only an empty interpolation is filled in, so the first one given stays whatever later
        // declarations say.
        known->interpolation = member.interpolation;
    }
}

} // namespace Vyr::Devices::EffectText::GLSLOutline
