/*
 * Draws SwitchedEffect instances and checks which variant is chosen, which values reach it and
 * when variants are built, reused or given up. An instance's value 0 is the key and its value 1
 * the opacity, so most tests write one of these, draw, and compare the calls that the draw
 * produced. The others turn to the lifetime of effects, their counterparts on another device, the
 * table used directly, and the cost of steady drawing.
 */
#include "effects/SwitchedEffect.h"
#include "support/TestAllocator.h"
#include "vyr/buffers/VertexFormat.h"

#include <cstring>

namespace Vyr::Devices {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class SpecializationTest : public EffectTest {
protected:
    // Members are initialised in the order of their declaration, so the effect has to stand before
    // the instance made from it.
    const AutoPtr<SwitchedEffect> mEffect = new SwitchedEffect(*mDevice);
    const AutoPtr<EffectInstance> mInstance = mEffect->NewInstance();
};

TEST_F(SpecializationTest, DrawsThroughTheVariantOfTheKey) {
    // No variant is chosen before the first draw, hence no passes.
    EXPECT_EQ(mEffect->GetPassCount(*mContext), 0);
    EXPECT_THAT(Draw(*mInstance), ElementsAre("ActivateFloat(opacity, 1)"));
    // Nothing changed since the draw before, so no value is sent.
    EXPECT_THAT(Draw(*mInstance), IsEmpty());
    // The device knows the outer effect as the active one, not the variant behind it.
    EXPECT_EQ(mDevice->ActiveEffect(), mEffect);
    const std::uint64_t plain = mEffect->SortKey();

    mInstance->Values().AsFloat(1, 0.5f);
    EXPECT_THAT(Draw(*mInstance), ElementsAre("ActivateFloat(opacity, 0.5)"));
    mInstance->Values().AsInt(0, SwitchedEffect::Tinted);
    EXPECT_THAT(Draw(*mInstance),
                ElementsAre("ActivateFloat3(tint, 1, 0, 0)", "ActivateFloat(opacity, 0.5)"));
    EXPECT_NE(mEffect->SortKey(), plain);
    mInstance->Values().AsInt(0, 0);
    // The plain variant already drew with 0.5, but the switch back to it sends the value again.
    EXPECT_THAT(Draw(*mInstance), ElementsAre("ActivateFloat(opacity, 0.5)"));
    // Keys 0 and 1 were used, and the return to 0 found its variant in the table instead of adding
    // a third.
    EXPECT_EQ(mEffect->Table().Count(), 2);

    int count = 0;
    const KStringA* macros = mEffect->Table().GetMacros(count);
    ASSERT_EQ(count, 3);
    EXPECT_STREQ(macros[0].Text(), "TINTED");
    EXPECT_STREQ(macros[2].Text(), "BROKEN");
    UString* const* semantics = mEffect->Table().GetSemantics(count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(semantics[0], Intern(L"opacity"));
}

// A steady draw translates no value; one that the instance leaves to the effect, changed in the effect's
// parameter, has the next draw translate them all.
TEST_F(SpecializationTest, OnlyAChangedEffectValueHasEveryValueTranslated) {
    Draw(*mInstance);
    // The first draw translates everything itself, so the count is taken after it.
    const int whole = mEffect->mWholeTranslations;
    EXPECT_THAT(Draw(*mInstance), IsEmpty());
    EXPECT_EQ(mEffect->mWholeTranslations, whole);
    mEffect->Parameters()[1]->AsFloat(0.75f);
    EXPECT_THAT(Draw(*mInstance), ElementsAre("ActivateFloat(opacity, 0.75)"));
    EXPECT_EQ(mEffect->mWholeTranslations, whole + 1);
}

// A restored effect takes the device back and brings its variant back with the values it drew last; copies of
// an instance keep the key it was last drawn with.
TEST_F(SpecializationTest, ARestoreBringsTheVariantBackAndCopiesKeepTheLastKey) {
    mInstance->Values().AsInt(0, SwitchedEffect::Tinted);
    mInstance->Values().AsFloat(1, 0.5f);
    Draw(*mInstance);
    const AutoPtr<EffectInstance> other = InstanceWith("float other;");
    // Another effect has to take the device first, or the restore would have nothing to win back.
    Draw(*other);
    EXPECT_NE(mDevice->ActiveEffect(), mEffect);

    mEffect->Restore(*mContext, false);
    EXPECT_EQ(mDevice->ActiveEffect(), mEffect);
    // The pass is activated without a new draw, so the variant must already be in place again.
    mEffect->ActivatePass(*mContext, 0);
    EXPECT_EQ(mEffect->GetActivePass(*mContext), 0) << "what the pass counter sends";
    mEffect->PassesFinished(*mContext);
    EXPECT_EQ(mEffect->GetActivePass(*mContext), IRenderEffect::NO_PASS);
    EXPECT_THAT(TextsOf(Vyr::Test::Diag(mDevice).TakeCalls()), ElementsAre("BeginPass(Main, 0)"));

    const auto& drawn = static_cast<const ASpecializationEffectInstance&>(*mInstance);
    const AutoPtr<ASpecializationEffectInstance> clone =
        static_cast<ASpecializationEffectInstance*>(drawn.Clone());
    const AutoPtr<ASpecializationEffectInstance> assigned =
        static_cast<ASpecializationEffectInstance*>(mEffect->NewInstance());
    *assigned = drawn;
    EXPECT_EQ(clone->LastKey(), drawn.LastKey());
    EXPECT_EQ(assigned->LastKey(), drawn.LastKey());
    EXPECT_TRUE(assigned->ValueEquals(&drawn));
    // A key other than zero shows that the equal keys above were copied and are not just those of
    // instances never drawn.
    EXPECT_NE(drawn.LastKey(), 0);
}

// An effect that only its owner holds is disposed of once it is old enough.
TEST_F(SpecializationTest, AnEffectHeldOnlyByItsOwnerAgesOut) {
    const AutoPtr<SwitchedEffect> effect = new SwitchedEffect(*mDevice);
    const int now = Sys::FrameStamp();
    EXPECT_FALSE(effect->DisposeOld(now, 1, 1.0f, 1.0f));
    EXPECT_TRUE(effect->DisposeOld(now + 5, 1, 1.0f, 1.0f));
    // A second reference makes the same call, at the same frame stamp, answer false instead of
    // true.
    const AutoPtr<IRenderEffect> user = effect.Get();
    EXPECT_FALSE(effect->DisposeOld(now + 5, 1, 1.0f, 1.0f));
}

TEST_F(SpecializationTest, DefinitionsArePartOfAVariant) {
    mInstance->Values().AsInt(0, SwitchedEffect::Count);
    // A macro that the key switches on without a definition has the value 1.
    EXPECT_THAT(Draw(*mInstance), testing::Contains("ActivateInt(count, 1)"));

    // The first belongs to a macro that the key leaves undefined.
    mEffect->mDefinitions = new MacroDefinitionList;
    mEffect->mDefinitions->AddDefinition(SwitchedEffect::Tinted, "5");
    mEffect->mDefinitions->AddDefinition(SwitchedEffect::Count, "7");
    // The key is still 2, so only the definition list can have led to another variant, one with
    // COUNT as 7.
    EXPECT_THAT(Draw(*mInstance), testing::Contains("ActivateInt(count, 7)"));

    mEffect->mDefinitions = nullptr;
    EXPECT_THAT(Draw(*mInstance), IsEmpty());
    EXPECT_EQ(mEffect->Table().GetSpecializedEffect(SwitchedEffect::Count, 0, nullptr)->DefinitionList(),
              nullptr);
}

TEST_F(SpecializationTest, AVariantThatFailsIsTriedAgain) {
    mInstance->Values().AsInt(0, SwitchedEffect::Broken);
    // The second round must report the same messages: a failure is not remembered, and each draw
    // tries to build the variant again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THAT(Draw(*mInstance), IsEmpty());
        EXPECT_THAT(Messages(), ElementsAre(HasSubstr("broken"), "Failed to update effect."));
        EXPECT_EQ(mEffect->GetPassCount(*mContext), 0);
    }
    // Asking for the vertex format tries the variant too. It gets a format without fields and one
    // message, since the update that adds the second is not involved.
    EXPECT_EQ(mInstance->RequiredVertexFormat(nullptr).FieldCount(), 0);
    EXPECT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Effects().Count(), 0);
}

