/*
 * Finds the vertex field usage that a semantic's text stands for. Two spellings are settled on the
 * whole text; any other is split into a name and an index, the name is looked up in a table, and
 * the index picks the set of that usage. Whatever the table cannot serve comes back as `Named`.
 */
#include "common/effect_text/VertexSemantics.h"

#include "common/effect_text/DeclarationReader.h"

namespace Vyr::Devices::EffectText {
namespace {

using enum EVertexFieldUsage;

// Several spellings may share a usage, as both blend index names do.
constexpr std::pair<std::string_view, EVertexFieldUsage> kUsages[] = {{"POSITION", Position},
                                                                      {"SV_POSITION", Position},
                                                                      {"NORMAL", Normal},
                                                                      {"TEXCOORD", TexCoord},
                                                                      {"TANGENT", Tangent},
                                                                      {"BINORMAL", Binormal},
                                                                      {"BITANGENT", Binormal},
                                                                      {"DRAWORDERZ", DrawOrderZ},
                                                                      {"COLOR", Color},
                                                                      {"POINT_SIZE", PointSize},
                                                                      {"PSIZE", PointSize},
                                                                      {"BLEND_INDICES", BlendIndices},
                                                                      {"BLENDINDICES", BlendIndices},
                                                                      {"BLEND_WEIGHTS", BlendWeights},
                                                                      {"BLENDWEIGHT", BlendWeights}};

} // namespace

EVertexFieldUsage UsageOfSemantic(std::string_view text) {
    // Direct3D 9 has no semantic for the draw order, so its texts borrow these two.
    if (EqualsIgnoringCase(text, "PSIZE") || EqualsIgnoringCase(text, "PSIZE15")) {
        return DrawOrderZ;
    }
    const Semantic semantic(text);
    for (const auto& [name, usage] : kUsages) {
        // An index of `kMaxUsageSets` or more has no set, so the loop runs out and the semantic
        // ends as `Named`. Name TEXCOORD with index 3 gives set 3 of `TexCoord` if 3 is below that
        // limit.
        if (EqualsIgnoringCase(semantic.name, name) && semantic.index < kMaxUsageSets) {
            return UsageOfSet(usage, semantic.index);
        }
    }
    return Named;
}

} // namespace Vyr::Devices::EffectText
