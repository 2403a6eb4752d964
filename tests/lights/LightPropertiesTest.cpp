/*
 * Checks how BasicLightProperties keeps a light's values, either in itself or in the inputs of a
 * light fragment that it is linked to. Unlinked, most setters tried here refuse and return false;
 * once linked, they write the fragment's input, and the getters read it back. The tests go on to
 * the conversions on the way, such as normalised directions, cone angles stored as cosines and
 * positions placed in a locale. They end with degenerate lights and with what a copy or an
 * assignment takes over.
 */
#include "lights/LightFragments.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/objects/math/Locale.h"

namespace Vyr::Test {
namespace {

using namespace Devices;
using Objects::GridLocaleStrategy;

using LightProperties = SystemTest;

// Reads the fragment's own input and not the light's getter, so a test sees what was really
// written there.
vec3<float> InputFloat3(AFragment& fragment, std::string_view name) {
    return fragment.Input(N(name))->AsFloat3();
}

TEST_F(LightProperties, UnlinkedValuesKeepTheirDefaultsAndOnlyThePositionMoves) {
    BasicLightProperties light(ELightType::Point);
    EXPECT_EQ(light.Color(), vec3<float>(1, 1, 1));
    EXPECT_EQ(light.Range(), 10000);
    // The cone is kept as the cosines of the half angles. A stored 0 reads back as twice acos(0),
    // which is pi.
    EXPECT_FLOAT_EQ(light.SpotlightCone().x, std::numbers::pi_v<float>) << "cosines of 0";
    EXPECT_FALSE(light.IsDegenerate());

    // Without a link the setter returns false and leaves the value alone.
    EXPECT_FALSE(light.Color({0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(light.Color(), vec3<float>(1, 1, 1));
    ALocale locale({100, 0, 0});
    // The return value is false here too, yet the position does change; the locale given with it
    // is dropped.
    EXPECT_FALSE(light.Position(vec3<float>(1, 2, 3), &locale));
    EXPECT_EQ(light.Position(), vec3<float>(1, 2, 3));
    EXPECT_EQ(light.Locale(), nullptr);
    GridLocaleStrategy strategy(4);
    EXPECT_FALSE(light.Position(vec3<double>(9, -5, 2), &strategy)) << "a locale only for a linked position";
    EXPECT_EQ(light.Position(), vec3<float>(1, 2, 3));
    EXPECT_EQ(light.Locale(), nullptr);
    EXPECT_FALSE(light.ShadowMap(nullptr));
    EXPECT_FALSE(light.ShadowMapRange({1, 2}));
    // The ambient colour is an exception among the setters here: it is accepted, and returns true,
    // without a link.
    EXPECT_TRUE(light.AmbientColor({0, 0, 0}));
    EXPECT_EQ(light.AmbientColor(), vec3<float>(0, 0, 0));
}

TEST_F(LightProperties, LinkedValuesWriteTheFragmentInputsAndMarkThem) {
    const auto fragment = MakeLightFragment("pointLight");
    BasicLightProperties light(ELightType::Point);
    light.LinkToLightFragment(fragment);
    AParameter* color = fragment->Input(N("color"));
    // The flag is cleared first, so that finding it set afterwards can be put down to the colour's
    // setter.
    color->IsDirty(false);
    EXPECT_TRUE(light.Color({0.25f, 0.5f, 0.75f}));
    EXPECT_EQ(InputFloat3(*fragment, "color"), vec3<float>(0.25f, 0.5f, 0.75f));
    EXPECT_TRUE(color->IsDirty());
    EXPECT_TRUE(color->IsSet());

    // A direction more than 1% longer or shorter than a unit is normalised; one within 1% stays as it is.
    const struct {
        // The first vector is handed to the setter and the second is what the input must then
        // hold. For example (0, 0.63, 0.84) has length 1.05, is divided by it and becomes (0, 0.6,
        // 0.8).
        vec3<float> given, stored;
        const char* what;
    } directions[] = {
        {{0, 0, 2}, {0, 0, 1}, "twice as long"},        {{0, 0.63f, 0.84f}, {0, 0.6f, 0.8f}, "5% long"},
        {{0, 0, 1.015f}, {0, 0, 1}, "1.5% long"},       {{0, 0.588f, 0.784f}, {0, 0.6f, 0.8f}, "2% short"},
        {{0, 0, 0.995f}, {0, 0, 0.995f}, "0.5% short"}, {{0, 0, 1.005f}, {0, 0, 1.005f}, "0.5% long"}};
    for (const auto& d : directions) {
        EXPECT_TRUE(light.Direction(d.given)) << d.what;
        const vec3<float> stored = InputFloat3(*fragment, "direction");
        EXPECT_NEAR(stored.x, d.stored.x, 1e-6f) << d.what;
        EXPECT_NEAR(stored.y, d.stored.y, 1e-6f) << d.what;
        EXPECT_NEAR(stored.z, d.stored.z, 1e-6f) << d.what;
    }
    // A zero vector cannot be normalised, so it is refused with a message and the last direction
    // of the table stays in place.
    EXPECT_FALSE(light.Direction({0, 0, 0}));
    EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("cannot be (0, 0, 0)")));
    EXPECT_EQ(light.Direction(), vec3<float>(0, 0, 1.005f));

    EXPECT_TRUE(light.SpotlightCone({1.0f, 2.0f}));
    // The outer angle of 2 is stored as the cosine of its half, cos 1; the getter turns it back
    // into 2, within rounding.
    EXPECT_FLOAT_EQ(fragment->Input(N("coneCosIO"))->AsFloat2().y, std::cos(1.0f));
    EXPECT_NEAR(light.SpotlightCone().y, 2.0f, 1e-6f);

    // A far position is kept in the locale that the strategy gives it.
    GridLocaleStrategy strategy(4);
    // With a grid of 4 the nearest locale to this point lies at (1000008, -4, 0), so the position
    // left over is (1, -1, 1). Small remainders like this keep their precision as floats.
    const vec3<double> far(1e6 + 9, -5, 1);
    EXPECT_TRUE(light.Position(far, &strategy));
    EXPECT_EQ(light.Locale(), strategy.LocaleForPoint(far));
    EXPECT_EQ(InputFloat3(*fragment, "position"), vec3<float>(1, -1, 1));
    ALocale locale({100, 0, 0});
    EXPECT_TRUE(light.Position(vec3<float>(1, 2, 3), &locale));
    EXPECT_EQ(light.Locale(), &locale) << "a position given in a locale";
    // With no strategy the position goes in whole, narrowed to float, and the locale of the call
    // before is cleared.
    EXPECT_TRUE(light.Position(far, nullptr));
    EXPECT_EQ(light.Locale(), nullptr);
    EXPECT_EQ(InputFloat3(*fragment, "position"), vec3<float>(far));

    // A record of values places its position in the same way.
    BasicLightValues values;
    values.Position(far, &strategy);
    EXPECT_EQ(std::pair(values.position, values.locale),
              std::pair(vec3<float>(1, -1, 1), strategy.LocaleForPoint(far)));
    values.Position(far, nullptr);
    EXPECT_EQ(std::pair(values.position, values.locale),
              std::pair(vec3<float>(far), static_cast<ALocale*>(nullptr)));

    // Unlinking does not carry the fragment's colour back: the light shows its own value, which
    // the linked setter left untouched.
    light.LinkToLightFragment(nullptr);
    EXPECT_EQ(light.Color(), vec3<float>(1, 1, 1)) << "the local value is read again";
}

TEST_F(LightProperties, ALightIsDegenerateWithoutConeOrWithoutColour) {
    const auto fragment = MakeLightFragment("spot");
    BasicLightProperties light(ELightType::Spot);
    light.LinkToLightFragment(fragment);
    // Both angles have to be 0 for the cone to count as missing. The cases below, with one angle
    // or both at 1, are not degenerate.
    light.SpotlightCone({0, 0});
    EXPECT_TRUE(light.IsDegenerate());
    light.SpotlightCone({1, 1});
    EXPECT_FALSE(light.IsDegenerate());
    light.SpotlightCone({0, 1});
    EXPECT_FALSE(light.IsDegenerate()) << "a point-like core inside a cone of some width";
    light.SpotlightCone({1, 0});
    EXPECT_FALSE(light.IsDegenerate());
    // The cone is (1, 0) from here on, which is not degenerate, so the results below depend on the
    // colours alone. All three must be black.
    light.Color({0, 0, 0});
    light.SpecularColor({0, 0, 0});
    EXPECT_FALSE(light.IsDegenerate()) << "the ambient colour still lights";
    light.AmbientColor({0, 0, 0});
    EXPECT_TRUE(light.IsDegenerate());
}

TEST_F(LightProperties, ValuesReachTheirInputsOnlyOnceLinkedAndACopyIsUnlinked) {
    BasicLightValues values;
    values.type = ELightType::Spot;
    values.color = {0.5f, 0.25f, 1};
    values.direction = {0, 3, 4};
    values.spotCone = {1, 2};
    const BasicLightProperties light(values);
    EXPECT_EQ(light.Color(), values.color);
    EXPECT_EQ(light.Direction(), vec3<float>(0, 3, 4)) << "an unlinked direction is not normalised";
    EXPECT_EQ(light.ShadowMapTransform(), mat4<float>());
    EXPECT_EQ(light.ShadowMapRange(), vec2<float>(0, 1));

    const auto fragment = MakeLightFragment("spot");
    BasicLightProperties linked(values);
    linked.LinkToLightFragment(fragment);
    // The values are assigned again now that there are inputs to take them. The direction (0, 3,
    // 4) has length 5 and arrives as (0, 0.6, 0.8).
    linked.AssignValues(values);
    EXPECT_EQ(InputFloat3(*fragment, "direction"), vec3<float>(0, 0.6f, 0.8f));
    EXPECT_FLOAT_EQ(fragment->Input(N("coneCosIO"))->AsFloat2().x, std::cos(0.5f));

    const BasicLightProperties copy(linked);
    EXPECT_FALSE(copy.ColorParam().IsLinked());
    EXPECT_EQ(copy.Direction(), vec3<float>(0, 0.6f, 0.8f)) << "the copy takes the effective values";
    linked.SetEmulatedType(ELightType::Point);
    // The flag is set between two changes of type, to show that the second change keeps it.
    linked.SetShadowLight(true);
    linked.SetEmulatedType(ELightType::Directional);
    EXPECT_TRUE(linked.IsShadowLight());
    EXPECT_EQ(linked.Type(), ELightType::Directional);
}

// A copy and an assignment keep every value of an unlinked light, each one set apart from its default.
TEST_F(LightProperties, ACopyAndAnAssignmentKeepEveryValue) {
    // The locale is compared by its address below, so a copy has to point to this very object.
    ALocale locale({10, 0, 0});
    BasicLightValues values;
    values.type = ELightType::Spot;
    values.color = {0.5f, 0.25f, 1};
    values.ambientColor = {0.125f, 0, 0.25f};
    values.specularColor = {0, 0.75f, 0};
    values.position = {1, 2, 3};
    values.locale = &locale;
    values.direction = {0, 3, 4};
    values.spotCone = {1, 2};
    values.attenuation = {0.5f, 0.25f, 0.125f};
    values.range = 50;
    values.shadowMapTransform = mat4<float>(2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 1, 2, 3, 1);
    values.shadowMapViewTransform = mat4<float>(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1);
    values.shadowMapRange = {0.25f, 8};
    const BasicLightProperties light(values);
    // It starts as a point light, so the assignment must replace the type as well as the values.
    BasicLightProperties assigned(ELightType::Point);
    assigned = light;
    const BasicLightProperties copied(light);
    // The cast gives both pointers one type; the list would not compile with a const and a
    // non-const one.
    for (const BasicLightProperties* p : {&copied, static_cast<const BasicLightProperties*>(&assigned)}) {
        const char* what = p == &copied ? "copied" : "assigned";
        EXPECT_EQ(p->Type(), ELightType::Spot) << what;
        EXPECT_EQ(p->Color(), values.color) << what;
        EXPECT_EQ(p->AmbientColor(), values.ambientColor) << what;
        EXPECT_EQ(p->SpecularColor(), values.specularColor) << what;
        EXPECT_EQ(p->Position(), values.position) << what;
        EXPECT_EQ(p->Locale(), &locale) << what;
        EXPECT_EQ(p->Direction(), values.direction) << what;
        // The angles pass through cosines and back, which rounds them, so they are compared with a
        // tolerance.
        EXPECT_NEAR(p->SpotlightCone().x, 1, 1e-6f) << what;
        EXPECT_NEAR(p->SpotlightCone().y, 2, 1e-6f) << what;
        EXPECT_EQ(p->Attenuation(), values.attenuation) << what;
        EXPECT_EQ(p->Range(), 50) << what;
        EXPECT_EQ(p->ShadowMapTransform(), values.shadowMapTransform) << what;
        EXPECT_EQ(p->ShadowMapViewTransform(), values.shadowMapViewTransform) << what;
        EXPECT_EQ(p->ShadowMapRange(), values.shadowMapRange) << what;
    }
}

} // namespace
} // namespace Vyr::Test
