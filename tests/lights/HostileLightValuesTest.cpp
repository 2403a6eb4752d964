// What a host gets for a NaN or an infinity in any value of a light: the light is left out of every way of
// drawing it, with one warning for the light, whether the value was there when the effect was made or came
// later; the other lights draw as they would alone, and no effect text holds a value that is not finite.

#include "lights/LitSurface.h"
#include "support/PictureTest.h"
#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/compiler/SourceGenerator.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/objects/KString.h"

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::HasSubstr;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// One value of a light, set to `bad` in the record a light is made from, or through the light's setter.
struct Field {
    std::string name;
    std::function<void(BasicLightValues&, float bad)> intoValues;
    std::function<void(BasicLightProperties&, float bad)> intoLight;
};

struct HostileValue {
    Field field;
    float bad;
};

void PrintTo(const HostileValue& value, std::ostream* out) {
    *out << value.field.name << " " << value.bad;
}

const Field kFields[] = {
    {"PositionX", [](BasicLightValues& v, float bad) { v.position.x = bad; },
     [](BasicLightProperties& l, float bad) { l.Position(vec3<float>(bad, 0, -0.5f), nullptr); }},
    {"DirectionZ", [](BasicLightValues& v, float bad) { v.direction.z = bad; },
     [](BasicLightProperties& l, float bad) {
         l.Direction({0, 0, bad});
     }},
    {"DirectionEveryComponent",
     [](BasicLightValues& v, float bad) {
         v.direction = {bad, bad, bad};
     },
     [](BasicLightProperties& l, float bad) {
         l.Direction({bad, bad, bad});
     }},
    {"ColorGreen", [](BasicLightValues& v, float bad) { v.color.y = bad; },
     [](BasicLightProperties& l, float bad) {
         l.Color({0.2f, bad, 0.2f});
     }},
    {"SpecularColor", [](BasicLightValues& v, float bad) { v.specularColor.z = bad; },
     [](BasicLightProperties& l, float bad) {
         l.SpecularColor({0.2f, 0.2f, bad});
     }},
    {"AmbientColor", [](BasicLightValues& v, float bad) { v.ambientColor.x = bad; },
     [](BasicLightProperties& l, float bad) {
         l.AmbientColor({bad, 0, 0});
     }},
    {"Attenuation", [](BasicLightValues& v, float bad) { v.attenuation.y = bad; },
     [](BasicLightProperties& l, float bad) {
         l.Attenuation({1, bad, 0});
     }},
    {"Range", [](BasicLightValues& v, float bad) { v.range = bad; },
     [](BasicLightProperties& l, float bad) { l.Range(bad); }},
    {"InnerCone", [](BasicLightValues& v, float bad) { v.spotCone.x = bad; },
     [](BasicLightProperties& l, float bad) {
         l.SpotlightCone({bad, 2.0f});
     }},
    {"OuterCone", [](BasicLightValues& v, float bad) { v.spotCone.y = bad; },
     [](BasicLightProperties& l, float bad) {
         l.SpotlightCone({1.0f, bad});
     }},
};

std::vector<HostileValue> AllHostileValues() {
    std::vector<HostileValue> all;
    for (const Field& field : kFields) {
        for (const float bad : {kNaN, kInfinity, -kInfinity}) {
            all.push_back({field, bad});
        }
    }
    return all;
}

/// Finite values whose square overflows, so that the unit direction that shaders derive is a NaN; the last
/// squares finitely in each component, but not in their sum.
std::vector<HostileValue> OverflowingDirections() {
    std::vector<HostileValue> all;
    for (const float bad : {3e38f, -3e38f}) {
        all.push_back({kFields[1], bad});
        all.push_back({kFields[2], bad});
    }
    const Field acrossYZ{"DirectionYZ",
                         [](BasicLightValues& v, float bad) {
                             v.direction = {0, bad, bad};
                         },
                         [](BasicLightProperties& l, float bad) {
                             l.Direction({0, bad, bad});
                         }};
    all.push_back({acrossYZ, 1.5e19f});
    return all;
}

std::string NameOf(const testing::TestParamInfo<HostileValue>& info) {
    const float bad = info.param.bad;
    const char* kind = bad != bad           ? "NaN"
                       : std::isfinite(bad) ? (bad > 0 ? "Huge" : "MinusHuge")
                       : bad > 0            ? "Infinity"
                                            : "MinusInfinity";
    return info.param.field.name + kind;
}

/// A fragment-built material over the left half and a surface lit from the light array over the right
/// half, both lit by a spot light, which reads every value of a light.
class HostileLightValues : public PictureTest, public testing::WithParamInterface<HostileValue> {
protected:
    HostileLightValues() : PictureTest(16, 8) {
        mContext->LocalViewerEnabled(false);
        mMaterial.DiffuseColor(ColorSource(vec3<float>(0.8f, 0.6f, 0.4f)));
        mLook = mMaterial.ToEffectInstance(*mDevice);
        const AParameterSet& counts = *dynamic_cast<ARenderEffect&>(*mSurface->Effect()).ParametersLighting();
        for (const char* name : {"DirCount", "PointCount", "SpotCount"}) {
            counts[Intern(ToWide(name))]->MaxLightCount(8);
        }
    }

    static BasicLightValues Spot(float x) {
        BasicLightValues values;
        values.type = ELightType::Spot;
        values.color = values.specularColor = {0.3f, 0.25f, 0.2f};
        values.ambientColor = {0.02f, 0.02f, 0.02f};
        values.position = {x, 0.1f, -0.5f};
        values.direction = Normalize(vec3<float>(-x, -0.1f, 1));
        values.attenuation = {1, 0, 0};
        values.spotCone = {1.0f, 2.0f};
        return values;
    }

