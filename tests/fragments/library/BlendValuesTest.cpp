/*
 * Checks how ApplyBlendFragmentValues finds parameters by prefix and fills them, reading the
 * values back from the instance instead of drawing. A hand-written effect declares the parameters
 * under the prefix "P", and its pixel shader uses each of them in its output. Both tests make a
 * fresh instance of it and a map whose settings are easy to tell apart, apply values, and look
 * them up by name. The first covers a full set of values and the link that the map keeps to its
 * transform parameter; the second covers refused calls and an unknown function.
 */
#include "support/PictureTest.h"
#include "vyr/effects/parameters/ParameterInterfaces.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/fragments/BlendFragments.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Utilities::ShadeFragment;

// The parameters that a copy of a blend fragment named "P" leaves in a compiled effect.
constexpr std::string_view kEffect = R"(
uniform vec3 P_start;
uniform float P_factor;
uniform float P_in0;
uniform texture2D P_texture2Transform_map;
uniform sampler2D P_texture2Transform_samp = sampler_state { Texture = <P_texture2Transform_map>; };
uniform mat4 P_texture2Transform_texTransform;
uniform vec3 P_texture2Transform_texTint;
uniform bool P_texture2Transform_texInvert;
attribute vertexInS { vec3 position : POSITION; }
attribute varyings { vec4 unused; }
attribute fragOutS { vec4 ColorOut; }
GLSLShader VS { void main() { unused = vec4(0.0); gl_Position = vec4(position, 1.0); } }
GLSLShader PS { void main() { ColorOut = vec4(P_start, P_factor + P_in0) * texture2D(P_texture2Transform_samp,
    (P_texture2Transform_texTransform * vec4(0.5)).xy) + vec4(P_texture2Transform_texTint,
    P_texture2Transform_texInvert ? 1.0 : 0.0); } }
technique Main { pass P0 {
    VertexShader (in vertexInS, out varyings) = VS;
    PixelShader (in varyings, out fragOutS) = PS;
} }
)";

// Supplies the map only; each test makes its own instance, so values set by one cannot leak into
// the other.
class BlendValues : public PictureTest {
protected:
    // The transform scales each axis differently, the tint has three different components and the
    // inversion is on, so a swapped or skipped value shows. The texels themselves do not matter,
    // as nothing is drawn.
    AutoPtr<TextureInstance> Map() {
        const AutoPtr<ASimpleTexture> texture = MakeTexture(Image(2, 2, kRed));
        AutoPtr<TextureInstance> map = new TextureInstance(texture);
        map->Transform(Scale(vec3<float>(2, 3, 1)));
        map->Brightness({0.5f, 0.25f, 1});
        map->Invert(true);
        map->SamplerState(AcquireSamplerState(mDevice, Intern(L"PointClamp")));
        return map;
    }
};

TEST_F(BlendValues, ReachTheParametersOfTheCopyByItsPrefix) {
    const AutoPtr<EffectInstance> instance = MakeInstance(kEffect);
    const AutoPtr<TextureInstance> map = Map();
    // The prefix carries no underscore: "P" has to reach "P_start" and, for the map,
    // "P_texture2Transform_map" and its companions.
    ASSERT_TRUE(ApplyBlendFragmentValues(instance, BlendFunctionEnum::LerpColorToMap, Intern(L"P"),
                                         vec4<float>(0.2f, 0.4f, 0.6f, 1), map, 0.5f, SourceEnum::Literal,
                                         BlendSourceEnum::Diffuse));
    const ParameterValues& values = instance->Values();
    // The parameter is a vec3, so only the first three components of the colour arrive; the
    // fourth, 1, has no place in it.
    EXPECT_EQ(values.AsFloat3(IndexOf(instance, "P_start")), vec3<float>(0.2f, 0.4f, 0.6f));
    EXPECT_EQ(values.AsFloat(IndexOf(instance, "P_factor")), 0.5f);
    // The parameter holds the texture instance itself, not the texture inside it.
    EXPECT_EQ(values.AsTexture(IndexOf(instance, "P_texture2Transform_map")), map.Get());
    EXPECT_EQ(values.AsSampler(IndexOf(instance, "P_texture2Transform_samp")), map->SamplerState());
    // Kept for the end of the test, where the map's own record must name the same parameter.
    const int transform = IndexOf(instance, "P_texture2Transform_texTransform");
    EXPECT_EQ(values.AsMatrix(transform), map->Transform());
    EXPECT_EQ(values.AsFloat3(IndexOf(instance, "P_texture2Transform_texTint")), map->Brightness());
    EXPECT_TRUE(values.AsBool(IndexOf(instance, "P_texture2Transform_texInvert")));
    // The map remembers which parameter carries its transform, also when asked twice.
    ApplyBlendFragmentValues(instance, BlendFunctionEnum::LerpColorToMap, Intern(L"P"), vec4<float>(), map, 0,
                             SourceEnum::Literal, BlendSourceEnum::Diffuse);
    // The cast gives null both when nothing is attached under this key and when the attachment has
    // another type; the assertion below catches either before the pointer is used.
    const auto* dependency = dynamic_cast<ParameterDependencyInfo*>(
        map->GetAttachmentIDeleteData(Intern(L"ParameterDependencyInfo")));
    ASSERT_TRUE(dependency);
    EXPECT_EQ(dependency->ParameterIndex(), transform);
    EXPECT_THAT(Messages(), testing::IsEmpty());
}

// Covers two ways to be refused, which return false, and one function that is reported but still
// returns true.
TEST_F(BlendValues, RefuseWhatTheyCannotSet) {
    const AutoPtr<EffectInstance> instance = MakeInstance(kEffect);
    const AutoPtr<TextureInstance> map = Map();
    // A missing map refuses the whole call, though the colour and the factor could have been set
    // without it.
    EXPECT_FALSE(ApplyBlendFragmentValues(instance, BlendFunctionEnum::LerpColorToMap, Intern(L"P"),
                                          vec4<float>(0.2f, 0.4f, 0.6f, 1), nullptr, 0.5f,
                                          SourceEnum::Literal, BlendSourceEnum::Diffuse));
    // The same values with a map but no prefix, so there is no name to look parameters up by.
    EXPECT_FALSE(ApplyBlendFragmentValues(instance, BlendFunctionEnum::LerpColorToMap, nullptr,
                                          vec4<float>(0.2f, 0.4f, 0.6f, 1), map, 0.5f, SourceEnum::Literal,
                                          BlendSourceEnum::Diffuse));
    // Still zero after both refusals, although each call offered (0.2, 0.4, 0.6): a refused call
    // must not leave the colour behind.
    EXPECT_EQ(instance->Values().AsFloat3(IndexOf(instance, "P_start")), vec3<float>(0, 0, 0));
    // A function without a fragment is reported; its value still goes to "_in0".
    EXPECT_TRUE(ApplyBlendFragmentValues(instance, BlendFunctionEnum::MixMapWithTint, Intern(L"P"),
                                         vec4<float>(0.75f, 0, 0, 0), map, 0.5f, SourceEnum::Literal,
                                         BlendSourceEnum::Diffuse));
    // Exactly one message in the whole test, so the two refusals above are silent and only the
    // unknown function is reported.
    EXPECT_THAT(Messages(), testing::ElementsAre(
                                testing::HasSubstr("ApplyBlendFragmentValues: Unknown blend function.")));
    // Only the first component of the value goes to this float parameter.
    EXPECT_EQ(instance->Values().AsFloat(IndexOf(instance, "P_in0")), 0.75f);
}

} // namespace
} // namespace Vyr::Test
