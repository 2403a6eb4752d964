// A light's values written through its properties after it was drawn reach the effect that drew it: the next
// picture is the one that a light made with those values gives.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/IBLInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightShape.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/system/Sys.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

/// Has the host set the scene stamp near the top of a 32-bit count, and draws ten scenes past it: the stamps
/// count on as anywhere else.
void PassTheTopOfTheCount(AVirtualDevice& device, const std::function<void()>& drawAScene) {
    constexpr std::int64_t kNearTheTop = std::numeric_limits<std::int32_t>::max() - 3;
    device.SceneStamp(kNearTheTop);
    for (int scene = 0; scene < 10; ++scene) {
        drawAScene();
    }
    EXPECT_EQ(device.SceneStamp(), kNearTheTop + 10);
}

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

// -------------------------------------------------------------------------------------------------------------
// Changes of what a scheme lights with, for each family of lit materials (the solid effect takes no lights).

/// No light from the surroundings: the scheme's lights are all the light there is.
AutoPtr<EffectInstance> WithoutEnvironment(EffectInstance* look) {
    AutoPtr<EffectInstance> held = look;
    for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
        if (const int index = held->Values().Parameters().IndexOfName(Intern(name)); index >= 0) {
            held->Values().Value(index, vec3<float>(0, 0, 0));
        }
    }
    return held;
}

struct Family {
    const char* name;
    AutoPtr<EffectInstance> (*make)(AVirtualDevice& device);
};

const Family kBasic{"Basic", [](AVirtualDevice& device) {
                        auto look =
                            NewStockInstance<BasicMaterialEffectInstance>(&device, L"Stock_BasicMaterial");
                        look->DiffuseColor({0.8f, 0.6f, 0.4f});
                        look->SpecularColor({0.3f, 0.3f, 0.3f});
                        look->Glossiness(12);
                        return AutoPtr<EffectInstance>(look.Get());
                    }};
const Family kAdvanced{"Advanced", [](AVirtualDevice& device) {
                           AdvancedMaterial material;
                           material.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.6f, 0.4f)));
                           material.SpecularGlossiness(FloatSource(0.5f));
                           return WithoutEnvironment(material.ToEffectInstance(device));
                       }};
const Family kMetal{"Metal", [](AVirtualDevice& device) {
                        MarvaneMaterial material;
                        material.MaterialType(MarvaneMaterial::Metal);
                        material.MetalReflectance(ColorSource(vec3<float>(0.95f, 0.72f, 0.35f)));
                        material.SurfaceRoughness(FloatSource(0.7f));
                        return WithoutEnvironment(material.ToEffectInstance(device));
                    }};
const Family kOpaque{"Marvane", [](AVirtualDevice& device) {
                         MarvaneMaterial material;
                         // Lit by the scheme's ambient colour where no surroundings are.
                         material.DefaultEnvironmentShading(1);
                         return WithoutEnvironment(material.ToEffectInstance(device));
                     }};
const Family kWood{"Wood", [](AVirtualDevice& device) {
                       MarvaneWoodMaterial material;
                       material.RingThickness(0.05f);
                       return WithoutEnvironment(material.ToEffectInstance(device));
                   }};

/// What a scheme of the table lights with: a point light that stays on, a second one that may be switched,
/// and a photometric light.
struct SchemeState {
    bool secondOn = true;
    bool photometricOn = true;
    float intensity = 1;
    vec3<float> color{0.9f, 0.7f, 0.5f};
    vec3<float> position{0.1f, 0.2f, -0.4f};
};

/// The objects of a scheme made from a state, which a change then changes.
struct LitScheme {
    AutoPtr<GraphicScheme> scheme = new GraphicScheme;
    AutoPtr<LightInstance> second;
    AutoPtr<PhotometricLight> photometric;