    Image DrawLitBy(const std::vector<LightInstance*>& lights) {
        const AutoPtr scheme = new GraphicScheme;
        for (LightInstance* light : lights) {
            scheme->AddInstance(light);
        }
        return DrawIn(scheme);
    }

    Image DrawIn(GraphicScheme* scheme) {
        mContext->LocalGraphicScheme(scheme);
        const Image picture = Render([&] {
            Draw(MakeQuad(-1, -1, 0, 1), mLook);
            Draw(MakeQuad(0, -1, 1, 1), mSurface);
        });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    }

    /// What the good light gives alone, made afresh.
    Image GoodAlone() { return DrawLitBy({AutoPtr(new LightInstance(Spot(0.4f)))}); }

    void ExpectOneWarning() { EXPECT_THAT(Messages(), ElementsAre(HasSubstr("light value is not finite"))); }

    AdvancedMaterial mMaterial;
    AutoPtr<EffectInstance> mLook;
    const AutoPtr<EffectInstance> mSurface = MakeInstance(kLitSurface);
    const AutoPtr<LightInstance> mGood = new LightInstance(Spot(0.4f));
};

TEST_P(HostileLightValues, ALightMadeWithTheValueIsLeftOutOfTheFirstEffect) {
    BasicLightValues values = Spot(-0.4f);
    GetParam().field.intoValues(values, GetParam().bad);
    const AutoPtr bad = new LightInstance(values);
    ExpectOneWarning();
    EXPECT_TRUE(bad->LightProperties().IsDegenerate());

    const Image picture = DrawLitBy({bad, mGood});
    EXPECT_THAT(picture, SamePixels(GoodAlone(), 0));
    EXPECT_THAT(Messages(), ElementsAre()) << "one warning for the light, not one per frame";
}

TEST_P(HostileLightValues, ALightGivenTheValueLaterIsLeftOutUntilItIsFiniteAgain) {
    const AutoPtr changing = new LightInstance(Spot(-0.4f));
    const AutoPtr scheme = new GraphicScheme;
    scheme->AddInstance(changing);
    scheme->AddInstance(mGood);
    const Image both = DrawIn(scheme);
    const Image alone = GoodAlone();
    ASSERT_THAT(both, testing::Not(SamePixels(alone, kOneStep))) << "both lights show";

    GetParam().field.intoLight(changing->LightProperties(), GetParam().bad);
    GetParam().field.intoLight(changing->LightProperties(), GetParam().bad);
    ExpectOneWarning();
    EXPECT_TRUE(changing->LightProperties().IsDegenerate());
    DrawIn(scheme);
    EXPECT_THAT(DrawIn(scheme), SamePixels(alone, 0));

    // The record the light was made from puts it back as it was.
    changing->LightProperties().AssignValues(Spot(-0.4f));
    DrawIn(scheme);
    EXPECT_THAT(DrawIn(scheme), SamePixels(both, 0));
    EXPECT_THAT(Messages(), ElementsAre());
}

// The light cache keeps the empty record in its place, which lights nothing.
TEST_P(HostileLightValues, ALightThatIsNotFiniteWritesNoLightRecord) {
    const AutoPtr light = new LightInstance(Spot(-0.4f));
    GetParam().field.intoLight(light->LightProperties(), GetParam().bad);
    ExpectOneWarning();
    LightShadingData record{};
    record.range = 7;
    EXPECT_FALSE(light->GetShadingData(*mContext, record));
    EXPECT_EQ(record.range, 7) << "nothing written";
    light->LightProperties().AssignValues(Spot(-0.4f));
    EXPECT_TRUE(light->GetShadingData(*mContext, record));
    EXPECT_EQ(record.range, 10000);
}

INSTANTIATE_TEST_SUITE_P(Values, HostileLightValues, testing::ValuesIn(AllHostileValues()), NameOf);
INSTANTIATE_TEST_SUITE_P(DerivedValues, HostileLightValues, testing::ValuesIn(OverflowingDirections()),
                         NameOf);

// Every literal that the generators write is finite: a value that is not is an error of the text, which is
// then refused before any driver sees it.
TEST(HostileLiterals, NeitherGeneratorWritesAValueThatIsNotFinite) {
    const BaseSourceGenerator hlsl;
    const GLSLSourceGenerator glsl;
    for (const ASourceGenerator* generator :
         {static_cast<const ASourceGenerator*>(&hlsl), static_cast<const ASourceGenerator*>(&glsl)}) {
        for (const EParameterType type :
             {EParameterType::Float, EParameterType::Float2, EParameterType::Float3, EParameterType::Color,
              EParameterType::Float4, EParameterType::Box2}) {
            for (const float value : {kNaN, kInfinity, -kInfinity, 0.25f}) {
                const AutoPtr<AParameter> parameter = new AParameter(Intern(L"value"), type);
                auto* cells = static_cast<float*>(parameter->Storage());
                ASSERT_NE(cells, nullptr);
                cells[0] = value;
                StringBuilderA out;
                StringBuilderA errors;
                generator->EmitValue(parameter, out, errors);
                const std::string text(out.View());
                const bool finite = value == 0.25f;
                EXPECT_EQ(errors.Length() == 0, finite) << text;
                EXPECT_EQ(text.find("0.25") != std::string::npos, finite) << text;
                EXPECT_EQ(text.find("nan"), std::string::npos) << text;
                EXPECT_EQ(text.find("inf"), std::string::npos) << text;
            }
        }
    }
}

} // namespace
} // namespace Vyr::Test
