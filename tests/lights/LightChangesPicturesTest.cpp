// A light's values written through its properties after it was drawn reach the effect that drew it: the next
// picture is the one that a light made with those values gives.

#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Changes a light's values through its properties, and the record from which a fresh light is made alike.
using Apply = std::function<void(BasicLightProperties&, BasicLightValues&)>;

struct Change {
    std::string name;
    ELightType type;
    Apply apply;
};

void PrintTo(const Change& change, std::ostream* out) {
    *out << change.name;
}

class LightChangesBase : public PictureTest {
protected:
    LightChangesBase() : PictureTest(8, 8) {
        mContext->LocalViewerEnabled(false);
        mMaterial.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.6f, 0.4f)));
        mMaterial.SpecularGlossiness(FloatSource(0.5f));
        mLook = mMaterial.ToEffectInstance(*mDevice);
        for (const char* none : {"IrradianceEnv", "SpecularEnv"}) {
            if (const int index = mLook->Values().Parameters().IndexOfName(Intern(ToWide(none)));
                index >= 0) {
                mLook->Values().Value(index, vec3<float>(0, 0, 0));
            }
        }
    }

    static BasicLightValues Values(ELightType type) {
        BasicLightValues values;
        values.type = type;
        values.color = values.specularColor = {0.3f, 0.25f, 0.2f};
        values.ambientColor = {0.02f, 0.02f, 0.02f};
        values.position = {0.2f, -0.1f, -0.6f};
        values.direction = Normalize(vec3<float>(0.3f, 0.1f, 1));
        values.spotCone = {1.2f, 2.0f};
        return values;
    }

    static AutoPtr<GraphicScheme> SchemeOf(LightInstance* light) {
        const AutoPtr scheme = new GraphicScheme;
        scheme->AddInstance(light);
        return scheme;
    }

    /// The look drawn in the scheme over the part of the picture from `left` to `right`.
    void DrawIn(GraphicScheme* scheme, float left = -1, float right = 1) {
        mContext->LocalGraphicScheme(scheme);
        Draw(MakeQuad(left, -1, right, 1), mLook);
        mContext->LocalGraphicScheme(nullptr);
    }

    Image Fresh(const BasicLightValues& values) {
        const AutoPtr scheme = SchemeOf(AutoPtr<LightInstance>(new LightInstance(values)));
        return Render([&] { DrawIn(scheme); });
    }

    /// Draws a light made of `values`, changes it, and draws it again: the second picture is the one that a
    /// light made with the new values gives, which differs from the first.
    void ExpectTheChangeShows(BasicLightValues values, const Apply& apply) {
        const AutoPtr light = new LightInstance(values);
        const AutoPtr scheme = SchemeOf(light);
        const Image before = Render([&] { DrawIn(scheme); });
        apply(light->LightProperties(), values);
        // Drawn before the fresh light, which would make the effect take all values anew.
        const Image after = Render([&] { DrawIn(scheme); });
        const Image expected = Fresh(values);
        ASSERT_THAT(expected, testing::Not(SamePixels(before, kOneStep))) << "the change shows";
        EXPECT_THAT(after, SamePixels(expected, 0));
    }

    /// A shadow map that holds one depth all over.
    AutoPtr<TextureInstance> ShadowMap(float depth) {
        const AutoPtr<ATarget> map = MakeTarget(Objects::EFORMAT_R32G32B32A32_FLOAT, 1, 4, 4);
        const ScopedValue background(mBackground, Color(depth, depth, depth, 1));
        RenderInto({map}, nullptr, [] {});
        return new TextureInstance(map);
    }

    AdvancedMaterial mMaterial;
    AutoPtr<EffectInstance> mLook;
};

class LightChanges : public LightChangesBase, public testing::WithParamInterface<Change> {};
/// The changes of the values that a copy shares with the light it was made from: all but the ambient colour,
/// which each keeps as its own.
class CopiedLightChanges : public LightChanges {};

// The shadow values belong to the light's shadower, which takes them anew too.
TEST_F(LightChangesBase, TheNextSceneShowsANewShadowMap) {
    BasicLightValues values = Values(ELightType::Spot);
    values.castsShadow = true;
    values.shadowMap = ShadowMap(1);
    ExpectTheChangeShows(values, [&](BasicLightProperties& light, BasicLightValues& changed) {
        changed.shadowMap = ShadowMap(0);
        light.ShadowMap(changed.shadowMap);
    });
}

// A copy writes the inputs of the fragment it shares with the light it was made from: the scheme of either
// shows what was written through the other.
TEST_F(LightChangesBase, AShadowMapWrittenThroughACopyShowsInTheSchemeOfTheLightCopied) {
    BasicLightValues values = Values(ELightType::Spot);
    values.castsShadow = true;
    values.shadowMap = ShadowMap(1);
    const AutoPtr light = new LightInstance(values);
    const AutoPtr copy = light->Clone();
    const AutoPtr scheme = SchemeOf(light);
    Render([&] { DrawIn(scheme); });
    values.shadowMap = ShadowMap(0);
    copy->LightProperties().ShadowMap(values.shadowMap);
    const Image after = Render([&] { DrawIn(scheme); });
    EXPECT_THAT(after, SamePixels(Fresh(values), 0));
}

