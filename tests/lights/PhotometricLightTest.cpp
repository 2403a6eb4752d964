/*
 * Checks photometric lights, arrays of them and the instances that wrap them, by setting values
 * and reading back what arrives in the raw record, the shading data, the fragment inputs and the
 * modification tags. Some setters write the raw record at once, while the tests call UpdateData
 * before they read a light's position, intensity or flags from it. Activation then hands the
 * record, and a web texture or geometry if there is one, to the inputs of a fragment by name.
 * Ownership runs through many of the tests: a light, its copies and the lights of an array must
 * not write into each other's records.
 */
#include "lights/IESFiles.h"
#include "lights/LightFragments.h"
#include "support/ScratchFolder.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/FragmentGraph.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/PhotometricLight.h"
#include "vyr/objects/World.h"
#include "vyr/objects/math/Locale.h"

#include <cstring>
#include <functional>
#include <limits>
#include <numbers>

namespace Vyr::Test {
namespace {

using namespace Devices;

using PhotometricLights = DeviceTest;

/// Geometry of the scene above, which a light's shape only holds.
class ShapeGeometry : public Objects::IWorld, public NetObjectCountImpl<ShapeGeometry> {
public:
    VYR_OBJECT(ShapeGeometry, Objects::IWorld, L"Test.ShapeGeometry")
};

// The shapes write one after another into the same record, so a field that a shape leaves alone
// still holds what the shape before it wrote. The order of the calls is therefore part of the
// test.
TEST_F(PhotometricLights, ShapesWriteTheirTypeAndScaledDimensions) {
    PhotometricLight::Raw raw;
    SLightDesc description;
    description.raw = &raw;
    // Radius 2 and height 5 at a scale of 0.5 give 5 * 0.5 = 2.5 in x and 2 * 0.5 = 1 in y, so the
    // two arguments change places on their way into the record.
    CylinderLightShape(2, 5).SetValues(description, 0.5f);
    EXPECT_EQ(raw.LightType.x, static_cast<int>(ELightType::Cylinder));
    EXPECT_EQ(raw.ShapeProps.x, 2.5f) << "the height first";
    EXPECT_EQ(raw.ShapeProps.y, 1.0f);
    // A rectangle keeps the order of its arguments: 2 * 0.5 = 1 in x, 5 * 0.5 = 2.5 in y. The 2.5
    // must stay in the record for the disc below.
    RectLightShape(2, 5).SetValues(description, 0.5f);
    EXPECT_EQ(raw.ShapeProps.x, 1.0f);
    EXPECT_EQ(raw.ShapeProps.y, 2.5f);
    // The disc writes no second dimension, so y still holds the rectangle's 2.5. With a fresh
    // record here the check would have nothing to find.
    DiscLightShape(3).SetValues(description, 1);
    EXPECT_EQ(raw.ShapeProps.y, 2.5f) << "a disc has one dimension";
    RectLightShape(2, -4).SetValues(description, 0.5f);
    EXPECT_EQ(raw.ShapeProps.y, -2.0f) << "a second dimension is written whatever its sign";

    const AutoPtr disc = new DiscLightShape(4);
    // Made visible so that the clone's answer below tells something: a clone takes over the radius
    // but not the visibility.
    disc->Visible(true);
    const AutoPtr<DiscLightShape> clone = disc->Clone();
    EXPECT_EQ(clone->Radius(), 4);
    EXPECT_FALSE(clone->Visible());
    EXPECT_TRUE(AutoPtr<ALightShape>(new PointLightShape)->IsPointLight());
    EXPECT_FALSE(clone->IsPointLight());
}

TEST_F(PhotometricLights, ANewLightAndItsRecord) {
    // Neither a lighting mode nor a shape is needed for a light to hold values, write its record
    // and give shading data.
    const AutoPtr light = new PhotometricLight(N("lamp"), nullptr, nullptr);
    EXPECT_EQ(light->LightRange(), vec2<float>(0.001f, 1000));
    EXPECT_EQ(light->LightDirection(), vec3<float>(0, -1, 0));
    EXPECT_FLOAT_EQ(light->LightFov(), std::numbers::pi_v<float>);
    light->LightFov(std::numbers::pi_v<float> / 2);
    // The setter writes the record without UpdateData. Half of pi/2 is pi/4, and its cosine is
    // sqrt(0.5), about 0.7071.
    EXPECT_NEAR(light->Description().raw->LightParam4.w, std::sqrt(0.5f), 1e-6f);
    light->LightDirection({0, 0, 5});
    // The record gets the direction at unit length, while the getter below returns the vector as
    // it was set, with its length of 5.
    EXPECT_EQ(light->Description().raw->LightParam2.xyz(), vec3<float>(0, 0, 1));
    EXPECT_EQ(light->LightDirection(), vec3<float>(0, 0, 5));

    // The physical scale divides the intensity: 10 / 2 = 5 is what the record and the shading data
    // hold further down.
    light->LightPhysicalScale(2);
    light->LightIntens(10);
    // Each of the two effects can be left out alone.
    const AutoPtr<ADrawContext> first = new ADrawContext(mDevice);
    // Bit 1 of the flags stands for diffuse and bit 2 for specular, so leaving out diffuse gives 2
    // and leaving out specular gives 1.
    for (const auto& [diffuse, specular, flags] :
         {std::tuple(false, true, 2u), std::tuple(true, false, 1u)}) {
        light->AffectDiffuse(diffuse);
        light->AffectSpecular(specular);
        // The update comes after the setters and before the shading data is read. It accepts a
        // null context, in which case there is no world locale to place the light in.
        light->UpdateData(nullptr);
        LightShadingData lit{};
        ASSERT_TRUE(light->GetShadingData(*first, lit));
        EXPECT_EQ(lit.flags, flags);
    }
    // Both effects are turned on again first, so that flags of 0 below can come only from the
    // ambient-only setting.
    light->AffectDiffuse(true);
    light->AffectSpecular(true);
    light->AmbientOnly(true);
    light->UpdateData(nullptr);
    EXPECT_EQ(light->Description().raw->LightParam3.w, 5);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    LightShadingData record{};
    ASSERT_TRUE(light->GetShadingData(*context, record));
    EXPECT_EQ(record.flags, 0u) << "an ambient-only light lights neither way";
    EXPECT_EQ(record.intensity, 5);
    // A null fragment makes the activation return false; callers have to look at the result.
    EXPECT_FALSE(light->ActivateShadeFragment(nullptr, context)) << "no fragment to hand the record to";
}

// The host's rotation turns the distribution about the light's own axes, after the light is aimed: a quarter
// turn about its own y axis, which is its direction, keeps the direction where the record puts it.
TEST_F(PhotometricLights, TheRotationTurnsAboutTheLightsOwnAxes) {
    // The mode and the shape are given here, but the check reads only the matrix that UpdateData
    // builds from direction, up and rotation.
    const AutoPtr light = new PhotometricLight(N("lamp"), AutoPtr<ALightingMode>(new IsotropicLightingMode),
                                               AutoPtr<ALightShape>(new PointLightShape));
    light->LightDirection({1, 0, 0});
    light->LightUp({0, 0, 1});
    light->LightRotation({0, std::numbers::pi_v<float> / 2, 0});
    light->UpdateData(nullptr);
    // The matrix takes world vectors into the light's own axes. The world direction (1, 0, 0) must
    // come out as the light's y axis, (0, 1, 0), even after the quarter turn. With w at 0, a
    // translation would have no part in the result.
    const vec4<float> local = light->Description().raw->LightIWMat * vec4<float>(1, 0, 0, 0);
    // Compared by distance and with a tolerance, as pi / 2 and its sine and cosine are rounded in
    // float.
    EXPECT_NEAR(Length(vec3<float>(local.x, local.y, local.z) - vec3<float>(0, 1, 0)), 0, 1e-6);
}

/// Every value of a light that a host can set.
auto ValuesOf(const PhotometricLight& light) {
    // The list is kept by hand: a new settable value is covered by the copy test below only once
    // it is added here. LightParam2 is in it so that a derived row of the record is compared too,
    // not just what the getters return.
    return std::tuple(light.LightName(), light.LightingMode(), light.LightShape(), light.LightEnable(),
                      light.LightRotation(), light.LightScaling(), light.LightUnitsMultiplier(),
                      light.LightPhysicalScale(), light.LightPosition(), light.Locale(),
                      light.LightDirection(), light.LightRange(), light.LightIntens(), light.AmbientOnly(),
                      light.AffectDiffuse(), light.AffectSpecular(), light.LightColor(), light.LightUp(),
                      light.LightFov(), light.LightMatrix(), light.Description().raw->LightParam2);
}

// Three ways to take over a light are tried: the copy constructor, assignment to a light that
// stands alone, and assignment to a light of an array. The last one starts with a record that
// belongs to the array, so it has to change records.
TEST_F(PhotometricLights, ACopyAndAnAssignmentKeepEveryValueInARecordOfTheirOwn) {
    Objects::GridLocaleStrategy strategy(4);
    const AutoPtr light = new PhotometricLight(N("lamp"), AutoPtr<ALightingMode>(new IsotropicLightingMode),
                                               AutoPtr<ALightShape>(new PointLightShape));
    // A value left at its default could be dropped by a copy and still compare equal, so the
    // values are set one by one before copying.
    light->DisableLight();
    light->LightRotation({0.1f, 0.2f, 0.3f});
    light->LightScaling({2, 3, 4});
    light->LightUnitsMultiplier(5);
    light->LightPhysicalScale(6);
    // Kept in double and far from the origin. With cells of 4 the strategy puts the locale at
    // (1000008, -4, 0), which leaves (1, -1, 1) as the local position.
    const vec3<double> far(1e6 + 9, -5, 1);
    light->LightPosition(far, &strategy);
    EXPECT_EQ(light->Locale(), strategy.LocaleForPoint(far));
    EXPECT_EQ(light->LightPosition(), vec3<float>(1, -1, 1)) << "in the locale that the strategy gives";
    light->LightDirection({0, 3, 4});
    light->LightRange({0.5f, 50});
    light->LightIntens(7);
    light->AmbientOnly(true);
    light->AffectDiffuse(false);
    light->AffectSpecular(false);
    light->LightColor({0.5f, 0.25f, 1});
    light->LightUp({0, 0, 1});
    light->LightFov(1);
    light->LightMatrix(Scale({8, 8, 8}));
    // The direction (0, 3, 4) has length 5, which gives (0, 0.6, 0.8) in the record.
    EXPECT_EQ(light->Description().raw->LightParam2.xyz(), vec3<float>(0, 0.6f, 0.8f));
    // This up vector is not at right angles to the direction, yet the getter returns it as it was
    // given.
    EXPECT_EQ(light->LightUp(), vec3<float>(0, 0, 1));

    const AutoPtr copy = new PhotometricLight(*light);
    // Starts with another name and with neither mode nor shape, so the assignment has to replace
    // all three.
    const AutoPtr assigned = new PhotometricLight(N("other"), nullptr, nullptr);
    *assigned = *light;
    // A light of an array, assigned, takes a record of its own and leaves the array's as it was.
    const AutoPtr array = new PhotometricLightArray(N("Lights"), 1);
    PhotometricLight* inArray = array->GetLight(0);
    // The pointer is taken before the assignment. It stays valid afterwards because the array, not
    // the light, owns that record.
    const PhotometricLight::Raw* record = inArray->Description().raw;
    *inArray = *light;
    EXPECT_NE(inArray->Description().raw, record);
    // The array's record still has the values of a fresh one, so the assigned light wrote nothing
    // into it before moving to its own.
    EXPECT_EQ(record->LightParam4, PhotometricLight::Raw().LightParam4);
    // Assigned again, each writes over the record it owns now.
    const PhotometricLight::Raw* const owned[] = {assigned->Description().raw, inArray->Description().raw};
    *assigned = *copy;
    *inArray = *copy;
    // The address is unchanged, so a second assignment reuses the record and pointers to it from
    // the first one stay good.
    EXPECT_EQ(assigned->Description().raw, owned[0]);
    EXPECT_EQ(inArray->Description().raw, owned[1]);
    for (PhotometricLight* other : {copy.Get(), assigned.Get(), inArray}) {
        EXPECT_EQ(ValuesOf(*other), ValuesOf(*light));
        EXPECT_NE(other->Description().raw, light->Description().raw);
        // Writing a colour to each of the others and reading the source again would show a record
        // that two lights share, even if the addresses looked right.
        other->LightColor({1, 1, 1});
        EXPECT_EQ(light->LightColor(), vec3<float>(0.5f, 0.25f, 1));
    }

    // A draw's record holds the position in the locale of the draw's world.
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    // Against a world at x = 1e6 the same light lies at 1e6 + 9 - 1e6 = 9, with y and z as they
    // were: (9, -5, 1).
    ALocale world({1e6, 0, 0});
    context->WorldLocale(&world);
    light->UpdateData(context);
    EXPECT_EQ(light->Description().raw->LightParam1.xyz(), vec3<float>(9, -5, 1));
    // When the world and the light have the same locale there is nothing to add, and the record
    // holds the light's local position.
    context->WorldLocale(light->Locale());
    light->UpdateData(context);
    EXPECT_EQ(light->Description().raw->LightParam1.xyz(), vec3<float>(1, -1, 1));
    // The context lets go of the locale before the light gives it up in the next call.
    context->WorldLocale(nullptr);

    // Without a strategy the light has no locale, and its position is simply the double position
    // converted to float.
    light->LightPosition(far, nullptr);
    EXPECT_EQ(light->LightPosition(), vec3<float>(far));
    EXPECT_EQ(light->Locale(), nullptr);
}

// A light from an array works over the array's storage while the array lives, and must keep its
// values once that storage is gone. The inner block exists to end the array's life while one light
// is still held.
TEST_F(PhotometricLights, AnArraysLightsWorkOverItsRecordsAndOutliveIt) {
    AutoPtr<PhotometricLight> survivor;
    {
        const AutoPtr array = new PhotometricLightArray(N("Lights"), 3);
        // An index below 0 or equal to the count gives null, so a caller has to test the pointer
        // for an index it has not checked.
        EXPECT_EQ(array->GetLight(-1), nullptr);
        EXPECT_EQ(array->GetLight(3), nullptr);
        // Asking twice gives the same object, so settings made through one pointer are seen
        // through the other.
        EXPECT_EQ(array->GetLight(0), array->GetLight(0));
        survivor = array->GetLight(1);
        survivor->LightColor({0.5f, 0.25f, 1});

        const AutoPtr copy = new PhotometricLightArray(*array);
        EXPECT_NE(copy->GetLight(1), survivor.Get()) << "a copy has lights of its own";
        EXPECT_EQ(copy->GetLight(1)->LightColor(), vec3<float>(0.5f, 0.25f, 1));
        const AutoPtr assigned = new PhotometricLightArray(N("Other"), 5);
        // Makes a light over the old five records before the assignment, so that the assignment
        // has to deal with lights that already exist.
        assigned->GetLight(0);
        *assigned = *array;
        // Assignment takes over the name and the count as well, going from five lights down to
        // three.
        EXPECT_EQ(std::pair(assigned->Name(), assigned->LightCount()), std::pair(N("Lights"), 3));
        EXPECT_NE(assigned->GetLight(1), survivor.Get());
        EXPECT_EQ(assigned->GetLight(1)->LightColor(), vec3<float>(0.5f, 0.25f, 1));

        const auto fragment = MakeFragment("lights", {});
        AddInput(*fragment, "Lights", EType::Struct);
        EXPECT_TRUE(array->ActivateShadeFragment(fragment, nullptr));
        const AStructWrapper* wrapper = fragment->Input(N("Lights"))->AsStruct();
        ASSERT_NE(wrapper, nullptr);
        EXPECT_EQ(wrapper->GetCount(), 3) << "the wrapper covers every record";
        // 576 bytes, at 192 for each record. The size of a single record is checked again in the
        // test on web textures, so a change to the record's layout has to be made in both places.
        EXPECT_EQ(wrapper->GetSize(), 3 * 192);
    }
    // The array is gone at this point; only the light's own reference keeps it alive, and its
    // colour must have moved with it.
    EXPECT_EQ(survivor->LightColor(), vec3<float>(0.5f, 0.25f, 1)) << "its record went with the array";
    // An array of the same size may be given the memory that the first one freed. If the survivor
    // still pointed there, the green written next would show up in its colour.
    const AutoPtr next = new PhotometricLightArray(N("Next"), 3);
    next->GetLight(1)->LightColor({0, 1, 0});
    EXPECT_EQ(survivor->LightColor(), vec3<float>(0.5f, 0.25f, 1)) << "nor is it another array's";
}

TEST_F(PhotometricLights, AFallBackLightTakesTheSpotsConeAndTheUnits) {
    const AutoPtr spot = new SpotLightingMode;
    spot->InnerAngle(0.5f);
    spot->OuterAngle(1.0f);
    const AutoPtr light = new PhotometricLight(N("spot"), spot, AutoPtr<ALightShape>(new PointLightShape));
    // The units multiplier enters the attenuation squared: 2 * 2 = 4 as the quadratic term, so the
    // light falls off by 4 * d * d.
    light->LightUnitsMultiplier(2);
    light->LightColor({0.5f, 0.25f, 1});
    light->LightIntens(2);
    light->LightDirection({0, 1, 0});
    light->LightRange({0.5f, 40});
    // The fall-back light gets colour times intensity, (0.5, 0.25, 1) * 2 = (1, 0.5, 2), for both
    // diffuse and specular, and only the far end of the range, 40.
    const AutoPtr<LightInstance> fallBack = light->CreateFallBackLightInstance();
    const BasicLightProperties& properties = fallBack->LightProperties();
    EXPECT_EQ(properties.Type(), ELightType::Spot);
    EXPECT_EQ(std::tuple(properties.Color(), properties.SpecularColor(), properties.Direction(),
                         properties.Range(), properties.Attenuation()),
              std::tuple(vec3<float>(1, 0.5f, 2), vec3<float>(1, 0.5f, 2), vec3<float>(0, 1, 0), 40.0f,
                         vec3<float>(0, 0, 4)))
        << "the colour at its intensity, and a fall-off by the square of the distance in the light's units";
    // The mode's angles span the whole cone, so each is halved before its cosine is taken: 0.5
    // becomes cos(0.25) and 1.0 becomes cos(0.5).
    EXPECT_EQ(properties.SpotlightCosConeParam().Effective(), vec2<float>(std::cos(0.25f), std::cos(0.5f)));
    EXPECT_EQ(properties.AmbientColor(), vec3<float>(0, 0, 0));

    // The light cache's record carries a spot's cone where an atlas rectangle would begin; other modes 0.
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    light->UpdateData(context);
    LightShadingData record;
    // Filling the record with a pattern shows up any field that GetShadingData leaves unwritten,
    // which a zeroed record would hide where 0 is expected.
    std::memset(&record, 0x7f, sizeof record); // whatever a reused record held
    ASSERT_TRUE(light->GetShadingData(*context, record));
    // Here the colour is the plain one, not multiplied by the intensity as in the fall-back light.
    EXPECT_EQ(std::tuple(vec3<float>::Load(record.color), vec3<float>::Load(record.position),
                         vec3<float>::Load(record.direction)),
              std::tuple(vec3<float>(0.5f, 0.25f, 1), vec3<float>(0, 0, 0), vec3<float>(0, 1, 0)));
    EXPECT_FLOAT_EQ(record.atlasOrigin[0], std::cos(0.25f));
    EXPECT_FLOAT_EQ(record.atlasOrigin[1], std::cos(0.5f));
    EXPECT_EQ(record.atlasIndex, LightShadingData::NO_ATLAS_ENTRY) << "the cache gives it an entry later";
    EXPECT_EQ(record.kind, 3u);
    EXPECT_EQ(vec3<float>::Load(record.up), light->LightUp());
    EXPECT_EQ(std::pair(record.atlasSize[0], record.atlasSize[1]), std::pair(1.0f, 1.0f));
    mat4<float> inverseWorld;
    // Copied from the start of the record plus an offset, as the matrix runs on past ambientColor
    // into the rows after it. The check depends on those four rows lying next to each other in
    // that order.
    std::memcpy(&inverseWorld,
                reinterpret_cast<const char*>(&record) + offsetof(LightShadingData, ambientColor),
                sizeof inverseWorld);
    EXPECT_EQ(inverseWorld, light->Description().raw->LightIWMat) << "in the last four rows";
    light->LightingMode(AutoPtr<ALightingMode>(new IsotropicLightingMode));
    // The new mode has to pass through UpdateData before the shading data is read. The record is
    // the one used for the spot, so the zeros below prove that the old cone is overwritten.
    light->UpdateData(context);
    ASSERT_TRUE(light->GetShadingData(*context, record));
    EXPECT_EQ(std::pair(record.atlasOrigin[0], record.atlasOrigin[1]), std::pair(0.0f, 0.0f));
    EXPECT_EQ(record.kind, 1u);
    // The shaders tell the kinds apart by these numbers.
    light->LightingMode(AutoPtr<ALightingMode>(new DiffuseLightingMode));
    light->UpdateData(context);
    ASSERT_TRUE(light->GetShadingData(*context, record));
    EXPECT_EQ(record.kind, 2u);
}

// The instance's properties are a second way to write to the light. What is set through them must
// reach the light itself, and on a clone it must reach only the clone's light.
TEST_F(PhotometricLights, AnInstancePassesPositionsOnToItsLight) {
    const AutoPtr light = new PhotometricLight(N("lamp"), nullptr, nullptr);
    const AutoPtr instance = new PhotometricLightInstance(light);
    instance->LightProperties().Direction({0, 0, 2});
    instance->LightProperties().Position(vec3<float>(1, 2, 3), nullptr);
    // A direction passed on through the properties reaches the light at unit length, (0, 0, 2) as
    // (0, 0, 1), unlike one set on the light itself, which keeps its length.
    EXPECT_EQ(light->LightDirection(), vec3<float>(0, 0, 1));
    EXPECT_EQ(light->LightPosition(), vec3<float>(1, 2, 3));
    EXPECT_EQ(instance->LightProperties().AmbientColor(), vec3<float>(0, 0, 0));

    // A clone passes them on to a copy of the light of its own, and draws with a copy of the fragment.
    instance->ShaderFragment(MakeFragment("lamp", {}));
    const AutoPtr<PhotometricLightInstance> clone = instance->Clone();
    ASSERT_NE(clone->LightObject(), light.Get());
    ASSERT_NE(clone->ShaderFragment(), nullptr);
    // Different objects with the same name: the fragment was copied, not shared, so the clone can
    // be activated without touching the original's inputs.
    EXPECT_NE(clone->ShaderFragment(), instance->ShaderFragment());
    EXPECT_EQ(clone->ShaderFragment()->Name(), instance->ShaderFragment()->Name());
    EXPECT_EQ(clone->LightObject()->LightPosition(), vec3<float>(1, 2, 3));
    clone->LightProperties().Position(vec3<float>(4, 5, 6), nullptr);
    EXPECT_EQ(clone->LightObject()->LightPosition(), vec3<float>(4, 5, 6));
    EXPECT_EQ(light->LightPosition(), vec3<float>(1, 2, 3));
}

// What the properties pass on to the light reaches the effects as the light's own values do: the instance is
// stamped with the next scene, and only when something was written.
TEST_F(PhotometricLights, APositionOrDirectionPassedOnStampsTheInstance) {
    const AutoPtr light = new PhotometricLight(N("lamp"), nullptr, nullptr);
    const AutoPtr instance = new PhotometricLightInstance(light);
    // Reads the tag for the instance as a whole, which tells when it last changed and not when it
    // was last stamped.
    const auto tag = [&] { return instance->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE); };
    instance->StampChanges(1);
    instance->StampChanges(2);
    // The first stamp counts as a change and sets 1; the second finds nothing written and leaves
    // it.
    EXPECT_EQ(tag(), 1) << "nothing written";
    instance->LightProperties().Position(vec3<float>(1, 2, 3), nullptr);
    instance->StampChanges(3);
    EXPECT_EQ(tag(), 3);
    instance->LightProperties().Direction({0, 1, 0});
    instance->StampChanges(4);
    EXPECT_EQ(tag(), 4);
    // Its activation writes the record into the fragment: that is no change of the light.
    const auto fragment = MakeFragment("lamp", {});
    AddInput(*fragment, "LightInfo", EType::Struct);
    instance->ShaderFragment(fragment);
    instance->StampChanges(5);
    ASSERT_TRUE(light->ActivateShadeFragment(fragment, nullptr));
    instance->StampChanges(6);
    // Still 4 after stamps 5 and 6, so neither handing the instance a fragment nor the activation
    // counted as a change. If activation did count, each draw would make the light look new for
    // the next.
    EXPECT_EQ(tag(), 4);

