// Lights that could only draw black or nothing: a point or spot light whose attenuation is all zeros, which
// would be divided by zero at every distance, a light that shines along a direction of (0, 0, 0), and a
// light of a kind without a fragment. Every family of lit materials leaves them out, with one warning, and
// draws what the other lights give alone. The solid effect takes no lights. Beside them, the area lights,
// which draw as far as their range reaches.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightShape.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/system/Sys.h"

#include <ostream>
#include <string>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;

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

const Family kFamilies[] = {
    {"Basic",
     [](AVirtualDevice& device) {
         auto look = NewStockInstance<BasicMaterialEffectInstance>(&device, L"Stock_BasicMaterial");
         look->DiffuseColor({0.8f, 0.6f, 0.4f});
         return AutoPtr<EffectInstance>(look.Get());
     }},
    {"Advanced",
     [](AVirtualDevice& device) {
         AdvancedMaterial material;
         material.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.6f, 0.4f)));
         return WithoutEnvironment(material.ToEffectInstance(device));
     }},
    {"Metal",
     [](AVirtualDevice& device) {
         MarvaneMaterial material;
         material.MaterialType(MarvaneMaterial::Metal);
         material.MetalReflectance(ColorSource(vec3<float>(0.95f, 0.72f, 0.35f)));
         material.SurfaceRoughness(FloatSource(0.7f));
         return WithoutEnvironment(material.ToEffectInstance(device));
     }},
    {"Wood",
     [](AVirtualDevice& device) {
         MarvaneWoodMaterial material;
         material.RingThickness(0.05f);
         return WithoutEnvironment(material.ToEffectInstance(device));
     }},
};

struct Case {
    const Family* family;
    ELightType type;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.family->name << (c.type == ELightType::Point ? " point" : " spot");
}

std::vector<Case> AllCases() {
    std::vector<Case> all;
    for (const Family& family : kFamilies) {
        for (const ELightType type : {ELightType::Point, ELightType::Spot}) {
            all.push_back({&family, type});
        }
    }
    return all;
}

/// Draws a family's look under lights, beside a good light that stays.
class LeftOutLights : public PictureTest {
protected:
    explicit LeftOutLights(const Family& family) : PictureTest(8, 8), mLook(family.make(*mDevice)) {
        mContext->LocalViewerEnabled(false);
    }

    static BasicLightValues Light(ELightType type, const vec3<float>& position) {
        BasicLightValues values;
        values.type = type;
        values.color = values.specularColor = {0.3f, 0.25f, 0.2f};
        values.ambientColor = {0.02f, 0.02f, 0.02f};
        values.position = position;
        values.direction = Normalize(vec3<float>(-position.x, -position.y, 0.5f - position.z));
        values.spotCone = {1.2f, 2.0f};
        return values;
    }

    /// A square facing the camera, with the tangent frame and the texture coordinates that the fragment
    /// families read.
    AutoPtr<SimpleMesh> Square() { return MakeFramedQuad(); }

    Image LitBy(const std::vector<LightInstance*>& lights) {
        const AutoPtr scheme = new GraphicScheme;
        for (LightInstance* light : lights) {
            scheme->AddInstance(light);
        }
        mContext->LocalGraphicScheme(scheme);
        const Image picture = Render([&] { Draw(mSquare, mLook); });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    }

    const AutoPtr<SimpleMesh> mSquare = Square();
    const AutoPtr<EffectInstance> mLook;
    const AutoPtr<LightInstance> mGood = new LightInstance(Light(ELightType::Point, {0.4f, 0.2f, -0.5f}));
};

class ZeroAttenuation : public LeftOutLights, public testing::WithParamInterface<Case> {
protected:
    ZeroAttenuation() : LeftOutLights(*GetParam().family) {}
};