// Each scheme is drawn alone, so that its effect takes values only for what its own light notes.
TEST_P(CopiedLightChanges, ValuesWrittenThroughEitherCopyShowInTheSchemeOfTheOther) {
    BasicLightValues values = Values(GetParam().type);
    const AutoPtr light = new LightInstance(values);
    const AutoPtr copy = light->Clone();
    const AutoPtr scheme = SchemeOf(light);
    // The lights of a copied scheme are copies too.
    const AutoPtr copiedScheme = AutoPtr(SchemeOf(light))->Clone();
    for (const auto& [through, drawn] :
         {std::pair{copy.Get(), scheme.Get()}, {light.Get(), copiedScheme.Get()}}) {
        Render([&, drawn = drawn] { DrawIn(drawn); });
        GetParam().apply(through->LightProperties(), values);
        const Image after = Render([&, drawn = drawn] { DrawIn(drawn); });
        EXPECT_THAT(after, SamePixels(Fresh(values), 0))
            << (through == copy ? "through the copy" : "through the light copied");
        values = Values(GetParam().type);
        through->LightProperties().AssignValues(values);
    }
}

TEST_P(LightChanges, TheNextSceneShowsTheValuesWrittenAfterADraw) {
    ExpectTheChangeShows(Values(GetParam().type), GetParam().apply);
}

// Written between the draws of two schemes that share the light in one scene, the values reach both in the
// next scene.
TEST_P(LightChanges, ValuesWrittenWithinASceneShowInTheNextInEverySchemeOfTheLight) {
    BasicLightValues values = Values(GetParam().type);
    const AutoPtr light = new LightInstance(values);
    const AutoPtr left = SchemeOf(light);
    const AutoPtr right = SchemeOf(light);
    Render([&] {
        DrawIn(left, -1, 0);
        GetParam().apply(light->LightProperties(), values);
        DrawIn(right, 0, 1);
    });
    const Image after = Render([&] {
        DrawIn(left, -1, 0);
        DrawIn(right, 0, 1);
    });
    EXPECT_THAT(after, SamePixels(Fresh(values), 0));
}

// Another device that has drawn fewer scenes draws the light, through a scheme of its own, after the values
// are written: its draw stamps the change, which this device's effect must still take as newer than its own.
TEST_P(LightChanges, ValuesStampedWhileADeviceBehindInScenesDrawsReachTheEffectOfThisOne) {
    for (int i = 0; i < 20; ++i) {
        Render([] {});
    }
    AVirtualDevice* behind = CreateDiagDevice();
    BasicLightValues values = Values(GetParam().type);
    const AutoPtr light = new LightInstance(values);
    const AutoPtr here = SchemeOf(light);
    const AutoPtr there = SchemeOf(light);
    Render([&] { DrawIn(here); });
    GetParam().apply(light->LightProperties(), values);
    // What a draw with that scheme on the other device begins with.
    there->UpdateCompositeKey(behind->SceneStamp());
    const Image after = Render([&] { DrawIn(here); });
    EXPECT_THAT(after, SamePixels(Fresh(values), 0));
}

const std::vector<Change> kChanges = {
    Change{"Color", ELightType::Point,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.color = {0.1f, 0.3f, 0.2f};
               light.Color(values.color);
           }},
    Change{"SpecularColor", ELightType::Point,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.specularColor = {0.6f, 0.1f, 0.1f};
               light.SpecularColor(values.specularColor);
           }},
    Change{"AmbientColor", ELightType::Point,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.ambientColor = {0.2f, 0.1f, 0.0f};
               light.AmbientColor(values.ambientColor);
           }},
    Change{"Position", ELightType::Point,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.position = {-0.5f, 0.4f, -0.5f};
               light.Position(values.position, nullptr);
           }},
    Change{"Attenuation", ELightType::Point,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.attenuation = {0.5f, 0, 0};
               light.Attenuation(values.attenuation);
           }},
    Change{"Direction", ELightType::Directional,
           [](BasicLightProperties& light, BasicLightValues& values) {
               values.direction = Normalize(vec3<float>(-0.5f, 0.2f, 1));
               light.Direction(values.direction);
           }},
    Change{"SpotlightCone", ELightType::Spot, [](BasicLightProperties& light, BasicLightValues& values) {
               values.spotCone = {0.3f, 0.6f};
               light.SpotlightCone(values.spotCone);
           }}};

std::string NameOf(const testing::TestParamInfo<Change>& info) {
    return info.param.name;
}

std::vector<Change> SharedChanges() {
    std::vector<Change> shared;
    std::ranges::copy_if(kChanges, std::back_inserter(shared),
                         [](const Change& change) { return change.name != "AmbientColor"; });
    return shared;
}

INSTANTIATE_TEST_SUITE_P(Values, LightChanges, testing::ValuesIn(kChanges), NameOf);
INSTANTIATE_TEST_SUITE_P(Values, CopiedLightChanges, testing::ValuesIn(SharedChanges()), NameOf);

} // namespace
} // namespace Vyr::Test