    explicit LitScheme(const SchemeState& state) {
        BasicLightValues first;
        first.type = ELightType::Point;
        first.color = first.specularColor = {0.2f, 0.15f, 0.1f};
        first.ambientColor = {0, 0, 0};
        first.position = {-0.4f, -0.3f, -0.5f};
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(first)));
        BasicLightValues values = first;
        values.color = values.specularColor = {0.1f, 0.3f, 0.25f};
        values.ambientColor = {0.05f, 0.02f, 0.04f};
        values.position = {0.5f, 0.4f, -0.5f};
        second = new LightInstance(values);
        second->Enabled(state.secondOn);
        scheme->AddInstance(second);
        photometric = new PhotometricLight(Intern(L"lamp"), AutoPtr<ALightingMode>(new IsotropicLightingMode),
                                           AutoPtr<ALightShape>(new PointLightShape));
        photometric->LightPosition(state.position, static_cast<ALocale*>(nullptr));
        photometric->LightIntens(state.intensity);
        photometric->LightColor(state.color);
        if (!state.photometricOn) {
            photometric->DisableLight();
        }
        scheme->AddInstance(AutoPtr<LightInstance>(photometric->CreateLightInstance()));
    }
};

struct SchemeChange {
    std::string name;
    SchemeState start;
    std::function<void(LitScheme&, SchemeState&)> apply;
    /// The families that draw what changes.
    std::vector<const Family*> families;
};

struct SchemeCase {
    const SchemeChange* change;
    const Family* family;
};

void PrintTo(const SchemeCase& c, std::ostream* out) {
    *out << c.change->name << " on " << c.family->name;
}

/// Draws a family's look in a scheme.
class FamilyPictures : public PictureTest {
protected:
    FamilyPictures() : PictureTest(8, 8) { mContext->LocalViewerEnabled(false); }

    /// The part of a square facing the camera from `left` to `right`, with the tangent frame that the
    /// fragment families read and texture coordinates that run over all of the square.
    AutoPtr<SimpleMesh> Patch(float left, float right) { return MakeFramedQuad(left, right); }

    /// The two halves of the picture, each drawn on its own.
    void DrawHalves(GraphicScheme* scheme, EffectInstance* look, const std::function<void()>& between) {
        mContext->LocalGraphicScheme(scheme);
        Draw(mLeft, look);
        between();
        Draw(mRight, look);
        mContext->LocalGraphicScheme(nullptr);
    }

    Image Picture(GraphicScheme* scheme, EffectInstance* look) {
        return Render([&] { DrawHalves(scheme, look, [] {}); });
    }

    const AutoPtr<SimpleMesh> mLeft = Patch(-1, 0), mRight = Patch(0, 1);
};

class SchemeChanges : public FamilyPictures, public testing::WithParamInterface<SchemeCase> {
protected:
    /// A scheme and a look made anew from the state.
    Image Fresh(const SchemeState& state) {
        const LitScheme fresh(state);
        return Picture(fresh.scheme, AutoPtr<EffectInstance>(GetParam().family->make(*mDevice)));
    }
};

// After two frames alike, the change shows in the next, as a scheme and a look made with it show it.
TEST_P(SchemeChanges, TheNextSceneShowsTheChangeAfterASteadyFrame) {
    const SchemeChange& change = *GetParam().change;
    SchemeState state = change.start;
    LitScheme live(state);
    const AutoPtr<EffectInstance> look = GetParam().family->make(*mDevice);
    Picture(live.scheme, look);
    const Image before = Picture(live.scheme, look);
    change.apply(live, state);
    const Image after = Picture(live.scheme, look);
    const Image expected = Fresh(state);
    ASSERT_THAT(expected, testing::Not(SamePixels(before, kOneStep))) << "the change shows";
    EXPECT_THAT(after, SamePixels(expected, 0));
}

// Changed between two draws of one scene, it waits for the next scene, in the scheme drawn before it as in
// the scheme drawn after it.
TEST_P(SchemeChanges, AChangeWithinASceneWaitsForTheNext) {
    const SchemeChange& change = *GetParam().change;
    SchemeState state = change.start;
    LitScheme live(state);
    const AutoPtr<EffectInstance> look = GetParam().family->make(*mDevice);
    const Image before = Picture(live.scheme, look);
    const Image within = Render([&] { DrawHalves(live.scheme, look, [&] { change.apply(live, state); }); });
    EXPECT_THAT(within, SamePixels(before, 0));
    EXPECT_THAT(Picture(live.scheme, look), SamePixels(Fresh(state), 0));
}