TEST_P(ZeroAttenuation, TheLightIsLeftOutAsIfItWereNotThere) {
    const Image alone = LitBy({mGood});
    BasicLightValues values = Light(GetParam().type, {-0.4f, -0.2f, -0.5f});
    const AutoPtr lit = new LightInstance(values);
    ASSERT_THAT(LitBy({mGood, lit}), testing::Not(SamePixels(alone, kOneStep)))
        << "the light reaches the square";

    values.attenuation = {0, 0, 0};
    const AutoPtr made = new LightInstance(values);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("attenuation is 0 at every distance")));
    EXPECT_TRUE(made->LightProperties().IsDegenerate());
    EXPECT_THAT(LitBy({mGood, made}), SamePixels(alone, 0));

    // Given later, through the setter, twice: one warning.
    lit->LightProperties().Attenuation({0, 0, 0});
    lit->LightProperties().Attenuation({0, 0, 0});
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("attenuation is 0 at every distance")));
    EXPECT_THAT(LitBy({mGood, lit}), SamePixels(alone, 0));
    EXPECT_THAT(Messages(), ElementsAre()) << "not one per frame";
}

INSTANTIATE_TEST_SUITE_P(Families, ZeroAttenuation, testing::ValuesIn(AllCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.family->name) +
                                    (info.param.type == ELightType::Point ? "Point" : "Spot");
                         });

// A light made to shine along a direction of (0, 0, 0), which has no unit direction, is left out with one
// warning until it is given one; the setter refuses such a direction, with a warning, and the light keeps
// the one it has.
class ZeroDirection : public ZeroAttenuation {};

TEST_P(ZeroDirection, TheLightIsLeftOutUntilItHasOne) {
    const Image alone = LitBy({mGood});
    BasicLightValues values = Light(GetParam().type, {-0.4f, -0.2f, -0.5f});
    const vec3<float> direction = values.direction;
    const AutoPtr lit = new LightInstance(values);
    const Image both = LitBy({mGood, lit});
    ASSERT_THAT(both, testing::Not(SamePixels(alone, kOneStep))) << "the light reaches the square";

    values.direction = {0, 0, 0};
    const AutoPtr made = new LightInstance(values);
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("direction is (0, 0, 0)")));
    EXPECT_THAT(LitBy({mGood, made}), SamePixels(alone, 0));
    EXPECT_THAT(LitBy({mGood, made}), SamePixels(alone, 0));
    EXPECT_THAT(Messages(), ElementsAre()) << "not one per frame";
    EXPECT_TRUE(made->LightProperties().Direction(direction));
    EXPECT_THAT(LitBy({mGood, made}), SamePixels(both, 0)) << "aimed";

    EXPECT_FALSE(lit->LightProperties().Direction({0, 0, 0}));
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("cannot be (0, 0, 0)")));
    EXPECT_THAT(LitBy({mGood, lit}), SamePixels(both, 0)) << "the direction kept";
}

std::vector<Case> DirectedCases() {
    std::vector<Case> all;
    for (const Family& family : kFamilies) {
        for (const ELightType type : {ELightType::Spot, ELightType::Directional}) {
            all.push_back({&family, type});
        }
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Families, ZeroDirection, testing::ValuesIn(DirectedCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.family->name) +
                                    (info.param.type == ELightType::Spot ? "Spot" : "Directional");
                         });

class LeftOutByFamily : public LeftOutLights, public testing::WithParamInterface<const Family*> {
protected:
    LeftOutByFamily() : LeftOutLights(*GetParam()) {}
};

// A photometric light whose mode shines along its direction is left out in the same way; an isotropic one
// reads no direction and draws as it would with one.
TEST_P(LeftOutByFamily, APhotometricLightWithoutADirectionIsLeftOutUnlessIsotropic) {
    const Image alone = LitBy({mGood});
    const vec3<float> position{-0.4f, -0.2f, -0.5f}, direction = Normalize(vec3<float>(0.4f, 0.2f, 1.0f));
    struct Mode {
        const char* name;
        AutoPtr<ALightingMode> mode;
        bool leftOut;
    };
    const Mode modes[] = {{"spot", new SpotLightingMode, true},
                          {"diffuse", new DiffuseLightingMode, true},
                          {"isotropic", new IsotropicLightingMode, false}};
    for (const Mode& mode : modes) {
        const AutoPtr lamp = new PhotometricLight(Intern(L"lamp"), mode.mode, new PointLightShape);
        lamp->LightPosition(position, static_cast<ALocale*>(nullptr));
        lamp->LightDirection(direction);
        lamp->LightIntens(0.3f);
        const AutoPtr<LightInstance> light = lamp->CreateLightInstance();
        const Image aimed = LitBy({mGood, light});
        ASSERT_THAT(aimed, testing::Not(SamePixels(alone, kOneStep))) << mode.name << ": the light shows";

        lamp->LightDirection({0, 0, 0});
        EXPECT_THAT(LitBy({mGood, light}), SamePixels(mode.leftOut ? alone : aimed, 0)) << mode.name;
        EXPECT_THAT(LitBy({mGood, light}), SamePixels(mode.leftOut ? alone : aimed, 0)) << mode.name;
        if (mode.leftOut) {
            EXPECT_THAT(Messages(), ElementsAre(HasSubstr("direction is (0, 0, 0)"))) << mode.name;
        } else {
            EXPECT_THAT(Messages(), ElementsAre()) << mode.name;
        }
        lamp->LightDirection(direction);
        EXPECT_THAT(LitBy({mGood, light}), SamePixels(aimed, 0)) << mode.name << ": aimed again";
    }
}

