/*
 * Draws effect instances and checks which values each draw sends to the device, in which order,
 * and when it may leave them out. InstanceWith compiles the declarations, Draw gives the calls as
 * texts and DrawNames the parameter names alone; a second draw straight after the first shows what
 * was remembered. Effect, device and context carry state from draw to draw, so the order of draws
 * and changes inside a test is part of what it checks. Further tests cover copies, sizes and
 * ownership of instances and their nested data.
 */
#include "effects/EffectFixture.h"
#include "vyr/effects/EffectData.h"
#include "vyr/effects/EffectMaps.h"
#include "vyr/effects/RenderEffect.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/objects/math/Locale.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/states/DeviceState.h"
#include "vyr/states/OverrideDeviceState.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/LODTexture.h"
#include "vyr/textures/Texture.h"

#include <functional>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class ActivationTest : public EffectTest {
protected:
    // The texture comes from the device's cache, with nothing but its format chosen. Two calls
    // have to give two textures while both are held, on which the test of the levels of detail
    // relies.
    AutoPtr<ASimpleTexture> NewTexture() const {
        AutoPtr<ASimpleTexture> texture;
        mDevice->Caches().Textures().Acquire({.format = EFORMAT_R8G8B8A8_UNORM}, nullptr,
                                             EResizeMethod::Default, texture);
        return texture;
    }
};

TEST_F(ActivationTest, SendsAnInstanceValueOnlyWhenItChanged) {
    const AutoPtr<EffectInstance> instance = InstanceWith("float opacity = 0.5; int2 size = {3, 4};");
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(opacity, 0.5)", "ActivateInt2(size, 3, 4)"));
    EXPECT_THAT(Draw(*instance), IsEmpty());

    instance->Values().AsFloat(0, 0.25f);
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(opacity, 0.25)"));
    // Setting the value that is already there marks nothing as changed.
    instance->Values().AsFloat(0, 0.25f);
    EXPECT_THAT(Draw(*instance), IsEmpty());

    // The device keeps an effect's values while another draws, but not while another instance does.
    Draw(*InstanceWith("float other;"));
    EXPECT_THAT(Draw(*instance), IsEmpty());
    // The default instance belongs to the same effect and takes this one's place in its memory, so
    // both values are due again.
    Draw(instance->Effect()->DefaultInstance());
    EXPECT_EQ(DrawNames(*instance), "opacity size");

    instance->Effect()->OnDeviceLost();
    // The lost device makes both values due, but a parameter without an activation context is
    // passed over, which leaves opacity.
    instance->Effect()->Parameters()[1]->ActivationContext(nullptr);
    EXPECT_EQ(DrawNames(*instance), "opacity");
}

// Each type of value goes to the device by its own call, arrays with their length.
TEST_F(ActivationTest, EachTypeOfValueIsSentByItsOwnCall) {
    const AutoPtr<EffectInstance> instance = InstanceWith(
        "bool b = true;  int i = -3;  int2 i2 = {1, 2};  int3 i3 = {1, 2, 3};  int4 i4 = {1, 2, 3, 4};"
        "float f = 0.5;  float2 f2 = {1, 2};  float3 f3 = {1, 2, 3};  float4 f4 = {1, 2, 3, 4};"
        "bool bs[2] = {true, false};  int is[2] = {5, 6};  int2 i2s[2] = {1, 2, 3, 4};"
        "int3 i3s[2] = {1, 2, 3, 4, 5, 6};  int4 i4s[2] = {1, 2, 3, 4, 5, 6, 7, 8};  float fs[2] = {7, 8};"
        "float2 f2s[2] = {1, 2, 3, 4};  float3 f3s[2] = {1, 2, 3, 4, 5, 6};");
    // The calls come in the order of declaration, and the elements of an array of vectors follow
    // each other in one flat list.
    EXPECT_THAT(
        Draw(*instance),
        ElementsAre("ActivateBool(b, 1)", "ActivateInt(i, -3)", "ActivateInt2(i2, 1, 2)",
                    "ActivateInt3(i3, 1, 2, 3)", "ActivateInt4(i4, 1, 2, 3, 4)", "ActivateFloat(f, 0.5)",
                    "ActivateFloat2(f2, 1, 2)", "ActivateFloat3(f3, 1, 2, 3)",
                    "ActivateFloat4(f4, 1, 2, 3, 4)", "ActivateBoolArray(bs, 1, 0)",
                    "ActivateIntArray(is, 5, 6)", "ActivateInt2Array(i2s, 1, 2, 3, 4)",
                    "ActivateInt3Array(i3s, 1, 2, 3, 4, 5, 6)",
                    "ActivateInt4Array(i4s, 1, 2, 3, 4, 5, 6, 7, 8)", "ActivateFloatArray(fs, 7, 8)",
                    "ActivateFloat2Array(f2s, 1, 2, 3, 4)", "ActivateFloat3Array(f3s, 1, 2, 3, 4, 5, 6)"));
}

