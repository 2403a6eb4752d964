/*
 * Compiles small effect texts for test devices and checks what can be read back from them:
 * parameters, annotations, techniques, vertex formats and textures. Most texts go through the
 * effect cache by way of Acquire or Compile; the macro test at the end calls the device directly.
 * The draw test uses RunDraw, which activates the effect, applies the instance, walks the passes
 * and then takes the recorded calls, so a draw is judged by its own calls alone.
 */
#include "effects/EffectFixture.h"
#include "fragments/Builders.h"
#include "support/ScratchFolder.h"
#include "vyr/buffers/VertexFormat.h"
#include "vyr/effects/EffectMaps.h"
#include "vyr/effects/ShaderSource.h"
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/DeviceContextCache.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <thread>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Vyr::Test::TakeCalls;
using EType = AParameter::EType;

TEST_F(EffectCacheTest, AnEffectReportsWhatItsTextDeclares) {
    // Selects the technique by name, and COUNT=3 brings in the weights array, which is compiled
    // only when that macro is defined.
    auto& effect =
        *InterfaceCast<AFXEffect>(Acquire(mDevice, kTwoTechniques, L"Twice", {{&kCount, &kThree}}));
    ASSERT_EQ(effect.Parameters().Count(), 2);
    EXPECT_EQ(effect.Parameters()[0]->ArraySize(), 3);
    AParameter& tint = *effect.Parameters()[1];
    EXPECT_EQ(tint.Type(), EType::Float3);
    EXPECT_EQ(tint.Semantic(), Intern(L"Tint"));
    EXPECT_EQ(tint.Index(), 1);
    EXPECT_EQ(tint.AsFloat3(), vec3<float>(1, 0.5f, 0));
    EXPECT_STREQ(tint.Desc()->UIName()->Text(), L"Tint");
    // The text declares Order, Cost and Script with capitals, while the lookups here use lower
    // case, so finding an annotation must not depend on case.
    EXPECT_EQ(tint.GetAnnotations().Find("order")->AsInt(), 2);
    // wvp carries a system semantic: it is missing from the two counted parameters above, yet must
    // still be found here.
    EXPECT_TRUE(effect.ParametersItem()->Contains(Intern(L"wvp")));

    EXPECT_THAT(std::span(effect.Techniques()), ElementsAre(Intern(L"Plain"), Intern(L"Twice")));
    EXPECT_EQ(effect.TechniqueAnnotations()[1]->Find("cost")->AsFloat(), 2.0f);
    EXPECT_STREQ((*effect.PassAnnotations()[1])[1]->Find("script")->AsString(), L"second");
    EXPECT_EQ(effect.GetPassCount(*mContext), 2);
    const AVertexFormat& format = effect.RequiredVertexFormat(nullptr, nullptr);
    // The format covers both passes of Twice: P0 needs only a position, P1 adds uv and order, and
    // the shared position counts once, giving 3.
    EXPECT_EQ(format.FieldCount(), 3);
    // Sizes count components, not bytes: the float2 at TEXCOORD1 gives 2.
    EXPECT_EQ(format.SizeOf(TexCoordUsage(1)), 2);
    EXPECT_TRUE(format.Contains(EVertexFieldUsage::DrawOrderZ));

    // Index 0 is Plain, so pass count and required format must both follow the switch: one pass,
    // and only the position field.
    effect.SetTechnique(0);
    EXPECT_EQ(effect.GetPassCount(*mContext), 1);
    EXPECT_EQ(effect.RequiredVertexFormat(nullptr, nullptr).FieldCount(), 1);
}