    // An instance without a light has nothing of its own to pass on.
    const AutoPtr alone = new PhotometricLightInstance(nullptr);
    alone->StampChanges(1);
    alone->StampChanges(2);
    EXPECT_EQ(alone->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 1);
}

/// Stands for an effect compiled with the lamp's one input.
class LampEffect : public ARenderEffect {
public:
    // The parameter has the same name and type as the input of the lamp's fragment, which is what
    // lets the scheme find where to copy the value.
    explicit LampEffect(AVirtualDevice& device) : ARenderEffect(device) {
        Parameters().Add(new AParameter(N("power"), EType::Float));
    }
    AVertexFormat& RequiredVertexFormat(const EffectInstance*, ShaderStageSet*) override {
        return DefaultVertexFormat();
    }
    // The drawing methods stay empty because the test reads only the effect's values and the
    // number of writes.
    void Activate(ADrawContext&, bool) override {}
    void Update(ADrawContext&, const EffectInstance&) override {}
    void ActivatePass(ADrawContext&, int) override {}
    IRenderEffect* CloneEffect(AVirtualDevice&) override { return nullptr; }
};

// A draw with the light's values as they were copies nothing; one that forces copies them all again.
TEST_F(PhotometricLights, ASteadyLightIsNotCopiedIntoTheEffectAgain) {
    const AutoPtr light = new PhotometricLight(N("lamp"), nullptr, nullptr);
    const AutoPtr instance = new PhotometricLightInstance(light);
    const auto fragment = MakeFragment("lamp", {});
    AddInput(*fragment, "power")->AsFloat(3.0f);
    instance->ShaderFragment(fragment);
    GraphicScheme scheme;
    scheme.AddInstance(instance);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    const AutoPtr<LampEffect> effect = new LampEffect(*mDevice);
    const AutoPtr<EffectEx> record = new EffectEx(mDevice);
    record->RenderEffect(effect->NewInstance());
    // Comes after the record has its effect instance and the scheme has its light, and before the
    // first Activate, as both sides are needed to match inputs with parameters.
    scheme.DefineCBs(record);

    scheme.Activate(*context, record, false);
    EXPECT_EQ(record->RenderEffect()->Values().AsFloat(0), 3.0f);
    // Taken after the first draw, which had to copy the value, so the second draw is measured
    // against a filled effect.
    const unsigned writes = record->Writes();
    scheme.Activate(*context, record, false);
    EXPECT_EQ(record->Writes(), writes) << "nothing changed";
    scheme.Activate(*context, record, true);
    // Only a difference is asked for, so the test does not depend on how many writes a forced copy
    // takes.
    EXPECT_NE(record->Writes(), writes) << "forced";
}

// The graph is built from prototypes found by name, and the light, its graph and the graph's root
// all end up with one name: the mode's fragment name followed by the shape's, PhotoIsotropic and
// PointLight.
TEST_F(PhotometricLights, ALightsGraphIsNamedForItsModeAndShape) {
    // Two prototypes are enough for an isotropic point light: the light's description and the
    // fragment of its mode.
    Prototypes prototypes;
    const auto description = MakeFragment("LightDesc", {}, {"dummy"});
    const auto isotropic = MakeFragment("PhotoIsotropic", {"dummy"});
    AddInput(*isotropic, "LightInfo", EType::Struct);
    prototypes.Add("LightDesc", description);
    prototypes.Add("PhotoIsotropic", isotropic);

    const AutoPtr light = new PhotometricLight(N("lamp"), AutoPtr<ALightingMode>(new IsotropicLightingMode),
                                               AutoPtr<ALightShape>(new PointLightShape));
    const AutoPtr<PhotometricLightInstance> instance = light->CreateLightInstance();
    // The light was made as "lamp"; creating its instance has replaced that name.
    EXPECT_EQ(TextOf(light->LightName()), "PhotoIsotropicPointLight");
    ASSERT_NE(instance->ShaderFragment(), nullptr);
    EXPECT_TRUE(instance->ShaderFragment()->ContainsKeyword(N("PhotoLight")));
    // The graph and its distribution, at its root, take the light's name.
    const auto* graph = dynamic_cast<const FragmentGraph*>(instance->ShaderFragment());
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->Name(), light->LightName());
    ASSERT_NE(graph->RootFragment(), nullptr);
    EXPECT_EQ(graph->RootFragment()->Name(), light->LightName());
    const AFragment* kept = instance->ShaderFragment();
    EXPECT_TRUE(light->UpdateFragmentInstance(3, instance));
    // An instance that already has this light's graph keeps it and is only stamped with the tag,
    // here 3.
    EXPECT_EQ(instance->ShaderFragment(), kept);
    EXPECT_EQ(instance->ModifiedTag(AFragmentInstance::WHOLE_INSTANCE), 3);
    const AutoPtr other = new PlainInstance(MakeFragment("plain", {}));
    EXPECT_TRUE(light->UpdateFragmentInstance(4, other));
    ASSERT_NE(other->ShaderFragment(), nullptr);
    EXPECT_EQ(other->ShaderFragment()->Name(), light->LightName())
        << "an instance of another fragment gets the graph";

