// The uber material's program under keys that its instances really compute: a pairwise cover of the
// material's and the draw's settings, each turned into a key by the instance, whose variant must compile with
// glslang in both texts and be read by the device that claims Direct3D 11.

#include "fragments/Builders.h"
#include "shaders/SorbelTexts.h"
#include "support/ShaderTextCheck.h"
#include "support/StockEffects.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/VoxelConeTracingSetting.h"
#include "vyr/materials/UberAdvancedMaterialEffect.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <random>
#include <set>

namespace Vyr::Test {
namespace {

using namespace Devices;
using Uber = UberAdvancedMaterialEffectInstance;

/// One setting of the cover and the levels it takes; level 0 is the default.
struct Factor {
    const char* name;
    // A setting holds a value from 0 to levels - 1 here. Both Configure functions index arrays
    // with such values, so a count raised without a matching entry or branch there reads past an
    // array or repeats a case.
    int levels;
};

// A factor's position is its index in a Setting, which both Configure functions spell as a
// literal: 0 to 19 go to the material, 20 to 25 to the draw. An entry inserted in the middle
// shifts the later ones, so the literals have to move with it.
constexpr Factor kFactors[] = {
    {"diffuse colour", 4},
    {"second diffuse map", 2},
    {"lerp map", 2},
    {"diffuse level map", 2},
    {"roughness", 2},
    {"specular level", 3},
    {"highlight", 2},
    {"anisotropy", 2},
    {"specular maps", 2},
    {"custom reflectivity", 3},
    {"transparency", 3},
    {"transparency colour", 4},
    {"bump", 4},
    {"second bump", 3},
    {"ignore normals", 2},
    {"cut-out", 4},
    {"tint", 2},
    {"UV clip", 2},
    {"diffuse as transparent", 2},
    {"instanced", 2},
    {"lights", 5},
    {"image-based lighting", 5},
    {"cone tracing", 4},
    {"transparency mode", 4},
    {"clipping", 2},
    {"alpha test", 2},
};
constexpr int kFactorCount = static_cast<int>(std::size(kFactors));
using Setting = std::array<int, kFactorCount>;

/// Greedy: of many random settings, each round takes the one that covers most of the pairs still uncovered.
std::vector<Setting> PairwiseCover() {
    // Each element is a pair of factors with one level for each, the lower factor first. The first
    // two factors alone give 4 * 2 = 8 elements. The count and the erasure below build their
    // tuples in the same order, without which they would find nothing.
    std::set<std::tuple<int, int, int, int>> uncovered;
    for (int a = 0; a < kFactorCount; ++a) {
        for (int b = a + 1; b < kFactorCount; ++b) {
            for (int i = 0; i < kFactors[a].levels; ++i) {
                for (int j = 0; j < kFactors[b].levels; ++j) {
                    uncovered.insert({a, i, b, j});
                }
            }
        }
    }
    // Counts the missing pairs that a setting would remove. With 26 factors a setting holds 26 *
    // 25 / 2 = 325 pairs, which bounds the count; it falls as the cover fills up.
    const auto covered = [&](const Setting& s) {
        int count = 0;
        for (int a = 0; a < kFactorCount; ++a) {
            for (int b = a + 1; b < kFactorCount; ++b) {
                count += uncovered.contains({a, s[a], b, s[b]});
            }
        }
        return count;
    };
    // The fixed seed, and a plain remainder in place of a library distribution, give the same
    // cover on each run and with each standard library, so a failing key can be reproduced.
    std::mt19937 random(7);
    std::vector<Setting> cover;
    while (!uncovered.empty()) {
        Setting best{};
        // Below any real count, so the first candidate is taken even before its worth is compared
        // with anything.
        int bestCount = -1;
        for (int candidate = 0; candidate < 64; ++candidate) {
            Setting s;
            for (int f = 0; f < kFactorCount; ++f) {
                s[f] = static_cast<int>(random() % kFactors[f].levels);
            }
            // Start from a pair still missing, so that every round makes progress.
            const auto& [a, i, b, j] = *uncovered.begin();
            // The two factors of a pair differ, so neither assignment overwrites the other and
            // this candidate covers at least one missing pair. The winner then covers at least one
            // too, which is what ends the outer loop. The set must stay unchanged while the
            // references into its first element are in use.
            if (candidate == 0) {
                s[a] = i, s[b] = j;
            }
            // Strictly greater, so on a tie the earlier candidate stays.
            if (const int count = covered(s); count > bestCount) {
                best = s, bestCount = count;
            }
        }
        // Pairs that an earlier round already covered are erased again without effect.
        for (int a = 0; a < kFactorCount; ++a) {
            for (int b = a + 1; b < kFactorCount; ++b) {
                uncovered.erase({a, best[a], b, best[b]});
            }
        }
        cover.push_back(best);
    }
    return cover;
}

// Turns settings into specialization keys and keys into macro names. The device and the maps are
// shared by all settings, while KeyOf obtains a material and a context for each one, so that what
// one setting switches on does not reach the next.
class UberKeyCover : public SystemTest {
protected:
    // The cube map needs a texture from the device's cache, so it is made in the body, once the
    // device exists. The texture is marked as a cube before the instance wraps it.
    UberKeyCover() : mDevice(CreateDiagDevice({.className = DeviceNames::Dx11()})) {
        const TextureAttribute attribute{.width = 4, .height = 4, .format = EFORMAT_R8G8B8A8_UNORM};
        AutoPtr<ASimpleTexture> cube;
        mDevice->Caches().Textures().Acquire(attribute, nullptr, EResizeMethod::Default, cube);
        cube->EnvMapType(EEnvMapType::Cube);
        mCube = new TextureInstance(cube);
    }