// A texture that the shader writes goes as an unordered view; the row for a host's own texture views sends
// the texture as it is, with the parameter's index, and nothing without one.
TEST_F(ActivationTest, ATextureThatTheShaderWritesGoesAsAnUnorderedView) {
    const AutoPtr<EffectInstance> instance = InstanceWith("float value;  RWTexture2D<float4> image;");
    // Within a draw an unset texture is still sent, as null, unlike in the direct call of the
    // function below.
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(value, 0)", "ActivateTextureUAV(image, null)"));
    const AutoPtr<ASimpleTexture> texture = NewTexture();
    instance->Values().AsTexture(1, new TextureInstance(texture));
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateTextureUAV(image, ptr)"));

    // Keeps the raster itself and the index, where the texts of a draw show no more than ptr.
    struct ViewTarget : LastValueTarget {
        void ActivateTextureUAV(P, IBaseRaster* raster, int index) override {
            sent.emplace_back(raster, index);
        }
        std::vector<std::pair<IBaseRaster*, int>> sent;
    } target;
    AParameterSet parameters;
    parameters.Add(new AParameter(Intern(L"view"), AParameter::EType::Texture2));
    // The index differs from the parameter's position 0 in the set, so the 5 expected below has to
    // come from the parameter.
    parameters[0]->Index(5);
    ParameterValues values(parameters);
    // Activation functions, like the lambdas further down, take this pointer by reference, so a
    // named pointer is passed.
    const AParameter* parameter = parameters[0];
    ActivateParameterTextureUAV(*mContext, parameter, &values, 0, &target);
    EXPECT_THAT(target.sent, IsEmpty());
    values.AsTexture(0, new TextureInstance(texture));
    ActivateParameterTextureUAV(*mContext, parameter, &values, 0, &target);
    EXPECT_THAT(target.sent, ElementsAre(std::pair<IBaseRaster*, int>(texture, 5)));
}

/// Opens the activation, which is for an effect's subclasses, to the test.
struct OpenActivation : ARenderEffect {
    // Naming the member through the derived class satisfies the access check. The pointer still
    // has the type of the base class's member, so it can be applied to effects that are not an
    // OpenActivation.
    static constexpr auto kActivateParameters = &OpenActivation::ActivateParameters;
};

// An activation answers whether it sent anything; an effect with an item group always sends that, also one
// with more item rows than a draw keeps.
TEST_F(ActivationTest, AnActivationAnswersWhetherItSentAnything) {
    std::string large = "float opacity;";
    for (int i = 0; i < 13; ++i) {
        large += "  float4x4 m" + std::to_string(i) + " : World;";
    }
    for (const std::string& declarations :
         {std::string("float opacity;"), std::string("float opacity;  float weight : LineWeight;"), large}) {
        // The first text has exactly 14 characters, so the longer ones are those with item rows.
        const bool itemGroup = declarations.size() > 14;
        SCOPED_TRACE(declarations);
        const AutoPtr<EffectInstance> instance = InstanceWith(declarations);
        auto& effect = dynamic_cast<ARenderEffect&>(*instance->Effect());
        LastValueTarget target;
        EXPECT_TRUE((effect.*OpenActivation::kActivateParameters)(*mContext, *instance, &target));
        // Nothing changed since the first call, so the rows of an item group are all that can make
        // this answer true.
        EXPECT_EQ((effect.*OpenActivation::kActivateParameters)(*mContext, *instance, &target), itemGroup);
        instance->Values().AsFloat(0, 0.25f);
        EXPECT_TRUE((effect.*OpenActivation::kActivateParameters)(*mContext, *instance, &target));
        // The item rows go out before the instance's own values, so the last float is opacity even
        // beside a LineWeight.
        EXPECT_EQ(target.lastFloat, 0.25f);
    }
}

// A map of effects passes a lost device on to each of them: each sends all its values again.
TEST_F(ActivationTest, AMapOfEffectsPassesALostDeviceOnToEach) {
    const AutoPtr<EffectInstance> first = InstanceWith("float opacity;"),
                                  second = InstanceWith("float weight;");
    EffectHashMap map;
    map.Add(EffectHashKey(Intern(L"first")), first->Effect());
    map.Add(EffectHashKey(Intern(L"second")), second->Effect());
    for (const EffectInstance* instance : {first.Get(), second.Get()}) {
        Draw(*instance);
        // Shows that the effect holds its values before the loss, without which the names below
        // would prove nothing.
        EXPECT_THAT(Draw(*instance), IsEmpty());
    }
    map.OnDeviceLost();
    map.OnDeviceRestored();
    EXPECT_EQ(DrawNames(*first), "opacity");
    EXPECT_EQ(DrawNames(*second), "weight");
    EXPECT_EQ(map.Size(), 2);
}