TEST_F(EffectCacheTest, ParametersAreFiledByTheGroupOfTheirSemantic) {
    // Semantics must be registered before Compile, as parameters are already filed when it
    // returns. The text writes lightarray in lower case and still has to match.
    Sys::ShaderParameters().Add({Intern(L"LightArray"), nullptr, EParameterActivationGroup::LightingLocale});
    Sys::ShaderParameters().Add({Intern(L"Odd"), nullptr, EParameterActivationGroup{9}});
    const AFXEffect& effect = Compile(EffectWith(R"(
        struct Light { float4 color; };  Light lights[8] : lightarray;  float odd : Odd;  float kept;)"));
    EXPECT_THAT(Messages(), ElementsAre("Unrecognized shader parameter group."));
    // The array size 8 is reported separately, and neither lights nor odd joins the ordinary list,
    // which leaves kept as its only entry.
    EXPECT_EQ(effect.LightArraySize(), 8);
    EXPECT_EQ(effect.Parameters().Count(), 1);
}

TEST_F(EffectCacheTest, AParameterLoadsTheTextureThatItsAnnotationNames) {
    // Writing an empty file first yields the full path; WriteToFile then puts the real texture
    // there.
    const KString file = mFolder.Write("map.dds", "");
    AutoPtr<ASimpleTexture> texture;
    mDevice->Caches().Textures().Acquire({.width = 4, .format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
                                         EResizeMethod::Default, texture);
    ASSERT_TRUE(texture->WriteToFile(file));
    const AParameterSet& parameters =
        Compile(EffectWith("Texture2D map < string ResourceName = \"" + ToUtf8(file) +
                           "\"; >;"
                           "Texture2D absent < string ResourceName = \"absent.dds\"; >;  Texture2D unnamed;"))
            .Parameters();

    const TextureInstance* loaded = parameters[0]->LoadFileTexture(*mDevice);
    ASSERT_NE(loaded, nullptr);
    // A successful load also stores the texture as the parameter's value.
    EXPECT_EQ(parameters[0]->AsTexture(), loaded);
    EXPECT_EQ(loaded->TheTexture()->Width(), 4);
    // No annotation and a name without a file both give null; neither throws.
    EXPECT_EQ(parameters[2]->LoadFileTexture(*mDevice), nullptr);
    EXPECT_EQ(parameters[1]->LoadFileTexture(*mDevice), nullptr);
    EXPECT_THAT(Messages(), testing::Contains("Failed to load texture for parameter."));
}

TEST_F(EffectCacheTest, TheNullDeviceReadsGLSLToo) {
    IRenderEffect* effect = Acquire(CreateDevice(DeviceNames::Null()), R"(
        attribute vertexInS { vec3 Pm : POSITION; vec3 Nm : NORMAL; }
        attribute vertOutS { }
        attribute fragOutS { vec4 ColorOut; }
        uniform vec4 color : Diffuse = {1, 0, 0, 1};
        uniform texture2D map;
        uniform sampler2D mapSampler = sampler_state { Texture = <map>; };
        GLSLShader VS { void main() { gl_Position = vec4(Pm, 1); } }
        GLSLShader PS { void main() { ColorOut = color; } }
        technique Main { pass P0 {
            VertexShader (in vertexInS, out vertOutS VS_OUT) = VS;
            PixelShader (in vertOutS PIX_IN, out fragOutS) = PS;
        } })");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->Parameters()[0]->AsFloat4(), vec4<float>(1, 0, 0, 1));
    // Maps the first texture to its place among all parameters: color is 0, map is 1.
    EXPECT_EQ(effect->TextureIndex(0), 1);
    EXPECT_EQ(effect->Parameters()[2]->Type(), EType::Sampler);
    // Two bits for Pm and Nm, although the vertex shader reads only Pm: the declared attribute
    // block decides the format, not its use.
    EXPECT_EQ(ToBits(effect->RequiredVertexFormat(nullptr, nullptr).FormatBits()), 0x3u);
}

TEST_F(EffectCacheTest, AChangedValueReachesEveryDeviceThatDrawsTheInstance) {
    const AutoPtr<ADrawContext> other = new ADrawContext(CreateDiagDevice());
    const AutoPtr<EffectInstance> instance = InstanceWith("float opacity;");
    ADrawContext* contexts[] = {mContext, other};
    for (const int opacity : {1, 2, 3}) {
        // Set once per round, before either context draws, so both must notice the same change.
        instance->Values().AsFloat(0, static_cast<float>(opacity));
        for (ADrawContext* context : contexts) {
            EXPECT_THAT(TextsOf(RunDraw(*context, *instance)),
                        testing::ElementsAre("ActivateFloat(opacity, " + std::to_string(opacity) + ")"));
            // A repeated draw with an unchanged value sends nothing. This must be tracked per
            // device, or the first context's draw would hide the change from the second.
            EXPECT_THAT(RunDraw(*context, *instance), IsEmpty());
        }
        // Swaps who draws first in the next round, so the result cannot hang on one fixed order.
        std::ranges::reverse(contexts);
    }

    // Each device goes by the bindings of its own effect.
    instance->Effect(other->VirtualDevice())->Parameters()[0]->ActivationContext(nullptr);
    // Without a new value this draw would be empty anyway, since 3 was already sent; the change
    // shows that the cleared binding is what stops it.
    instance->Values().AsFloat(0, 0.5f);
    EXPECT_THAT(RunDraw(*other, *instance), IsEmpty());
}

TEST_F(EffectCacheTest, TheDevicePassesOverAMacroWithoutAName) {
    // The empty entry comes first, so treating it as the end of the list would lose COUNT and
    // leave tint as the only parameter.
    const ShaderMacro macros[] = {{}, {&kCount, &kThree}};
    const AutoPtr<AFXEffect> effect =
        mDevice->NewFXEffect(kTwoTechniques.data(), static_cast<int>(kTwoTechniques.size()), macros, 2);
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->Parameters().Count(), 2) << "the macro after it is defined";
    EXPECT_EQ(effect->Parameters()[0]->ArraySize(), 3);
}

} // namespace
} // namespace Vyr::Devices