// A frame like the last writes no parameter's own value, which every effect would take as a change of the
// values that its instances leave to it, and so take all their values again.
TEST_P(SchemeChanges, ASteadyFrameWritesNoParametersOwnValue) {
    LitScheme live(GetParam().change->start);
    const AutoPtr<EffectInstance> look = GetParam().family->make(*mDevice);
    Picture(live.scheme, look);
    Picture(live.scheme, look);
    const std::uint64_t changes = AParameter::ValueChanges();
    Picture(live.scheme, look);
    EXPECT_EQ(AParameter::ValueChanges(), changes);
}

const std::vector<const Family*> kLitFamilies = {&kBasic, &kAdvanced, &kMetal, &kWood};
const std::vector<const Family*> kPhotometricFamilies = {&kAdvanced, &kMetal, &kWood};

const std::vector<SchemeChange> kSchemeChanges = {
    {"SwitchOff",
     {},
     [](LitScheme& live, SchemeState& state) { live.second->Enabled(state.secondOn = false); },
     kLitFamilies},
    {"SwitchOn",
     {.secondOn = false},
     [](LitScheme& live, SchemeState& state) { live.second->Enabled(state.secondOn = true); },
     kLitFamilies},
    {"PhotometricIntensity",
     {},
     [](LitScheme& live, SchemeState& state) { live.photometric->LightIntens(state.intensity = 4); },
     kPhotometricFamilies},
    {"PhotometricColor",
     {},
     [](LitScheme& live, SchemeState& state) {
         live.photometric->LightColor(state.color = {0, 0, 0});
     },
     kPhotometricFamilies},
    {"PhotometricPosition",
     {},
     [](LitScheme& live, SchemeState& state) {
         state.position = {-0.5f, -0.4f, -0.3f};
         live.photometric->LightPosition(state.position, static_cast<ALocale*>(nullptr));
     },
     kPhotometricFamilies},
    {"PhotometricDisabled",
     {},
     [](LitScheme& live, SchemeState& state) {
         state.photometricOn = false;
         live.photometric->DisableLight();
     },
     kPhotometricFamilies},
    {"PhotometricEnabled",
     {.photometricOn = false},
     [](LitScheme& live, SchemeState& state) {
         state.photometricOn = true;
         live.photometric->EnableLight();
     },
     kPhotometricFamilies}};

