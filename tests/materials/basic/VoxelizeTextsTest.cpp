// The voxelize text under a pairwise cover of the macros that its keys can reach, compiled in glslang.

#include "shaders/VoxelizeTexts.h"
#include "support/ShaderTextCheck.h"

namespace Vyr::Test {
namespace {

using enum EDialect;

/// The independent choices of a key; each alternative is a set of macros.
const std::vector<std::vector<std::vector<std::string>>> kFactors = {
    {{"DIFFUSE_COLOR_MAP"}, {"DIFFUSE_COLOR_VERTEX"}, {"DIFFUSE_COLOR_EXTRA"}},
    {{"FACE_FORWARD"}},
    {{"DIFFUSE_LEVEL_MAP"}},
    {{"CUTOUT_OPACITY"}, {"CUTOUT_OPACITY", "CUTOUT_OPACITY_MAP"}},
    {{"TINT_COLOR"}},
    {{"DIFFUSE_COLOR2_MAP"}},
    {{"LERP_FACTOR_MAP"}},
    {{"INSTANCED"}},
    {{"SHARP_SHADOW"}, {"CASCADED_SHADOW"}, {"EXPONENTIAL_VARIANCE_SHADOW"}},
};

/// Every alternative alone, and every two alternatives of different factors together.
MacroTable PairwiseCover() {
    MacroTable rows = {{"MANY_LIGHT", None}, {"DIFFUSE_TINT_MIX", None}};
    const auto row = [](std::vector<std::string> macros) {
        const std::string first = macros.front();
        macros.erase(macros.begin());
        return MacroUse{first, D3D11, macros};
    };
    for (std::size_t i = 0; i < kFactors.size(); ++i) {
        for (const auto& a : kFactors[i]) {
            rows.push_back(row(a));
            for (std::size_t j = i + 1; j < kFactors.size(); ++j) {
                for (const auto& b : kFactors[j]) {
                    std::vector<std::string> both = a;
                    both.insert(both.end(), b.begin(), b.end());
                    rows.push_back(row(both));
                }
            }
        }
    }
    return rows;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Voxelize, ShaderTextCheck, EachText(Devices::kVoxelizeTexts, PairwiseCover()),
                         DialectName);

} // namespace Vyr::Test