TEST_F(ActivationTest, SendsEachGroupExactlyWhenItIsDue) {
    // The declarations run in reverse to the order of sending, so the expected names show that the
    // order of the groups is fixed and does not follow the text.
    const AutoPtr<EffectInstance> instance = InstanceWith(R"(
        float alpha : AlphaTestReference;  int clip : ClippingPlaneCount;  float item : LineWeight;
        float light : UnlitScale;  float4x4 locale : View;  float frame : AnimationTime;)");
    EXPECT_EQ(DrawNames(*instance), "frame locale light item clip alpha");
    // The item row is due in each draw, while the other groups wait for an event of their own.
    EXPECT_EQ(DrawNames(*instance), "item");

    // A new scene makes the frame, locale and light groups due, but not clip and alpha, which
    // follow the context's clipping planes and alpha test.
    mDevice->NextSceneStamp();
    EXPECT_EQ(DrawNames(*instance), "frame locale light item");

    ALocale locale({1e6, 0, 0});
    mContext->WorldLocale(&locale);
    EXPECT_EQ(DrawNames(*instance), "locale item");
    // Going back to no locale counts as a change as well.
    mContext->WorldLocale(nullptr);
    EXPECT_EQ(DrawNames(*instance), "locale item");

    mContext->LocalGraphicScheme(new GraphicScheme);
    EXPECT_EQ(DrawNames(*instance), "light item");

    mContext->ClippingPlanes(new XPlaneSet<float>(1));
    EXPECT_EQ(DrawNames(*instance), "item clip");
    // While planes are set, clip goes out again without any change. After their removal it goes
    // out once more and then rests.
    EXPECT_EQ(DrawNames(*instance), "item clip");
    mContext->ClippingPlanes(nullptr);
    EXPECT_EQ(DrawNames(*instance), "item clip");
    EXPECT_EQ(DrawNames(*instance), "item");

    mContext->AlphaTestReference(0.5f);
    // A new reference value sends nothing while the alpha test is off; turning the test on makes
    // the group due.
    EXPECT_EQ(DrawNames(*instance), "item");
    mContext->AlphaTestEnabled(true);
    EXPECT_EQ(DrawNames(*instance), "item alpha");
    mContext->AlphaTestFunction(ECompare::Greater);
    EXPECT_EQ(DrawNames(*instance), "item alpha");
    EXPECT_EQ(DrawNames(*instance), "item");

    instance->Effect()->OnDeviceLost();
    EXPECT_EQ(DrawNames(*instance), "frame locale light item clip alpha");
}

// An effect whose groups other than the item's wait for a new scene or locale sends, between such draws, the
// item's rows alone; whatever else moves in between is still sent.
TEST_F(ActivationTest, ADrawOfTheItemRowsAloneSendsWhateverElseMoved) {
    const AutoPtr<EffectInstance> instance = InstanceWith(R"(
        float opacity = 0.5;  float item : LineWeight;  float4x4 locale : View;  float frame : AnimationTime;)");
    EXPECT_EQ(DrawNames(*instance), "frame locale item opacity");
    EXPECT_EQ(DrawNames(*instance), "item");

    instance->Values().AsFloat(0, 0.25f);
    EXPECT_EQ(DrawNames(*instance), "item opacity");
    mDevice->NextSceneStamp();
    EXPECT_EQ(DrawNames(*instance), "frame locale item");
    ALocale locale({1e6, 0, 0});
    mContext->WorldLocale(&locale);
    EXPECT_EQ(DrawNames(*instance), "locale item");
    EXPECT_EQ(DrawNames(*instance), "item");

    const AutoPtr<EffectInstance> other = instance->Effect()->NewInstance();
    // The new instance has the default 0.5 while the effect last sent 0.25, so opacity is due.
    EXPECT_EQ(DrawNames(*other), "item opacity");
    *other = *instance;
    // The assignment makes opacity due even though this same instance was the last one drawn.
    EXPECT_EQ(DrawNames(*other), "item opacity");
    instance->Effect()->OnDeviceLost();
    // The effect was told of the loss, so it counts for this instance too, not just for the one it
    // was reached through.
    EXPECT_EQ(DrawNames(*other), "frame locale item opacity");
    mContext->WorldLocale(nullptr);
}

