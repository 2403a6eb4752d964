// The terms of a Marvane material's key that only one side of a choice writes.

#include "materials/MarvaneSupport.h"
#include "support/SystemFixture.h"
#include "vyr/textures/TextureInstance.h"

#include <functional>

namespace Vyr::Test {
namespace {

using namespace Devices;

using MarvaneKeyBranches = SystemTest;

// Each row configures a new material for one choice and compares the whole key, so a term that
// appears, vanishes or moves is caught. In the first row the middle flag of TilingSubMaterial puts
// RoundCorner after Tiled, while the last flag, being false, leaves Random out.
TEST_F(MarvaneKeyBranches, EachSideOfAChoiceWritesItsOwnTerm) {
    const AutoPtr<TextureInstance> map = new TextureInstance;
    const struct {
        const char* what;
        std::function<void(MarvaneMaterial&)> set;
        const char* key;
    } rows[] = {
        {"tiled with round corners", [](MarvaneMaterial& m) { m.TilingSubMaterial(true, true, false); },
         "MVME_Tiled_RoundCorner_GGX_albedo_anisoZeroLiterial_Opaque_diff"},
        {"layered over bottom bump heights",
         [](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Layered);
             m.LayeredBottomBumpMap(new BumpMap(nullptr));
             // False gives BotBumpHeight where true gives BotBumpNormal; the bump map counts
             // although it has no texture.
             m.LayeredBumpIsNormal(false);
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Layered_diff_GGX_ref_BotBumpHeight"},
        {"glazing of mapped transmission roughness",
         [&](MarvaneMaterial& m) {
             m.MaterialType(MarvaneMaterial::Glazing);
             // A mapped transmission roughness adds LevelMap, where a mapped glazing reflectance
             // adds ColorMap.
             m.GlazingTransmissionRoughness(FloatSource(map.Get()));
         },
         "MVME_GGX_albedo_anisoZeroLiterial_Glazing_LevelMap"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        MarvaneMaterial material;
        row.set(material);
        EXPECT_EQ(ToUtf8(MarvaneMaterialAccess::Key(material)->View()), row.key);
    }
}

} // namespace
} // namespace Vyr::Test