TEST_F(SpecializationTest, TheSecondKeySelectsAmongThreeOrMoreRecords) {
    const std::pair<const char*, EShaderType> stages[] = {
        {"float v; float4 Main() : SV_Position { return v; }", EShaderType::Vertex},
        {"float g; void Main() {}", EShaderType::Geometry},
        {"float p; float4 Main() : SV_Target { return p; }", EShaderType::Pixel},
    };
    std::vector<ShaderSource> records;
    for (const auto& [text, stage] : stages) {
        // The record only points at the text, which is a literal and so outlives it.
        records.push_back(
            {text, static_cast<int>(std::strlen(text)), {}, InternA(text), EShaderSourceKind::Stage, stage});
        records.back().EntryNames.Add(InternA("Main"));
    }
    UString* const semantics[] = {Intern(L"Absent")};
    const auto has = [&](int recordCount, const wchar_t* parameter) {
        SpecializedEffectTable table(*mDevice, records.data(), recordCount, nullptr, 0, semantics, 1);
        // Bits 0 and 2 of the second key are set. With three records they choose the vertex and
        // pixel stages and leave out geometry. With two records the key is not applied, so the
        // geometry stage stays although bit 1 is clear.
        const SpecializedEffect copy = *table.GetSpecializedEffect(0, 0b101, nullptr);
        // No stage has a parameter with this semantic, which the table records as index -1.
        EXPECT_EQ(copy.ParameterIndices()[0], -1);
        return copy.Effect()->Parameters().Contains(Intern(parameter));
    };
    EXPECT_TRUE(has(2, L"g"));
    EXPECT_FALSE(has(3, L"g"));
    EXPECT_TRUE(has(3, L"p"));
}