// A draw reads the item group's rows once and keeps them; they must follow the group and its functions.
TEST_F(ActivationTest, ItemValuesFollowTheirGroupAndFunctions) {
    const AutoPtr<EffectInstance> instance =
        InstanceWith("float weight : LineWeight;  float depth : DrawOrderZ;");
    auto& effect = dynamic_cast<ARenderEffect&>(*instance->Effect());
    mContext->LineWeight(2.0f);
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(weight, 2)", "ActivateFloat(depth, 0)"));
    mContext->LineWeight(3.0f);
    // The kept rows hold no old values: a new line weight shows in the next draw.
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(weight, 3)", "ActivateFloat(depth, 0)"));

    AParameter& weight = *(*effect.ParametersItem())[0];
    // Changing the function of a parameter that already has a kept row must take effect in the
    // next draw, here as the int 7 in place of a float.
    weight.ActivationFunction([](ADrawContext&, const AParameter*& parameter, const ParameterValues*, int,
                                 IParameterActivationTarget* target) { target->ActivateInt(*parameter, 7); });
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateInt(weight, 7)", "ActivateFloat(depth, 0)"));

    // A parameter that takes another's contents takes its function too.
    const AutoPtr<AParameter> other = new AParameter(Intern(L"weight"), EParameterType::Float);
    other->ActivationFunction([](ADrawContext&, const AParameter*& parameter, const ParameterValues*, int,
                                 IParameterActivationTarget* target) { target->ActivateInt(*parameter, 9); });
    // other is no member of the group, so its function has no effect until it is assigned.
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateInt(weight, 7)", "ActivateFloat(depth, 0)"));
    weight = *other;
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateInt(weight, 9)", "ActivateFloat(depth, 0)"));

    // Index 1 is depth. Removing it, and then taking the function away from weight, leaves the
    // group with nothing to send.
    effect.ParametersItem()->RemoveAt(1);
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateInt(weight, 9)"));
    weight.ActivationFunction(nullptr);
    EXPECT_THAT(Draw(*instance), IsEmpty());
}

// The kept rows follow the members of the group: added, cleared, and assigned from another set.
TEST_F(ActivationTest, ItemValuesFollowTheMembersOfTheirGroup) {
    const AutoPtr<EffectInstance> instance =
        InstanceWith("float weight : LineWeight;  float depth : DrawOrderZ;");
    AParameterSet& group = *dynamic_cast<ARenderEffect&>(*instance->Effect()).ParametersItem();
    mContext->LineWeight(2.0f);
    EXPECT_EQ(DrawNames(*instance), "weight depth");

    // The set accepts the same parameter twice, and a draw then sends it twice.
    group.Add(group[0]);
    EXPECT_EQ(DrawNames(*instance), "weight depth weight");
    // Holds the three members while the group is empty, so that the later assignment can bring
    // them back.
    const AutoPtr<AParameterSet> kept = new AParameterSet;
    *kept = group;
    group.Clear();
    EXPECT_EQ(DrawNames(*instance), "");
    group = *kept;
    EXPECT_EQ(DrawNames(*instance), "weight depth weight");
}

// More item values than the kept rows hold are all sent, in their order.
TEST_F(ActivationTest, SendsEveryValueOfALargeItemGroup) {
    const AutoPtr<EffectInstance> instance = InstanceWith(R"(
        float4x4 a : World;  float4x4 b : WorldTranspose;  float4x4 c : WorldInverse;
        float4x4 d : WorldInverseTranspose;  float4x4 e : WorldView;  float4x4 f : WorldViewTranspose;
        float4x4 g : WorldViewInverse;  float4x4 h : WorldViewInverseTranspose;  float4x4 i : WorldViewProjection;
        float4x4 j : WorldViewProjectionTranspose;  float4x4 k : WorldViewProjectionInverse;
        float4x4 l : WorldViewProjectionInverseTranspose;  float4x4 m : TextureMatrix;)");
    EXPECT_EQ(DrawNames(*instance), "a b c d e f g h i j k l m");
    // A second draw could go by the rows that the first one kept, so it has to give all thirteen
    // as well.
    EXPECT_EQ(DrawNames(*instance), "a b c d e f g h i j k l m");
}

TEST_F(ActivationTest, SendsLightPositionsForANewSceneSchemeOrLocale) {
    // Sends a constant, since the test depends on when the call comes and not on its value.
    const auto send = [](ADrawContext&, const AParameter*& parameter, const ParameterValues*, int,
                         IParameterActivationTarget* target) { target->ActivateInt(*parameter, 0); };
    // The parameter is registered before the effect is compiled, and the semantic finds it
    // although the effect spells it in capitals. Its group joins the events of lighting and of the
    // locale, so a new scene, scheme or locale makes it due.
    Sys::ShaderParameters().Add({Intern(L"LampPosition"), send, EParameterActivationGroup::LightingLocale});
    const AutoPtr<EffectInstance> instance = InstanceWith("int lamp : LAMPPOSITION;");
    EXPECT_EQ(DrawNames(*instance), "lamp");
    EXPECT_EQ(DrawNames(*instance), "");

    mDevice->NextSceneStamp();
    EXPECT_EQ(DrawNames(*instance), "lamp");
    mContext->LocalGraphicScheme(new GraphicScheme);
    EXPECT_EQ(DrawNames(*instance), "lamp");
    ALocale locale({1e6, 0, 0});
    mContext->WorldLocale(&locale);
    EXPECT_EQ(DrawNames(*instance), "lamp");
    EXPECT_EQ(DrawNames(*instance), "");
}