    /// The key of a draw of a material and a scheme in that setting.
    std::int64_t KeyOf(const Setting& s) {
        const AutoPtr<Uber> uber = NewStockInstance<Uber>(mDevice, L"Stock_UberAdvancedMaterial");
        const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
        // Configure leaves some properties alone at level 0, the specular maps and the bump maps
        // among them, and so counts on a material that still has its defaults.
        Configure(*uber, s);
        Configure(*context, s);
        // The order matters: the lights are in the scheme by now, and the key is computed from the
        // context afterwards.
        context->ActiveGraphicScheme().UpdateCompositeKey(1);
        const std::int64_t key = uber->ComputeSpecializationKey(context);
        // The key is already held in a local, so emptying the scheme cannot change it.
        context->ActiveGraphicScheme().RemoveAllInstances();
        return key;
    }

    void Configure(Uber& u, const Setting& s) {
        TextureInstance* m = mMap;
        // Indexed by level for both the diffuse and the transparency colour: 0 a constant, 1 a
        // map, 2 the vertex source, 3 the extra source.
        const ColorSource kinds[] = {ColorSource(vec3<float>(0.3f, 0.4f, 0.5f)), ColorSource(m),
                                     ColorSource(ColorSource::SourceVertex),
                                     ColorSource(ColorSource::SourceExtra)};
        u.DiffuseColor(kinds[s[0]]);
        u.DiffuseColor2(s[1] ? ColorSource(m) : ColorSource());
        u.LerpFactor(s[2] ? FloatSource(m) : FloatSource(0.5f));
        u.DiffuseLevel(s[3] ? FloatSource(m) : FloatSource(1.0f));
        u.DiffuseRoughness(s[4] ? 0.3f : 0.0f);
        u.SpecularLevel(s[5] == 0 ? FloatSource(0.0f) : s[5] == 1 ? FloatSource(1.0f) : FloatSource(m));
        u.HighlightType(s[6] ? Uber::BlinnPhong : Uber::Ward);
        u.Anisotropy(s[7] ? 0.5f : 1.0f);
        if (s[8]) {
            u.SpecularColor(ColorSource(m));
            u.SpecularGlossiness(FloatSource(m));
            u.SpecularLevel2(FloatSource(m));
            u.SpecularLevelBlendMethod(Uber::LerpFloatToMap);
        }
        // Level 1 turns the custom reflectivity on and leaves its sources as they are; level 2
        // also feeds the angles from maps and picks a blend method.
        u.CustomReflectivity(s[9] != 0);
        if (s[9] == 2) {
            u.CustomReflectivityAtNormalAngle(FloatSource(m));
            u.CustomReflectivityAtNormalAngle2(FloatSource(m));
            u.CustomReflectivityAtGrazingAngle(FloatSource(m));
            u.ReflectivityAtNormalAngleBlendMethod(Uber::MultiplyFloatAndMapAlpha);
        }
        u.TransparencyLevel(s[10] == 0 ? FloatSource(0.0f) : s[10] == 1 ? FloatSource(0.5f) : FloatSource(m));
        u.TransparencyColor(kinds[s[11]]);
        // The second colour, the second level and their blend methods have no factor of their own;
        // they come along when the transparency colour is a map.
        if (s[11] == 1) {
            u.TransparencyColor2(ColorSource(m));
            u.TransparencyColorBlendMethod(Uber::TintMix);
            u.TransparencyLevel2(FloatSource(m));
            u.TransparencyLevelBlendMethod(Uber::LerpFloatToMap);
        }
        // Level 1 is a map not marked as normals with a constant amount, level 2 one marked as
        // normals, level 3 unmarked again but with its amount from a map.
        if (s[12]) {
            u.BumpMap(m);
            u.BumpMapIsNormal(s[12] == 2);
            u.BumpAmount(s[12] == 3 ? FloatSource(m) : FloatSource(0.5f));
        }
        if (s[13]) {
            u.BumpMap2(m);
            u.BumpMapIsNormal2(s[13] == 2);
            u.BumpExcludesDiffuse(s[13] == 1);
            u.BumpAmount2(s[13] == 2 ? FloatSource(m) : FloatSource(0.5f));
        }
        u.IgnoreNormals(s[14] != 0);
        const FloatSource cutouts[] = {FloatSource(1.0f), FloatSource(0.5f), FloatSource(m),
                                       FloatSource(FloatSource::SourceVertex)};
        u.CutoutOpacity(cutouts[s[15]]);
        u.TintColor(s[16] ? vec4<float>(1, 0.5f, 1, 1) : vec4<float>(1, 1, 1, 1));
        u.UVClipFlag(s[17] != 0);
        u.UseDiffuseAsTransparent(s[18] != 0);
        u.InstancedFlag(s[19] != 0);
    }