    const AutoPtr modeless = new PhotometricLight(N("bare"), nullptr, nullptr);
    const AutoPtr plain = new PlainInstance(MakeFragment("plain", {}));
    // Without a mode the update returns false, so the caller learns that the instance was not
    // given a graph.
    EXPECT_FALSE(modeless->UpdateFragmentInstance(1, plain)) << "no graph to give it";
}

TEST_F(PhotometricLights, LeavingAnIESModeDropsItsWebTexture) {
    const ScratchFolder folder;
    const AutoPtr ies = new IESLightingMode(Intern(folder.Write("lamp.ies", IESFile().Text()).View()));
    // The texture has to be generated before the light is activated, since activation only passes
    // on what the mode holds.
    ASSERT_TRUE(ies->GenerateTexture(mDevice));
    const AutoPtr light = new PhotometricLight(N("lamp"), ies, AutoPtr<ALightShape>(new PointLightShape));

    // The fragment has the three inputs that a light with a web fills: the texture, its sampler
    // and the light's record.
    const auto web = MakeFragment("web", {});
    AddInput(*web, "IESTex", EType::Texture2);
    AddInput(*web, "IESSampler", EType::Sampler);
    AddInput(*web, "LightInfo", EType::Struct);
    ASSERT_TRUE(light->ActivateShadeFragment(web, nullptr));
    EXPECT_EQ(light->Description().webTexture.Get(), ies->GetTextureInstance());
    EXPECT_NE(web->Input(N("IESTex"))->AsTexture(), nullptr);
    const auto blind = MakeFragment("blind", {});
    AddInput(*blind, "LightInfo", EType::Struct);
    // The record could be delivered, but a missing texture input makes the whole activation fail;
    // the sampler is asked for in the same way below.
    EXPECT_FALSE(light->ActivateShadeFragment(blind, nullptr)) << "a web with no input to take it";
    AddInput(*blind, "IESTex", EType::Texture2);
    EXPECT_FALSE(light->ActivateShadeFragment(blind, nullptr)) << "nor a sampler";

    // The spot's fragments have no web to sample: their light record must still arrive.
    light->LightingMode(AutoPtr<ALightingMode>(new SpotLightingMode));
    // Changing the mode clears the texture from the description. If it stayed, the spot's fragment
    // would be refused like the blind one above.
    EXPECT_FALSE(light->Description().webTexture);
    const auto spot = MakeFragment("spot", {});
    AddInput(*spot, "LightInfo", EType::Struct);
    EXPECT_TRUE(light->ActivateShadeFragment(spot, nullptr));
    ASSERT_NE(spot->Input(N("LightInfo"))->AsStruct(), nullptr);
    EXPECT_EQ(spot->Input(N("LightInfo"))->AsStruct()->GetSize(), 192);

    // Setting the same mode again keeps what it made.
    light->LightingMode(ies);
    // The mode change dropped the web, so it takes another activation to put the texture back
    // before the same mode is set again.
    ASSERT_TRUE(light->ActivateShadeFragment(web, nullptr));
    light->LightingMode(ies);
    EXPECT_EQ(light->Description().webTexture.Get(), ies->GetTextureInstance());

    // An array hands each light's web to the input named for the array, the kind and the light's place.
    const AutoPtr array = new PhotometricLightArray(N("Lamps"), 2);
    // Only light 1 has a web, so the fragment needs Lamps_Tex1 but no Lamps_Tex0. For an array the
    // activation succeeds without a sampler input.
    array->GetLight(1)->LightingMode(ies);
    const auto lamps = MakeFragment("lamps", {});
    AddInput(*lamps, "Lamps", EType::Struct);
    AddInput(*lamps, "Lamps_Tex1", EType::Texture2);
    EXPECT_TRUE(array->ActivateShadeFragment(lamps, nullptr));
    EXPECT_NE(lamps->Input(N("Lamps_Tex1"))->AsTexture(), nullptr);

    // And the geometry of an area light's shape to its input of the same kind; without the inputs the
    // activation fails.
    const AutoPtr geometry = new ShapeGeometry;
    const AutoPtr disc = new DiscLightShape(1);
    disc->ShapeGeometry(geometry);
    array->GetLight(0)->LightShape(disc);
    AddInput(*lamps, "Lamps_Geom0", EType::CountedObject);
    EXPECT_TRUE(array->ActivateShadeFragment(lamps, nullptr));
    // The input returns its base class pointer, so the geometry is cast to that base before the
    // addresses are compared.
    EXPECT_EQ(lamps->Input(N("Lamps_Geom0"))->AsCountedObject(), static_cast<ARefCounted*>(geometry.Get()));
    const auto bare = MakeFragment("bare", {});
    AddInput(*bare, "Lamps", EType::Struct);
    // This fragment takes the records but lacks both Lamps_Tex1 and Lamps_Geom0.
    EXPECT_FALSE(array->ActivateShadeFragment(bare, nullptr));
}

