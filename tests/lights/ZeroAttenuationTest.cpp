// A point or spot light whose attenuation is all zeros would be divided by zero at every distance: every
// family of lit materials leaves it out, with one warning, and draws what the other lights give alone. The
// solid effect takes no lights.

#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/materials/MarvaneWoodMaterial.h"
#include "vyr/system/Sys.h"

#include <ostream>
#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;
using testing::ElementsAre;
using testing::HasSubstr;

/// No light from the surroundings: the scheme's lights are all the light there is.
AutoPtr<EffectInstance> WithoutEnvironment(EffectInstance* look) {
    // Takes hold of the instance before its values are touched, so that it stays alive until it is
    // handed to the caller.
    AutoPtr<EffectInstance> held = look;
    for (const wchar_t* name : {L"IrradianceEnv", L"SpecularEnv", L"SpecularEnv1"}) {
        // Not every family has all of these parameters. A negative index means that the name is
        // absent, and it is passed over.
        if (const int index = held->Values().Parameters().IndexOfName(Intern(name)); index >= 0) {
            held->Values().Value(index, vec3<float>(0, 0, 0));
        }
    }
    return held;
}

// The maker is a plain function pointer, so the table can exist before there is a device. The
// effect is made only when a test's fixture passes its device in.
struct Family {
    const char* name;
    AutoPtr<EffectInstance> (*make)(AVirtualDevice& device);
};

const Family kFamilies[] = {
    {"Basic",
     [](AVirtualDevice& device) {
         auto look = NewStockInstance<BasicMaterialEffectInstance>(&device, L"Stock_BasicMaterial");
         look->DiffuseColor({0.8f, 0.6f, 0.4f});
         // The pointer type is part of the function's signature, so the more specific one has to
         // be turned into AutoPtr<EffectInstance> here.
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
    // Points into kFamilies, which lives as long as the program, so cases can be copied freely.
    const Family* family;
    ELightType type;
};

// GoogleTest finds this overload by its argument's namespace and uses it to show the parameter in
// messages. Without it the raw bytes of the struct would be printed.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.family->name << (c.type == ELightType::Point ? " point" : " spot");
}

std::vector<Case> AllCases() {
    std::vector<Case> all;
    for (const Family& family : kFamilies) {
        // Four families with two light types each make eight cases.
        for (const ELightType type : {ELightType::Point, ELightType::Spot}) {
            all.push_back({&family, type});
        }
    }
    return all;
}

class ZeroAttenuation : public PictureTest, public testing::WithParamInterface<Case> {
protected:
    ZeroAttenuation() : PictureTest(8, 8) { mContext->LocalViewerEnabled(false); }

    static BasicLightValues Light(ELightType type, const vec3<float>& position) {
        BasicLightValues values;
        values.type = type;
        values.color = values.specularColor = {0.3f, 0.25f, 0.2f};
        values.ambientColor = {0.02f, 0.02f, 0.02f};
        values.position = position;
        // Aims the light from its position at the point (0, 0, 0.5). For (0.4, 0.2, -0.5) that is
        // (-0.4, -0.2, 1) before it is normalised. The attenuation is left at its default, which
        // the tests need to be other than zero.
        values.direction = Normalize(vec3<float>(-position.x, -position.y, 0.5f - position.z));
        values.spotCone = {1.2f, 2.0f};
        return values;
    }

    /// A square facing the camera, with the tangent frame and the texture coordinates that the fragment
    /// families read.
    AutoPtr<SimpleMesh> Square() { return MakeFramedQuad(); }

    // Draws the square under exactly these lights. Each picture gets a new scheme, so no light of
    // an earlier picture remains, and the context lets go of it again before the picture is
    // returned.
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

    // These initialisers run after the PictureTest base is built, which is what makes mDevice
    // usable in them.
    const AutoPtr<SimpleMesh> mSquare = Square();
    const AutoPtr<EffectInstance> mLook = GetParam().family->make(*mDevice);
    const AutoPtr<LightInstance> mGood = new LightInstance(Light(ELightType::Point, {0.4f, 0.2f, -0.5f}));
};

TEST_P(ZeroAttenuation, TheLightIsLeftOutAsIfItWereNotThere) {
    const Image alone = LitBy({mGood});
    BasicLightValues values = Light(GetParam().type, {-0.4f, -0.2f, -0.5f});
    const AutoPtr lit = new LightInstance(values);
    // With both lights the picture must differ from the reference by more than one step. Otherwise
    // the comparisons below would also pass for a light that never reached the square.
    ASSERT_THAT(LitBy({mGood, lit}), testing::Not(SamePixels(alone, kOneStep)))
        << "the light reaches the square";

    values.attenuation = {0, 0, 0};
    const AutoPtr made = new LightInstance(values);
    // The warning comes from the constructor, before anything is drawn. Reading Messages() also
    // empties it, so each check below sees only what was reported since the last one.
    EXPECT_THAT(Messages(), ElementsAre(HasSubstr("attenuation is 0 at every distance")));
    EXPECT_TRUE(made->LightProperties().IsDegenerate());
    // A tolerance of 0: the light has to be left out altogether, its ambient part included, and
    // not merely be very dim.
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
                             // Test names may hold only letters, digits and underscores, so the
                             // name is put together here without the space that PrintTo writes.
                             return std::string(info.param.family->name) +
                                    (info.param.type == ELightType::Point ? "Point" : "Spot");
                         });

// Lights of the other kinds read no attenuation.
TEST(ZeroAttenuationKinds, OnlyPointAndSpotLightsDivideByIt) {
    for (const ELightType type : {ELightType::Directional, ELightType::Rect, ELightType::Sphere}) {
        // Made without a fixture or a device, since the check needs the light's own values only.
        BasicLightProperties light(type);
        light.Attenuation({0, 0, 0});
        EXPECT_FALSE(light.IsDegenerate()) << static_cast<int>(type);
    }
}

} // namespace
} // namespace Vyr::Test