    void Configure(ADrawContext& context, const Setting& s) {
        GraphicScheme& scheme = context.ActiveGraphicScheme();
        const auto light = [&](ELightType type, bool shadow) {
            const AutoPtr<LightInstance> instance = new LightInstance(type, shadow);
            instance->LightProperties().Color({1, 1, 1});
            scheme.AddInstance(instance);
        };
        // Level 0 adds no light. Level 3 has one point light like part of level 2, but with the
        // scheme's many-light switch on, and level 4 is the one that asks for a shadow.
        switch (s[20]) {
            case 1: light(ELightType::Directional, false); break;
            case 2: light(ELightType::Point, false), light(ELightType::Spot, false); break;
            case 3: light(ELightType::Point, false), scheme.ManyLightEnable(true); break;
            case 4: light(ELightType::Spot, true); break;
            default: break;
        }
        if (s[21]) {
            // Latitude-longitude maps, or cubes at the last level.
            TextureInstance* map = s[21] == 4 ? mCube.Get() : mMap.Get();
            AutoPtr<ShadeFragment> irradiance = MakeFragment("irradiance", {}, {});
            AddInput(*irradiance, "tex", EType::Texture2)->AsTexture(map);
            AutoPtr<ShadeFragment> specular = MakeFragment("specular", {}, {});
            AddInput(*specular, "radiance_tex", EType::Texture2)->AsTexture(map);
            // Level 1 has irradiance alone, level 2 adds the radiance map, level 3 adds the glossy
            // map to that, and level 4 is level 2 with cubes.
            if (s[21] == 3) {
                AddInput(*specular, "glossy_tex", EType::Texture2)->AsTexture(mMap);
            }
            const AutoPtr ibl = new IBLInstance;
            ibl->IrradianceShader(irradiance);
            if (s[21] >= 2) {
                ibl->SpecularShader(specular);
            }
            scheme.AddInstance(ibl);
        }
        if (s[22]) {
            // The setting object is shared by all draws, so its mode is written each time before
            // it is attached. Level 0 attaches nothing, whatever mode an earlier draw left; levels
            // 1 to 3 are cast straight to the enumeration's values.
            mConeTracing->Mode(EVoxelConeTracingMode(s[22]));
            scheme.VoxelConeTracing(mConeTracing);
        }
        const EOITMode modes[] = {EOITMode::None, EOITMode::WeightedAverage, EOITMode::WeightedProduct,
                                  EOITMode::WeightedProduct16Bit};
        scheme.OITMode(modes[s[23]]);
        if (s[24]) {
            context.ClippingPlanes(new XPlaneSet<float>(2));
        }
        context.AlphaTestEnabled(s[25] != 0);
        context.AlphaTestFunction(ECompare::GreaterEqual);
    }