// Each kind without a fragment says so when a look is first drawn with it, though a look was drawn with
// another such kind just before, and draws as if it were not there.
TEST_P(LeftOutByFamily, EachKindWithoutAFragmentIsWarnedOf) {
    const Image alone = LitBy({mGood});
    for (const ELightType type :
         {ELightType::Line, ELightType::Circle, ELightType::Sphere, ELightType::Cylinder}) {
        BasicLightValues values = Light(type, {-0.4f, -0.2f, -0.5f});
        values.ambientColor = {0, 0, 0};
        const std::wstring kind = LightTypeNames[static_cast<std::size_t>(type)];
        EXPECT_THAT(LitBy({mGood, AutoPtr(new LightInstance(values))}), SamePixels(alone, 0))
            << std::string(kind.begin(), kind.end());
        EXPECT_THAT(Messages(), ElementsAre(AllOf(HasSubstr("no shade fragment"),
                                                  HasSubstr(std::string(kind.begin(), kind.end())))));
    }
}

INSTANTIATE_TEST_SUITE_P(Families, LeftOutByFamily,
                         testing::Values(&kFamilies[1], &kFamilies[2], &kFamilies[3]),
                         [](const testing::TestParamInfo<const Family*>& info) { return info.param->name; });

// An area light lights the square as far as its range reaches: at the default range over all of it, and
// not at all where the square lies beyond a range given later, as a point light does. A rectangle far off
// that faces the square draws as a point light at its centre. Only the lights' own ambient is left out.
TEST_P(LeftOutByFamily, AnAreaLightReachesAsFarAsItsRange) {
    BasicLightValues values = Light(ELightType::Point, {30, 0, -40});
    values.ambientColor = {0, 0, 0};
    values.direction = {-0.6f, 0, 0.8f};
    const AutoPtr point = new LightInstance(values);
    const Image dark(8, 8, kBlack);
    const Image near = LitBy({point});
    ASSERT_THAT(near, testing::Not(SamePixels(dark))) << "the point light reaches the square";
    ASSERT_TRUE(point->LightProperties().Range(40));
    ASSERT_THAT(LitBy({point}), SamePixels(dark, 0)) << "the square lies beyond the point light's range";
    for (const ELightType type : {ELightType::Rect, ELightType::Disc}) {
        values.type = type;
        const AutoPtr area = new LightInstance(values);
        const std::wstring name = LightTypeNames[static_cast<std::size_t>(type)];
        const std::string kind(name.begin(), name.end());
        const Image lit = LitBy({area});
        if (type == ELightType::Rect) {
            EXPECT_THAT(lit, SamePixels(near)) << kind;
        } else {
            EXPECT_THAT(lit, testing::Not(SamePixels(dark))) << kind;
        }
        EXPECT_TRUE(area->LightProperties().Range(40)) << kind;
        EXPECT_FLOAT_EQ(area->LightProperties().Range(), 40) << kind;
        EXPECT_THAT(LitBy({area}), SamePixels(dark, 0)) << kind;
    }
}

// Lights of the other kinds read no attenuation.
TEST(ZeroAttenuationKinds, OnlyPointAndSpotLightsDivideByIt) {
    for (const ELightType type : {ELightType::Directional, ELightType::Rect, ELightType::Sphere}) {
        BasicLightProperties light(type);
        light.Attenuation({0, 0, 0});
        EXPECT_FALSE(light.IsDegenerate()) << static_cast<int>(type);
    }
}

} // namespace
} // namespace Vyr::Test
