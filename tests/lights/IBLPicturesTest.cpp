// Image-based lighting on a material: its irradiance and specular terms, fed by the material's normal and
// gloss shaders and darkened by the shadower, compile through the stage compiler and draw as computed.

#include "fragments/Builders.h"
#include "fragments/compiler/PathSupport.h"
#include "support/Glslang.h"
#include "support/PictureTest.h"
#include "support/ShaderTextCheck.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/Shadower.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/caches/GeneratedEffectSource.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// A surface that shows half its environment irradiance and half its first specular lobe.
constexpr const char* kSurfaceXml =
    R"(<fragment_graph name="envSurface" ref="envSurface" class="FragmentGraph"
        version="1.0" feature_level="20">
    <fragments>
        <fragment_ref name="mix" ref="lerpFloat3"/>
        <fragment_ref name="opaque" ref="F3ToF4"/>
    </fragments>
    <connections>
        <connect from="mix.lerpFloat3" to="opaque.f3"/>
    </connections>
    <properties>
        <float3 name="IrradianceEnv" ref="mix.start"/>
        <float3 name="SpecularEnv" ref="mix.end"/>
        <float name="mixing" ref="mix.factor"/>
    </properties>
    <values>
        <float3 name="IrradianceEnv" value="0,0,0"/>
        <float3 name="SpecularEnv" value="0,0,0"/>
        <float name="mixing" value="0.5"/>
    </values>
    <outputs>
        <float4 name="opaque" ref="opaque.f4"/>
    </outputs>
</fragment_graph>)";

using V3 = vec3<double>;

// The argument must not be the zero vector. The points have z = 0.5, and mirroring at the scene's
// normal cannot shrink a unit vector to nothing.
V3 Normalized(const V3& v) {
    return v / std::sqrt(Dot(v, v));
}

double Saturated(double x) {
    return std::clamp(x, 0.0, 1.0);
}

V3 Lerp(const V3& a, const V3& b, double t) {
    return a + (b - a) * t;
}