TEST_F(SpecializationTest, EffectsWithoutANameStayApartOnAnotherDevice) {
    AVirtualDevice& other = *CreateDevice(DeviceNames::Null());
    const AutoPtr<IRenderEffect> second = new SwitchedEffect(*mDevice);
    IRenderEffect* equivalent = mInstance->Effect(other);
    EXPECT_EQ(equivalent->VirtualDevice(), &other);
    // The counterpart is kept: asking again answers the same effect and does not create another.
    EXPECT_EQ(mInstance->Effect(other), equivalent);
    // Both effects are of one class and have no name, so a lookup by either would wrongly let them
    // share a counterpart.
    EXPECT_NE(second->DefaultInstance().Effect(other), equivalent);
}

TEST_F(SpecializationTest, SteadyDrawsAllocateNothingAndRecordTheirFrame) {
    AVirtualDevice* device = CreateDevice(DeviceNames::Null());
    const AutoPtr<ADrawContext> context = new ADrawContext(device);
    const AutoPtr<IRenderEffect> effect = new SwitchedEffect(*device);
    // Two instances share one effect, so each round also covers the change from one instance to
    // the other.
    const AutoPtr<EffectInstance> instances[] = {effect->NewInstance(), effect->NewInstance()};
    const auto drawAll = [&](float opacity) {
        for (const AutoPtr<EffectInstance>& instance : instances) {
            instance->Values().AsFloat(1, opacity);
            effect->Activate(*context, false);
            instance->Apply(*context);
        }
        effect->Terminate();
    };
    // This first round builds what later draws reuse, and therefore runs before allocations are
    // counted.
    drawAll(0.25f);

    const Vyr::Test::TestAllocator allocator;
    // The opacity differs from the round before, so the count covers a draw that really has a
    // value to pass on.
    drawAll(0.5f);
    EXPECT_EQ(allocator.Allocations(), 0);

    // Each use is stamped with its frame, by which caches age what goes unused.
    const int frame = Sys::NextFrameStamp();
    drawAll(0.75f);
    for (const AutoPtr<EffectInstance>& instance : instances) {
        EXPECT_EQ(instance->FrameStamp(), frame);
    }
}

} // namespace
} // namespace Vyr::Devices