// A value that is not finite leaves a photometric light out, whether it came through the instance's
// properties or was given to the light itself: no record, a key of its own and one warning. Finite again, the
// light is back as it was.
TEST_F(PhotometricLights, AValueThatIsNotFiniteLeavesTheLightOutUntilItIsFinite) {
    using Set = std::function<void(PhotometricLight&, PhotometricLightInstance&, float)>;
    // Each row sets one value, first to the bad number and then to the good one, through the light
    // or through its instance.
    struct Case {
        const char* name;
        Set set;
        float bad;
        float good;
    };
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    // Two of the bad numbers are finite themselves. A physical scale of 0 spoils the intensity
    // that it divides, and 1 / 1e-39 is 1e39, above the largest float of about 3.4e38, so the
    // scaling overflows to infinity.
    const Case cases[] = {
        {"position",
         [](PhotometricLight&, PhotometricLightInstance& i, float v) {
             i.LightProperties().Position(vec3<float>(v, 0, 0), nullptr);
         },
         kNaN, 1},
        {"direction",
         [](PhotometricLight&, PhotometricLightInstance& i, float v) {
             // An infinite component also spoils the unit vector, because dividing infinity by an
             // infinite length gives NaN.
             i.LightProperties().Direction({0, v, 1});
         },
         kInfinity, 1},
        {"intensity", [](PhotometricLight& l, PhotometricLightInstance&, float v) { l.LightIntens(v); }, kNaN,
         2},
        {"physical scale",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) { l.LightPhysicalScale(v); }, 0, 1},
        {"colour",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) {
             l.LightColor({1, v, 1});
         },
         -kInfinity, 1},
        {"units multiplier, which divides the scaling",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) { l.LightUnitsMultiplier(v); }, 1e-39f,
         1},
        {"range",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) {
             l.LightRange({0.01f, v});
         },
         kInfinity, 100},
        {"spot cone",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) {
             // The good value leaves the light with a spot mode where it had none, and the key
             // must still return to the first one.
             l.LightingMode(AutoPtr<ALightingMode>(new SpotLightingMode(v, 1, 1, {1, 0, 0})));
         },
         kNaN, 0.5f},
        {"spot attenuation",
         [](PhotometricLight& l, PhotometricLightInstance&, float v) {
             l.LightingMode(AutoPtr<ALightingMode>(new SpotLightingMode(0.5f, 1, 1, {1, v, 0})));
         },
         kInfinity, 0},
    };
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    GraphicScheme scheme;
    for (const Case& c : cases) {
        // A new light and instance for each row, so that one bad value cannot carry over into the
        // next.
        const AutoPtr light = new PhotometricLight(N("lamp"), nullptr, nullptr);
        const AutoPtr instance = new PhotometricLightInstance(light);
        instance->ShaderFragment(MakeFragment("lamp", {}));
        instance->StampChanges(1);
        // Taken while the light is still finite, as the key that it must lose and then get back.
        // Keys are compared by address.
        UString* const finite = instance->Key(1, scheme);
        LightShadingData record{};

        c.set(*light, *instance, c.bad);
        // The stamp takes in the new value; the warning, the degenerate state and the key are read
        // only after it.
        instance->StampChanges(2);
        // Exactly one message is allowed. Reading the messages also uses them up, or the check for
        // none at the end of the row would find this warning again.
        EXPECT_THAT(Messages(), testing::ElementsAre(testing::HasSubstr("not finite"))) << c.name;
        EXPECT_TRUE(instance->LightProperties().IsDegenerate()) << c.name;
        EXPECT_FALSE(instance->GetShadingData(*context, record)) << c.name;
        EXPECT_NE(instance->Key(2, scheme), finite) << c.name;

        c.set(*light, *instance, c.good);
        instance->StampChanges(3);
        EXPECT_FALSE(instance->LightProperties().IsDegenerate()) << c.name;
        EXPECT_TRUE(instance->GetShadingData(*context, record)) << c.name;
        EXPECT_EQ(instance->Key(3, scheme), finite) << c.name;
        EXPECT_THAT(Messages(), testing::IsEmpty()) << c.name;
    }
}

} // namespace
} // namespace Vyr::Test