V3 Times(const V3& a, const V3& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

// The scene's numbers, shared by the fragments and the formula.
const V3 kTiltTo(0.8, 0, -0.6);    // the normal shader leans half way towards this
// The negative blue turns the reflected view's negative z into a visible colour: in the middle of
// the picture that view is about (0.92, 0, -0.40), which gives a blue of about 0.28.
const V3 kSkyTint(0.6, 0.5, -0.7); // irradiance = tint x the reflected view
const V3 kGlossy(0.1, 0.3, 0.5), kRadiance(0.9, 0.5, 0.1);
constexpr double kGloss = 0.4; // exponent 2250 x gloss
const V3 kShadowColor(0.2, 0.1, 0.05);
const V3 kShadowLightDir(0, 0, 1);
constexpr double kLitFraction = 0.5 * 0.5; // the shadower's "multiplyFloat" of 0.5 and 0.5

AutoPtr<AFragment> Prototype(const char* name) {
    return ObjModel::Factory().CreateAs<AFragment>(N(name));
}

/// `from` feeds `input` of `to`, whose output is the graph's.
AutoPtr<FragmentGraph> Pair(const char* name, AFragment* from, AFragment* to, const char* input) {
    AutoPtr<FragmentGraph> graph = new FragmentGraph;
    graph->Name(N(name));
    graph->AddFragment(from);
    graph->AddFragment(to);
    FragmentGraph::Connect(from->Output(0), to->Input(N(input)));
    graph->SetRoot(to->Output(0), true, true);
    return graph;
}

InParameter* MemberInput(AFragment* graph, const char* member, const char* input) {
    // The cast is unchecked, so the argument has to be a graph. A member that is not found gives
    // null, which `SetFloat3` reports.
    for (AFragment* fragment : static_cast<FragmentGraph*>(graph)->Fragments()) {
        if (fragment->Name() == N(member)) {
            return fragment->Input(N(input));
        }
    }
    return nullptr;
}

/// The compiler shares inputs of one name among the fragments, so those of the copies get names of their own.
InParameter* Renamed(AFragment* fragment, const char* input, const char* name) {
    InParameter* parameter = fragment->Input(N(input));
    parameter->Name(N(name));
    return parameter;
}

void SetFloat3(InParameter* input, const V3& value) {
    // A failed assertion leaves this function only; the caller goes on with its next statement.
    ASSERT_NE(input, nullptr);
    input->AsFloat3(vec3<float>(value));
}

/// What the scene gives at a point of the quad, seen from the origin.
Color Shaded(const V3& point) {
    // Gives (0.4, 0, -0.8), of length about 0.89. It is left unnormalized because the normal
    // shader's lerp puts it out that way too.
    const V3 normal = Lerp(V3(0, 0, -1), kTiltTo, 0.5);
    const V3 incident = Normalized(point);
    // With a normal shorter than one, the mirrored vector is not of unit length either, so it has
    // to be normalized again.
    const V3 reflected = Normalized(incident - normal * (2 * Dot(normal, incident)));
    const V3 toLight = -kShadowLightDir;
    const double unlit = 1 - kLitFraction;

    const V3 sky = Times(kSkyTint, reflected);
    // The light shines along +z, so the direction to it is (0, 0, -1) and its dot product with the
    // normal is 0.8. With 0.75 unlit, the irradiance goes 0.6 of the way to the shadow colour at
    // every point.
    const V3 irradiance = Lerp(sky, kShadowColor, unlit * Saturated(Dot(normal, toLight)));
    // 2250 x 0.4 is an exponent of 900, and 900 / 2048 is about 0.44, the share of the radiance
    // colour in the blend.
    const V3 glossy = Lerp(kGlossy, kRadiance, Saturated(2250 * kGloss / 2048));
    // The specular term is shadowed along the reflected view, not the normal, so unlike the
    // irradiance its shadow varies over the picture.
    const V3 specular = Lerp(glossy, kShadowColor, unlit * Saturated(Dot(reflected, toLight)));
    const V3 shown = Lerp(irradiance, specular, 0.5);
    // Clamped at the very end: where the reflected view points down, the sky's green is negative
    // and has to go through the blends that way.
    return Color(vec3<float>(V3(Saturated(shown.x), Saturated(shown.y), Saturated(shown.z))), 1.0f);
}

class ImageBasedPictures : public PictureTest {
protected:
    ImageBasedPictures() : PictureTest(24, 24) {
        StringBuilderA xml;
        xml.Add(kSurfaceXml);
        // An expectation rather than an assertion, because googletest's fatal assertions cannot be
        // used in a constructor.
        EXPECT_TRUE(mSurface->FromXML(xml));
        MakeMaterialShaders();
        MakeEnvironment();
        mScheme->ReceiveShadow(true);
        mScheme->AddInstance(mIbl);
        mEffect->Initialize(mSurface);
        mEffect->Material()->NormalShader(mNormal);
        mEffect->Material()->GlossShader(mGloss);
        // Comes last, when the material has its normal and gloss shaders and the scheme its
        // lighting.
        mInstance = mEffect->NewInstance();
    }

    void MakeMaterialShaders() {
        const AutoPtr<AFragment> tilt = Prototype("lerpFloat3");
        // The surface's "mix" is a lerpFloat3 as well. Under the shared names "end" and "factor",
        // the tilt and the surface's mixing could end up with one value for both.
        SetFloat3(Renamed(tilt, "end", "tiltTo"), kTiltTo);
        Renamed(tilt, "factor", "tiltAmount")->AsFloat(0.5f);
        // "start" has kept its name, so `Pair` can still find it; the same goes for "in0" of the
        // tint below.
        mNormal = Pair("tiltedNormal", Prototype("normalPassThrough"), tilt, "start");
        mGloss = Prototype("glossBlinnPhongToPhongExponent");
        mGloss->Input(N("SpecularGlossiness"))->AsFloat(static_cast<float>(kGloss));
    }

    void MakeEnvironment() {
        const AutoPtr<AFragment> tint = Prototype("multiplyFloat3");
        SetFloat3(Renamed(tint, "in1", "skyTint"), kSkyTint);
        mIbl->IrradianceShader(Pair("skyIrradiance", Prototype("ReflectionVw"), tint, "in0"));
        const AutoPtr<AFragment> specular = Prototype("blendSingleGlossyRadianceEnv");
        SetFloat3(specular->Input(N("glossyEnv")), kGlossy);
        SetFloat3(specular->Input(N("radianceEnv")), kRadiance);
        mIbl->SpecularShader(specular);

        const AutoPtr<AFragment> combine = Prototype("shadowColorCombine");
        const AutoPtr<AFragment> fraction = Prototype("multiplyFloat");
        Renamed(fraction, "in0", "litA")->AsFloat(0.5f);
        Renamed(fraction, "in1", "litB")->AsFloat(0.5f);
        // The product of 0.5 and 0.5 goes in as the shadow, which is the lit fraction of 0.25 in
        // the formula.
        const AutoPtr<FragmentGraph> shadow = Pair("skyShadower", fraction, combine, "shadowIn");
        const AutoPtr<AFragment> unlit = Prototype("nullLight");
        shadow->AddFragment(unlit);
        FragmentGraph::Connect(unlit->Output(0), combine->Input(N("irradianceIn")));
        // `Pair` had already set this root; it is set again now that the third fragment has joined
        // the graph.
        shadow->SetRoot(combine->Output(0), true, true);
        const AutoPtr<IBLShadower> shadower = new IBLShadower;
        shadower->ShaderFragment(shadow);
        mIbl->Shadower(shadower);
        // The image-based shadower now works with a copy of the graph, its colour combination replaced.
        AFragment* adapted = shadower->ShaderFragment();
        SetFloat3(MemberInput(adapted, "iblShadowColorCombine", "shadowColor"), kShadowColor);
        SetFloat3(MemberInput(adapted, "iblShadowColorCombine", "shadowLightDir"), kShadowLightDir);
        // Full density, so `Shaded` needs no factor for it and the unlit part is simply 1 - 0.25.
        MemberInput(adapted, "iblShadowColorCombine", "shadowDensity")->AsFloat(1.0f);
    }

    std::vector<AFragment*> MaterialFragments() const { return {mSurface, mNormal, mGloss}; }
    std::vector<AFragment*> EnvironmentFragments() const {
        // The shadower's fragment is read back from it, since that is the adapted graph that gets
        // compiled. The second lobe is watched too, though the surface shows only the first.
        return {mIbl->IrradianceShader(), mIbl->SpecularShader(), mIbl->SpecularCopy(),
                mIbl->Shadower()->ShaderFragment()};
    }

    V3 PointOf(int x, int y) const {
        // The centre of a pixel, with y pointing up. In a picture 24 wide, x = 0 gives -1 + 1/24,
        // about -0.96, and x = 23 gives about 0.96.
        return {-1.0 + (2.0 * x + 1.0) / mWidth, 1.0 - (2.0 * y + 1.0) / mHeight, 0.5};
    }

    AutoPtr<FragmentGraph> mSurface = new FragmentGraph;
    AutoPtr<AFragment> mNormal;
    AutoPtr<AFragment> mGloss;
    AutoPtr<IBLInstance> mIbl = new IBLInstance;
    AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<AFragmentEffect> mEffect = new AFragmentEffect(*mDevice);
    AutoPtr<EffectInstance> mInstance;
};

TEST_F(ImageBasedPictures, TheShadowedEnvironmentDrawsAsComputed) {
    // Taken before the first compilation, so the comparisons below show that neither the drawing
    // nor the second compilation changes the material's fragments.
    const std::vector<std::string> before = Snapshot(MaterialFragments());
    mContext->LocalGraphicScheme(mScheme);
    const Image drawn = Render([&] { Draw(MakeQuad(), mInstance); });
    // The context lets go of the scheme right after the drawing, before the pictures are compared.
    mContext->LocalGraphicScheme(nullptr);
    const Image expected(mWidth, mHeight, [&](int x, int y) { return Shaded(PointOf(x, y)); });
    EXPECT_THAT(drawn, SamePixels(expected, 2 * kOneStep));
    EXPECT_EQ(Snapshot(MaterialFragments()), before);

    // Compiled again for Direct3D 11, the text is one that glslang takes, and neither the material's nor the
    // environment's fragments keep anything of it.
    const std::vector<std::string> environment = Snapshot(EnvironmentFragments());
    AVirtualDevice* direct3D = CreateDiagDevice({.className = N("VirtualDeviceDx11")});
    GeneratedEffectSource out;
    Paths::GenerateStageCompilerSource(mEffect->Material(),
                                       &dynamic_cast<const AFragmentEffectInstance&>(*mInstance), direct3D,
                                       InternA("sky"), mScheme, nullptr, &out);
    const std::string text(out.Source.View());
    ASSERT_FALSE(text.empty()) << out.Errors.View();
    // Names that the shadowing, the reflection, the specular blend and the shadower's combination
    // have to leave in the text. Valid text alone would not show that a term had been dropped.
    for (const char* part : {"MarvaneEnvShadowFrac", "ReflectionView",
                             "blendGlossyAndRadianceCubeEnvironment", "iblShadowColorCombine"}) {
        EXPECT_NE(text.find(part), std::string::npos) << part;
    }
    EXPECT_TRUE(GlslangAccepts(Preprocessed(text, {}), false)) << text;
    EXPECT_EQ(Snapshot(MaterialFragments()), before);
    EXPECT_EQ(Snapshot(EnvironmentFragments()), environment);
}

} // namespace
} // namespace Vyr::Test
