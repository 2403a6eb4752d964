// The one pass of each effect with just a vertex and a pixel stage sets both stages, and on Direct3D 10 also
// clears the geometry stage, which an earlier pass may have left set.

#include "shaders/DepthMapTexts.h"
#include "shaders/GoochTexts.h"
#include "shaders/GradientTexts.h"
#include "shaders/PatternedLineSegmentTexts.h"
#include "shaders/PatternedPolylineTexts.h"
#include "shaders/SolidLineSegmentTexts.h"
#include "shaders/SolidPolylineTexts.h"
#include "shaders/ZebraTexts.h"
#include "support/ShaderTextCheck.h"

#include <gmock/gmock.h>

#include <algorithm>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

struct Stage {
    std::string profile, entry;
    bool operator==(const Stage&) const = default;
};

/// The tokens after `start` (the first of them) in the technique, at the offsets of the profile and the
/// entry.
std::vector<Stage> StagesSet(const Tokens& tokens, const std::string& start, std::ptrdiff_t profile,
                             std::ptrdiff_t entry) {
    std::vector<Stage> stages;
    const auto technique = std::find_if(tokens.begin(), tokens.end(), [](const std::string& token) {
        return token.starts_with("technique");
    });
    for (auto at = technique; (at = std::find(at, tokens.end(), start)) != tokens.end(); ++at) {
        if (std::distance(at, tokens.end()) > std::max(profile, entry)) {
            stages.push_back({at[profile], at[entry]});
        }
    }
    return stages;
}

/// Whether the text before its technique declares a function of that name.
bool Declares(const Tokens& tokens, const std::string& function) {
    for (auto at = tokens.begin(); (at = std::find(at, tokens.end(), function)) != tokens.end(); ++at) {
        if (at != tokens.begin() && at + 1 != tokens.end() && at[1] == "(" && at[-1] != "=" &&
            !at[-1].starts_with("vs_") && !at[-1].starts_with("ps_") && at[-1] != ",") {
            return true;
        }
    }
    return false;
}

TEST(PlainTechniques, EachPassSetsTheVertexAndThePixelStageOfItsText) {
    const std::pair<const char*, ShaderTexts> effects[] = {
        {"depth map", kDepthMapTexts},
        {"Gooch", kGoochTexts},
        {"gradient", kGradientTexts},
        {"zebra", kZebraTexts},
        {"solid line segment", kSolidLineSegmentTexts},
        {"solid polyline", kSolidPolylineTexts},
        {"patterned line segment", kPatternedLineSegmentTexts},
        {"patterned polyline", kPatternedPolylineTexts}};
    for (const auto& [name, texts] : effects) {
        SCOPED_TRACE(name);
        const Tokens d3d9 = Preprocessed(texts.direct3D9, {});
        const std::vector<Stage> vertex9 = StagesSet(d3d9, "VertexShader", 3, 4),
                                 pixel9 = StagesSet(d3d9, "PixelShader", 3, 4);
        ASSERT_EQ(vertex9.size(), 1u);
        ASSERT_EQ(pixel9.size(), 1u);
        EXPECT_THAT(vertex9[0].profile, testing::AnyOf("vs_2_0", "vs_3_0"));
        EXPECT_EQ(pixel9[0].profile, "ps_" + vertex9[0].profile.substr(3));
        EXPECT_TRUE(Declares(d3d9, vertex9[0].entry)) << vertex9[0].entry;
        EXPECT_TRUE(Declares(d3d9, pixel9[0].entry)) << pixel9[0].entry;

        const Tokens d3d10 = Preprocessed(texts.direct3D10, {});
        const std::vector<Stage> vertex10 = StagesSet(d3d10, "SetVertexShader", 4, 6);
        ASSERT_EQ(vertex10.size(), 1u);
        EXPECT_EQ(vertex10[0].profile, "vs_4_0");
        EXPECT_THAT(StagesSet(d3d10, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
        EXPECT_THAT(StagesSet(d3d10, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_4_0", pixel9[0].entry}));
        EXPECT_EQ(vertex10[0].entry, vertex9[0].entry);
        EXPECT_TRUE(Declares(d3d10, vertex10[0].entry));
    }
}

} // namespace
} // namespace Vyr::Test