TEST_F(ActivationTest, SendsEachKindOfValueWhole) {
    const AutoPtr<EffectInstance> instance = InstanceWith(R"(
        bool flags[2] = {false, true};  uint seed = 4294967295;  float2 offsets[2];
        float2x2 turn = {0, 1, -1, 0};  struct Light { float4 color; };  Light light;
        Texture2D maps[2];  SamplerState filter;  StructuredBuffer<float4> table;  RWTexture3D<uint> voxels;)");
    const vec2<float> offset(1, 2);
    vec4<float> color;
    // Sets one of the two elements of offsets; the other stays zero, and the array still goes out
    // whole.
    instance->Values().AsFloat2Array(2, &offset, 1);
    instance->Values().AsStruct(4, new StructWrapper(&color));
    const AutoPtr<TextureInstance> map = new TextureInstance(NewTexture());
    map->SamplerState(new ASamplerState);
    // This shows as the 1 in the second pair of numbers of ActivateTextureArray, at the place of
    // the second entry.
    map->SamplerState()->LinearizeSRGB(true);
    instance->Values().AsTextureInstanceArray(5, 1, map);

    // The uint 4294967295 arrives as the int with the same bits, -1. The 2 by 2 matrix fills the
    // upper left corner of an identity matrix, so the last two places of the diagonal are 1.
    EXPECT_THAT(
        Draw(*instance),
        ElementsAre("ActivateBoolArray(flags, 0, 1)", "ActivateInt(seed, -1)",
                    "ActivateFloat2Array(offsets, 1, 2, 0, 0)",
                    "ActivateMatrix(turn, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)",
                    "ActivateStruct(light, ptr, 0, 16)", "ActivateTextureArray(maps, null, ptr, 0, 1, 0, 0)",
                    "ActivateSampler(filter, null)", "ActivateBufferSRV(table, null)",
                    "ActivateTextureUAV(voxels, null)"));
    // The count takes in the empty entry of maps, but not the table or the voxels.
    EXPECT_EQ(instance->TextureCount(), 2);
    EXPECT_EQ(instance->Texture(0), nullptr);

    // A texture array is sent from the first sixteen places of the set only, and at most sixteen entries.
    std::string declarations = "Texture2D wide[20];";
    // wide has index 0 and these take 1 to 15, which puts late at index 16, past the sixteen
    // places.
    for (int i = 1; i < 16; ++i) {
        declarations += " float f" + std::to_string(i) + ";";
    }
    const AutoPtr<EffectInstance> crowded = InstanceWith(declarations + " Texture2D late[2];");
    const Texts sent = Draw(*crowded);
    ASSERT_EQ(sent.size(), 16u);
    // The name is followed by three values for each entry, so sixteen entries make 48 commas,
    // where all twenty would make 60.
    EXPECT_EQ(std::ranges::count(sent[0], ','), 3 * 16) << sent[0];
    EXPECT_EQ(sent[15], "ActivateFloat(f15, 0)");
}

// Also for an effect whose item rows every draw sends.
TEST_F(ActivationTest, SendsTexturesAgainForAnotherLevelOfDetailOrANewLoad) {
    for (const std::string rows : {"", "item"}) {
        SCOPED_TRACE(rows);
        // Puts the item row in front of the names that are due otherwise: with item as the rows,
        // "map" becomes "item map" and "" becomes "item".
        const auto sent = [&](const std::string& names) {
            return rows.empty() || names.empty() ? rows + names : rows + " " + names;
        };
        const AutoPtr<EffectInstance> instance =
            InstanceWith(rows.empty() ? "float value; Texture2D map;"
                                      : "float value; Texture2D map; float item : LineWeight;");
        const AutoPtr<ASimpleTexture> texture = NewTexture();
        instance->Values().AsTexture(1, new TextureInstance(texture));
        mContext->ActiveTextureLOD(0);
        EXPECT_EQ(DrawNames(*instance), sent("value map"));

        mContext->ActiveTextureLOD(2);
        // The texture is still the same one; the new level of detail alone makes it due, and value
        // stays out.
        EXPECT_EQ(DrawNames(*instance), sent("map"));
        EXPECT_EQ(DrawNames(*instance), sent(""));

        // Under full pressure an old texture is paged out, and the next draw has to bring it back.
        texture->DisposeOld(Sys::FrameStamp() + 1000, 1, 1.0f, 1.0f);
        // If the texture were still active, the next draw would have nothing to bring back.
        ASSERT_FALSE(texture->IsActivated());
        EXPECT_EQ(DrawNames(*instance), sent("map"));
        EXPECT_TRUE(texture->IsActivated());
        EXPECT_EQ(DrawNames(*instance), sent(""));
    }
}

