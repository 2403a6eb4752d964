// The one pass of each effect with just a vertex and a pixel stage sets both stages, and on Direct3D 10 also
// clears the geometry stage, which an earlier pass may have left set.

#include "TechniqueStages.h"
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

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;

// The Direct3D 9 text serves as the reference: its entry points must be declared there, and the
// Direct3D 10 text must name the same ones.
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
        // The numbers are the places of the profile and the entry point, counted in tokens from
        // the name: in `VertexShader = compile vs_2_0 Main()` they are tokens 3 and 4.
        const std::vector<Stage> vertex9 = StagesSet(d3d9, "VertexShader", 3, 4),
                                 pixel9 = StagesSet(d3d9, "PixelShader", 3, 4);
        // Exactly one stage of each kind means exactly one pass, and the element accesses below
        // depend on it.
        ASSERT_EQ(vertex9.size(), 1u);
        ASSERT_EQ(pixel9.size(), 1u);
        EXPECT_THAT(vertex9[0].profile, testing::AnyOf("vs_2_0", "vs_3_0"));
        // Both stages must use one shader model: `vs_3_0` without its first three characters is
        // `3_0`, which asks for `ps_3_0`.
        EXPECT_EQ(pixel9[0].profile, "ps_" + vertex9[0].profile.substr(3));
        EXPECT_TRUE(Declares(d3d9, vertex9[0].entry)) << vertex9[0].entry;
        EXPECT_TRUE(Declares(d3d9, pixel9[0].entry)) << pixel9[0].entry;

        const Tokens d3d10 = Preprocessed(texts.direct3D10, {});
        const std::vector<Stage> vertex10 = StagesSet(d3d10, "SetVertexShader", 4, 6);
        ASSERT_EQ(vertex10.size(), 1u);
        EXPECT_EQ(vertex10[0].profile, "vs_4_0");
        // For `SetGeometryShader(NULL)` both places are token 2, hence the pair of equal names.
        EXPECT_THAT(StagesSet(d3d10, "SetGeometryShader", 2, 2), ElementsAre(Stage{"NULL", "NULL"}));
        EXPECT_THAT(StagesSet(d3d10, "SetPixelShader", 4, 6), ElementsAre(Stage{"ps_4_0", pixel9[0].entry}));
        EXPECT_EQ(vertex10[0].entry, vertex9[0].entry);
        EXPECT_TRUE(Declares(d3d10, vertex10[0].entry));
    }
}

} // namespace
} // namespace Vyr::Test