    // Bit n of the key stands for the n-th macro name: a key of 5, binary 101, gives names 0 and
    // 2. The shift binds tighter than the mask, so the condition reads as (key >> bit) & 1.
    static std::vector<std::string> MacrosOf(std::int64_t key) {
        std::vector<std::string> macros;
        for (int bit = 0; bit < UberAdvancedMaterialEffect::kMacroCount; ++bit) {
            if (key >> bit & 1) {
                macros.emplace_back(UberAdvancedMaterialEffect::MacroNames()[bit].View());
            }
        }
        return macros;
    }

    const AutoPtr<AVirtualDevice> mDevice;
    const AutoPtr<TextureInstance> mMap = new TextureInstance;
    AutoPtr<TextureInstance> mCube;
    const AutoPtr<VoxelConeTracingSetting> mConeTracing = new VoxelConeTracingSetting;
};

TEST_F(UberKeyCover, EveryKeyOfAPairwiseCoverCompiles) {
    // Settings that lead to the same key need the same variant, so the set has each one compiled
    // once.
    std::set<std::int64_t> keys;
    for (const Setting& setting : PairwiseCover()) {
        keys.insert(KeyOf(setting));
    }
    // Guards against a cover that collapses to a few keys, with which the loop below would pass
    // while testing little.
    EXPECT_GT(keys.size(), 20u);

    std::set<int> bitsSeen;
    for (const std::int64_t key : keys) {
        const std::vector<std::string> macros = MacrosOf(key);
        SCOPED_TRACE("with " + testing::PrintToString(macros));
        for (int bit = 0; bit < 64; ++bit) {
            if (key >> bit & 1) {
                bitsSeen.insert(bit);
            }
        }
        EXPECT_TRUE(GlslangAccepts(Preprocessed(kSorbelTexts.direct3D11, macros), false));
        EXPECT_TRUE(GlslangAccepts(Preprocessed(kSorbelTexts.direct3D12, macros), false));

        std::vector<KStringA> spellings;
        std::vector<ShaderMacro> defined;
        // Each ShaderMacro keeps a pointer to its spelling. Reserving room for all of them keeps
        // the vector from reallocating, which would leave the earlier pointers dangling; the
        // vector must also outlive the NewFXEffect call.
        spellings.reserve(macros.size());
        for (const std::string& macro : macros) {
            defined.push_back({&spellings.emplace_back(macro.c_str())});
        }
        const std::string_view text = kSorbelTexts.direct3D11;
        const AutoPtr<AFXEffect> effect = mDevice->NewFXEffect(
            text.data(), static_cast<int>(text.size()), defined.data(), static_cast<int>(defined.size()));
        EXPECT_TRUE(effect) << (mDevice->ErrorString() ? mDevice->ErrorString() : "");
    }
    // Only the single-shadow-map techniques other than PCF need shadowers that these lights lack.
    for (int bit = 0; bit < UberAdvancedMaterialEffect::kMacroCount; ++bit) {
        // A macro that no setting switched on fails here by name, so a new macro needs a factor or
        // a level that reaches it.
        if (bit != 56 && bit != 57) {
            EXPECT_TRUE(bitsSeen.contains(bit)) << UberAdvancedMaterialEffect::MacroNames()[bit].View();
        }
    }
}

} // namespace
} // namespace Vyr::Test