// A texture of several levels binds the one nearest the level of detail of the draw.
TEST_F(ActivationTest, BindsTheLevelOfATextureNearestTheActiveDetail) {
    const AutoPtr<EffectInstance> instance = InstanceWith("Texture2D map;");
    const AutoPtr<LODTexture> levels = new LODTexture(mDevice);
    const AutoPtr<ASimpleTexture> coarse = NewTexture(), fine = NewTexture();
    // The same texture in both levels would hide a wrong choice.
    ASSERT_NE(coarse, fine);
    coarse->LODValue(0);
    fine->LODValue(4);
    levels->AddLOD(coarse);
    levels->AddLOD(fine);
    instance->Values().AsTexture(0, new TextureInstance(levels));
    // The levels are 0 and 4, so a detail of 3 is nearer to fine. Each detail differs from the one
    // before, so each draw has exactly one texture to send.
    for (const int lod : {4, 0, 3}) {
        mContext->ActiveTextureLOD(lod);
        const std::vector<DeviceCall> calls = RunDraw(*mContext, *instance);
        ASSERT_EQ(calls.size(), 1u) << lod;
        const IBaseRaster* expected = lod > 2 ? fine.Get() : coarse.Get();
        // Argument 1 is the raster, after the parameter as argument 0.
        EXPECT_EQ(std::get<const void*>(calls[0].arguments.at(1)), static_cast<const void*>(expected)) << lod;
    }
}

TEST_F(ActivationTest, ForgetsAnInstanceThatIsDestroyed) {
    AutoPtr<EffectInstance> instance = InstanceWith("float value; float item : LineWeight;");
    IRenderEffect& effect = *instance->Effect();
    Draw(*instance);
    effect.Terminate();
    effect.Restore(*mContext, false);
    // Restoring works on the instance that was active before: its item row goes out again, while
    // value, which has not changed, does not.
    EXPECT_THAT(Vyr::Test::TakeCalls(mDevice, "Activate"), ElementsAre("ActivateFloat(item, 1)"));

    effect.Terminate();
    // The instance dies between Terminate and Restore, so the effect must not hold on to its
    // address. Restoring still makes the effect the active one, but sends nothing.
    instance.Reset();
    effect.Restore(*mContext, false);
    EXPECT_THAT(Vyr::Test::TakeCalls(mDevice, "Activate"), IsEmpty());
    EXPECT_EQ(mDevice->ActiveEffect(), &effect);
}

TEST_F(ActivationTest, OverriddenStatesLastUntilTheEffectMovesOn) {
    const AutoPtr<EffectInstance> overriding = InstanceWith("");
    const AutoPtr<ARasterizerState> state = new ARasterizerState(mDevice);
    state->PointSize(5.0f, true);
    overriding->OverrideState().RasterizerState(state);
    // Read before the first draw, since the overriding state takes its place from then on.
    const float usual = mDevice->RasterizerState()->PointSize();

    Draw(*overriding);
    // Drawing the same instance again leaves its override in force.
    Draw(*overriding);
    EXPECT_EQ(mDevice->RasterizerState()->PointSize(), 5.0f);
    // An instance without overrides brings the usual state back, and so does another effect
    // further down.
    Draw(*InstanceWith(""));
    EXPECT_EQ(mDevice->RasterizerState()->PointSize(), usual);
    Draw(*overriding);
    Draw(*InstanceWith("float ofAnotherEffect;"));
    EXPECT_EQ(mDevice->RasterizerState()->PointSize(), usual);
}

// An instance of a class of the host's may put back states of its own, without any states overridden here.
TEST_F(ActivationTest, AnEffectFinishesEveryInstanceThatItMovesOnFrom) {
    // Counts the calls of Finish. The counter is mutable because Finish is const, and the base
    // version is still called, so the instance finishes as any other does.
    struct Finishing : EffectInstance {
        using EffectInstance::EffectInstance;
        void Finish(AVirtualDevice& device) const override {
            ++finished;
            EffectInstance::Finish(device);
        }
        mutable int finished = 0;
    };
    const AutoPtr<EffectInstance> other = InstanceWith("");
    IRenderEffect& effect = *other->Effect();
    const AutoPtr<Finishing> finishing = new Finishing(effect, effect.GetNextInstanceID());

    Draw(*finishing);
    Draw(*finishing);
    // The count lags one behind the draws: an instance is finished when the next draw comes, even
    // one of the same instance, or when the effect terminates.
    EXPECT_EQ(finishing->finished, 1);
    Draw(*other);
    EXPECT_EQ(finishing->finished, 2);
    Draw(*finishing);
    effect.Terminate();
    EXPECT_EQ(finishing->finished, 3);
}