std::vector<SchemeCase> SchemeCases() {
    std::vector<SchemeCase> cases;
    for (const SchemeChange& change : kSchemeChanges) {
        for (const Family* family : change.families) {
            cases.push_back({&change, family});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lights, SchemeChanges, testing::ValuesIn(SchemeCases()),
                         [](const testing::TestParamInfo<SchemeCase>& info) {
                             return info.param.change->name + info.param.family->name;
                         });

// -------------------------------------------------------------------------------------------------------------
// What a scheme lights with besides its lights: the ambient input, and image-based lighting.

/// A point light that gives no light of its own, only its ambient colour.
AutoPtr<LightInstance> DarkLight(const vec3<float>& ambient) {
    BasicLightValues values;
    values.type = ELightType::Point;
    values.color = values.specularColor = {0, 0, 0};
    values.ambientColor = ambient;
    values.position = {0.1f, 0.2f, -0.4f};
    return new LightInstance(values);
}

/// Draws the look of a family.
class FamilyLooks : public FamilyPictures, public testing::WithParamInterface<const Family*> {
protected:
    AutoPtr<EffectInstance> Look() { return GetParam()->make(*mDevice); }
};

using SchemeAmbient = FamilyLooks;

// A scheme without lights leaves the ambient input its own default: the look draws as under a light that
// gives only that much ambient light, and the input still holds the default after the draws.
TEST_P(SchemeAmbient, ASchemeWithoutLightsKeepsTheDefaultAmbient) {
    const AutoPtr<GraphicScheme> empty = new GraphicScheme;
    const InParameter* ambient = empty->AmbientShader()->ShaderFragment()->Input(Intern(L"ambientIn"));
    const vec3<float> byDefault = ambient->AsFloat3();
    ASSERT_GT(byDefault.x, 0);
    const AutoPtr<EffectInstance> look = Look();
    Picture(empty, look);
    const Image steady = Picture(empty, look);
    EXPECT_EQ(ambient->AsFloat3(), byDefault);

    const AutoPtr<GraphicScheme> dark = new GraphicScheme, unlit = new GraphicScheme;
    dark->AddInstance(DarkLight(byDefault));
    unlit->AddInstance(DarkLight({0, 0, 0}));
    const Image expected = Picture(dark, Look());
    ASSERT_THAT(expected, testing::Not(SamePixels(Picture(unlit, Look()), kOneStep))) << "the ambient shows";
    EXPECT_THAT(steady, SamePixels(expected, 0));
    EXPECT_THAT(Picture(AutoPtr<GraphicScheme>(new GraphicScheme), Look()), SamePixels(expected, 0))
        << "a fresh scheme";
}

// The families that take an ambient colour.
INSTANTIATE_TEST_SUITE_P(Lights, SchemeAmbient, testing::Values(&kAdvanced, &kOpaque),
                         [](const testing::TestParamInfo<const Family*>& info) { return info.param->name; });

/// Image-based lighting whose irradiance is red wherever the material looks it up.
AutoPtr<IBLInstance> RedSurroundings() {
    const AutoPtr<AFragment> red = ObjModel::Factory().CreateAs<AFragment>(Intern(L"lerpFloat3"));
    for (const wchar_t* end : {L"start", L"end"}) {
        red->Input(Intern(end))->AsFloat3(vec3<float>(0.6f, 0, 0));
    }
    AutoPtr<IBLInstance> surroundings = new IBLInstance;
    surroundings->IrradianceShader(red);
    return surroundings;
}

class SchemeSurroundings : public FamilyLooks {
protected:
    /// A scheme of one light that sheds a little light, with the red surroundings or without.
    static AutoPtr<GraphicScheme> SchemeOf(IBLInstance* surroundings) {
        AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        BasicLightValues values;
        values.type = ELightType::Point;
        values.color = values.specularColor = {0.2f, 0.3f, 0.25f};
        values.ambientColor = {0, 0, 0};
        values.position = {0.4f, 0.3f, -0.5f};
        scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        if (surroundings) {
            scheme->AddInstance(surroundings);
        }
        return scheme;
    }

    /// A scheme and a look made anew, with the surroundings or without.
    Image Fresh(bool withSurroundings) {
        const AutoPtr<GraphicScheme> scheme = SchemeOf(withSurroundings ? RedSurroundings().Get() : nullptr);
        return Picture(scheme, Look());
    }
};

// Switched off after a frame, image-based lighting draws from the next scene as if it were not in the scheme;
// switched on again, it draws as a scheme made with it does. Made off, it is left out from the first draw.
TEST_P(SchemeSurroundings, SwitchedOffItDrawsAsIfItWereNotInTheScheme) {
    const Image with = Fresh(true), without = Fresh(false);
    ASSERT_THAT(with, testing::Not(SamePixels(without, kOneStep))) << "the surroundings show";

    const AutoPtr<IBLInstance> surroundings = RedSurroundings();
    const AutoPtr<GraphicScheme> scheme = SchemeOf(surroundings);
    const AutoPtr<EffectInstance> look = Look();
    Picture(scheme, look);
    EXPECT_THAT(Picture(scheme, look), SamePixels(with, 0));
    surroundings->Enabled(false);
    EXPECT_THAT(Picture(scheme, look), SamePixels(without, 0)) << "off";
    EXPECT_THAT(Picture(scheme, look), SamePixels(without, 0)) << "a frame later";
    // Switched within a scene, between the draws of the two halves, it waits for the next.
    const Image within = Render([&] { DrawHalves(scheme, look, [&] { surroundings->Enabled(true); }); });
    EXPECT_THAT(within, SamePixels(without, 0)) << "on within a scene";
    EXPECT_THAT(Picture(scheme, look), SamePixels(with, 0)) << "on again";

    const AutoPtr<IBLInstance> madeOff = RedSurroundings();
    madeOff->Enabled(false);
    EXPECT_THAT(Picture(SchemeOf(madeOff), Look()), SamePixels(without, 0)) << "made off";
}

// The families that take the surroundings' irradiance.
INSTANTIATE_TEST_SUITE_P(Lights, SchemeSurroundings, testing::Values(&kAdvanced, &kOpaque, &kWood),
                         [](const testing::TestParamInfo<const Family*>& info) { return info.param->name; });

class SchemeChangesPastTheTop : public SchemeChanges {
protected:
    SchemeChangesPastTheTop() {
        PassTheTopOfTheCount(*mDevice, [this] { Render([] {}); });
    }
};

TEST_P(SchemeChangesPastTheTop, TheNextSceneShowsTheChangeAfterASteadyFrame) {
    const SchemeChange& change = *GetParam().change;
    SchemeState state = change.start;
    LitScheme live(state);
    const AutoPtr<EffectInstance> look = GetParam().family->make(*mDevice);
    Picture(live.scheme, look);
    const Image before = Picture(live.scheme, look);
    change.apply(live, state);
    const Image after = Picture(live.scheme, look);
    EXPECT_THAT(Picture(live.scheme, look), SamePixels(after, 0)) << "a frame later";
    const Image expected = Fresh(state);
    ASSERT_THAT(expected, testing::Not(SamePixels(before, kOneStep))) << "the change shows";
    EXPECT_THAT(after, SamePixels(expected, 0));
}

std::vector<SchemeCase> SwitchCases() {
    std::vector<SchemeCase> cases;
    for (const SchemeChange& change : kSchemeChanges) {
        if (change.name.starts_with("Switch")) {
            for (const Family* family : {&kBasic, &kAdvanced}) {
                cases.push_back({&change, family});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Lights, SchemeChangesPastTheTop, testing::ValuesIn(SwitchCases()),
                         [](const testing::TestParamInfo<SchemeCase>& info) {
                             return info.param.change->name + info.param.family->name;
                         });

class BasicLightLimit : public PictureTest {
protected:
    BasicLightLimit() : PictureTest(8, 8) {}

    static AutoPtr<GraphicScheme> SchemeOf(int lights) {
        AutoPtr<GraphicScheme> scheme = new GraphicScheme;
        for (int i = 0; i < lights; ++i) {
            BasicLightValues values;
            values.type = ELightType::Point;
            values.color = values.specularColor = {0.05f, 0.05f, 0.05f};
            values.position = {0, 0, -0.5f};
            scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
        }
        return scheme;
    }

    void DrawIn(GraphicScheme* scheme) {
        Render([&] {
            mContext->LocalGraphicScheme(scheme);
            Draw(MakeQuad(), kBasic.make(*mDevice));
            mContext->LocalGraphicScheme(nullptr);
        });
    }
};

// The basic material draws the first eight lights of a scheme in its ordinary mode, and says once for the
// scheme that it leaves the rest out, as the fragment families do.
TEST_F(BasicLightLimit, LightsBeyondTheEighthAreWarnedOfOncePerScheme) {
    const auto warned = testing::ElementsAre(testing::HasSubstr("The material takes no more lights"));
    const AutoPtr<GraphicScheme> first = SchemeOf(9), second = SchemeOf(9), eight = SchemeOf(8);
    DrawIn(eight);
    EXPECT_THAT(Messages(), testing::IsEmpty()) << "as many lights as the material draws";
    DrawIn(first);
    EXPECT_THAT(Messages(), warned);
    DrawIn(first);
    EXPECT_THAT(Messages(), testing::IsEmpty()) << "once for the scheme";
    DrawIn(second);
    EXPECT_THAT(Messages(), warned) << "once for each scheme";
}

// -------------------------------------------------------------------------------------------------------------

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

class LightChangesPastTheTop : public LightChanges {
protected:
    LightChangesPastTheTop() {
        PassTheTopOfTheCount(*mDevice, [this] { Render([] {}); });
    }
};

TEST_P(LightChangesPastTheTop, TheNextSceneShowsTheValuesWrittenAfterADraw) {
    ExpectTheChangeShows(Values(GetParam().type), GetParam().apply);
}

INSTANTIATE_TEST_SUITE_P(Values, LightChangesPastTheTop, testing::ValuesIn(kChanges), NameOf);
INSTANTIATE_TEST_SUITE_P(Values, CopiedLightChanges, testing::ValuesIn(SharedChanges()), NameOf);

} // namespace
} // namespace Vyr::Test