// To the effect, an instance that took another's contents is another instance, though its address is the
// same.
TEST_F(ActivationTest, AnInstanceThatTakesAnothersContentsIsSentWhole) {
    const AutoPtr<EffectInstance> instance = InstanceWith("float opacity = 0.5;  float gain = 1;");
    const AutoPtr<EffectInstance> other = instance->Effect()->NewInstance();
    other->Values().AsFloat(0, 0.25f);
    Draw(*other);
    // instance is drawn last, so it is the one the effect remembers when its contents are
    // replaced.
    Draw(*instance);
    *instance = *other;
    const ParameterValues& values = instance->Values();
    EXPECT_TRUE(values.IsDirty() && values.IsDirty(0) && values.IsDirty(1)) << "whatever kept the old values";
    // The copy has a revision of its own, so whatever compares revisions can tell it from its
    // source.
    EXPECT_NE(values.Revision(), other->Values().Revision());
    // gain is 1 before and after but goes out as well, since the assignment marks the whole set.
    EXPECT_THAT(Draw(*instance), ElementsAre("ActivateFloat(opacity, 0.25)", "ActivateFloat(gain, 1)"));
    EXPECT_THAT(Draw(*instance), IsEmpty());
}

TEST_F(ActivationTest, AnEffectMayDieWithItsActiveInstance) {
    const std::string text = EffectWith("");
    AutoPtr<EffectInstance> instance = Compile(text).NewInstance();
    Draw(*instance);
    // The library lets go of the effect first and the instance goes next, yet the effect lives on
    // as the active one of the device.
    Effects().RemoveEffect(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
    instance.Reset();

    mDevice->ActiveEffect()->Terminate();
    // With Terminate the last hold on the effect is gone, so no effect object is left and the
    // device must not point to it any more.
    EXPECT_EQ(AFXEffect::NetObjectCount(), 0);
    EXPECT_EQ(mDevice->ActiveEffect(), nullptr);
}

TEST_F(ActivationTest, ACopyOfAnInstanceOwnsAllThatItHas) {
    const AutoPtr<EffectInstance> variant = InstanceWith("float instanced;");
    AutoPtr<EffectInstance> source = InstanceWith("float value;");
    source->Values().AsFloat(0, 2.0f);
    // Called for its side effect: the first call creates the override state, so the copies have
    // one to take over.
    source->OverrideState();
    source->InitNestedEffectData(*source->Effect());
    source->InstancedEffectInst(variant);
    source->Name(Intern(L"source"));
    source->IsTransparent(true);
    source->IsTranslucent(true);
    source->IsInvisible(true);
    source->IsDecal(true);
    source->VoxelConeTracingStage(EffectInstance::EVoxelConeTracingStage::ConeTracing);
    source->RequiredFeatureLevel(EFeatureLevel::Level4_5);

    const AutoPtr<EffectInstance> assigned = InstanceWith("int other;");
    // The instance starts out as its own instanced variant, a reference that the assignment has to
    // replace with the source's.
    assigned->InstancedEffectInst(assigned);
    *assigned = *source;
    const AutoPtr<EffectInstance> clone = static_cast<EffectInstance*>(source->Clone());
    // The clone has an ID of its own, and the comparison below leaves IDs out.
    EXPECT_NE(clone->InstanceID(), source->InstanceID());
    EXPECT_TRUE(clone->ValueEquals(source));
    EXPECT_TRUE(assigned->ValueEquals(source));
    // The source goes before the remaining checks, so nothing in the copies may depend on it.
    source.Reset();
    for (const EffectInstance* copy : {assigned.Get(), clone.Get()}) {
        EXPECT_TRUE(copy->IsTransparent(*mContext, nullptr));
        EXPECT_EQ(copy->Name(), Intern(L"source"));
        EXPECT_TRUE(copy->IsDecal());
        EXPECT_EQ(copy->VoxelConeTracingStage(), EffectInstance::EVoxelConeTracingStage::ConeTracing);
        EXPECT_EQ(copy->RequiredFeatureLevel(), EFeatureLevel::Level4_5);
    }

    assigned->Name(nullptr);
    // assigned has lost its name and still equals the clone, so names take no part in the
    // comparison.
    EXPECT_TRUE(assigned->ValueEquals(clone));
    // The three holders are variant itself, assigned and clone; the source has given up its share.
    EXPECT_EQ(variant->RefCount(), 3);
    // assigned began with the parameter other, but now draws with the effect of its source.
    EXPECT_THAT(Draw(*assigned), ElementsAre("ActivateFloat(value, 2)"));
    // Each mark and the values take part in the comparison, seen from either side.
    const std::function<void(EffectInstance&)> changes[] = {
        [](EffectInstance& i) { i.IsInvisible(false); },
        [](EffectInstance& i) { i.IsTransparent(false); },
        [](EffectInstance& i) { i.IsTranslucent(false); },
        [](EffectInstance& i) { i.Values().AsFloat(0, 3.0f); },
    };
    for (const auto& change : changes) {
        // Each change starts from a fresh clone, so one difference is tested at a time.
        const AutoPtr<EffectInstance> changed = static_cast<EffectInstance*>(clone->Clone());
        ASSERT_TRUE(changed->ValueEquals(clone));
        change(*changed);
        EXPECT_FALSE(changed->ValueEquals(clone));
        EXPECT_FALSE(clone->ValueEquals(changed));
    }
}

// An instance counts its own bytes and its values', and once it has one, its override state's.
TEST_F(ActivationTest, AnInstancesSizeHoldsItsValuesAndItsOverrideState) {
    const AutoPtr<EffectInstance> instance = InstanceWith("float4 tint; int count;");
    const std::uint64_t bare = instance->SizeInMemory(EMemoryScope::All);
    EXPECT_EQ(bare, sizeof(EffectInstance) + instance->Values().SizeInMemory(EMemoryScope::All));
    // The first call creates the override state, so the bare size has to be measured before it.
    const OverrideDeviceState& state = instance->OverrideState();
    EXPECT_EQ(instance->SizeInMemory(EMemoryScope::All), bare + state.SizeInMemory(EMemoryScope::All));
}

// The nested data of an instance keeps the calling thread's instance of a nested effect until it is replaced
// or cleared.
TEST_F(ActivationTest, TheNestedDataKeepsAThreadsInstanceUntilItIsReplacedOrCleared) {
    const AutoPtr<EffectInstance> owner = InstanceWith("float a;");
    owner->InitNestedEffectData(*owner->Effect());
    auto& data = dynamic_cast<NestedEffectData&>(*owner->EffectData());
    const AutoPtr<EffectInstance> replaced = InstanceWith("float b;");
    data.LocalInstance(replaced);
    const AutoPtr<EffectInstance> local = InstanceWith("float b;");
    data.LocalInstance(local);
    EXPECT_EQ(data.LocalInstance(), local);
    // The data and the variable hold local, while replaced is back to its variable alone.
    EXPECT_EQ(local->RefCount(), 2);
    EXPECT_EQ(replaced->RefCount(), 1);
    // Both marks are cleared so that SetDirty shows which of the two instances it reaches.
    replaced->Values().ClearDirty();
    local->Values().ClearDirty();
    data.SetDirty();
    EXPECT_FALSE(replaced->Values().IsDirty()) << "replaced, no longer the data's";
    EXPECT_TRUE(local->Values().IsDirty());
    // The owner's marks pass to the thread's instance, once.
    for (const bool ownerDirty : {true, false}) {
        // In the second round the owner is unmarked and must leave the instance unmarked. After
        // either round the owner has no mark left, so the same change cannot be passed on twice.
        owner->Values().SetIsDirty(ownerDirty);
        local->Values().ClearDirty();
        data.TakeDirtyMarks(*owner);
        EXPECT_EQ(local->Values().IsDirty(), ownerDirty);
        EXPECT_FALSE(owner->Values().IsDirty());
    }

    // The call goes to the owner but empties its nested data, which gives up its hold on local.
    owner->ClearThreadSpecificInstances();
    EXPECT_EQ(data.LocalInstance(), nullptr);
    EXPECT_EQ(local->RefCount(), 1);
    local->Values().ClearDirty();
    data.SetDirty();
    EXPECT_FALSE(local->Values().IsDirty()) << "no longer the data's";

    // The data owns the back-end's constants: a new cache deletes the one before, and the data its last.
    struct Constants : IInstanceConstantsCache {
        explicit Constants(int& deleted) : deleted(deleted) {}
        ~Constants() override { ++deleted; }
        int& deleted;
    };
    int deleted = 0;
    auto* first = new Constants(deleted);
    data.ConstantsCache(first);
    // Handing in the cache that the data already has must not delete it.
    data.ConstantsCache(first);
    EXPECT_EQ(deleted, 0);
    data.ConstantsCache(new Constants(deleted));
    EXPECT_EQ(deleted, 1);
    {
        // At the end of the block this instance dies, its data with it, and the data deletes its
        // cache, which makes the second deletion.
        const AutoPtr<EffectInstance> other = InstanceWith("float c;");
        other->InitNestedEffectData(*other->Effect());
        dynamic_cast<NestedEffectData&>(*other->EffectData()).ConstantsCache(new Constants(deleted));
    }
    EXPECT_EQ(deleted, 2);
}

TEST_F(ActivationTest, PatchesOfUpToThreePointsAreDrawnAsLists) {
    IRenderEffect& effect = Compile(EffectWith(""));
    // The position is the type asked about: 0 to 7 come back unchanged, 12, 13 and 14 give 1, 2
    // and 4, and 8 to 11 and 15 give 0.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 1, 2, 4, 0};
    for (int type = 0; type < std::ssize(expected); ++type) {
        EXPECT_EQ(ToBits(effect.RequiredPrimitiveType(EPrimitiveType{type}, nullptr)), expected[type]);
    }
}

} // namespace
} // namespace Vyr::Devices
