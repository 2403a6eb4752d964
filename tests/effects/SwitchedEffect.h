/*
 * Builds variants of one small shader text from macros and hands them a single value, for tests of
 * the specialisation base class. Update passes the instance's key to the base, which selects the
 * variant and supplies a nested instance; the variant's effect is then updated with that.
 * TranslateValues carries the opacity across.
 */
#pragma once

#include "effects/EffectFixture.h"
#include "vyr/effects/SpecializationEffect.h"

namespace Vyr::Devices {

/// The least specialisation effect: an instance's first value is its key, and its second goes to the variant.
class SwitchedEffect : public ASpecializationEffect {
public:
    // Each constant is the bit of the macro at the same place in `macros`: Broken is 4, bit 2, for
    // macros[2]. Both orders must change together.
    enum EMacro { Tinted = 1, Count = 2, Broken = 4 };

    explicit SwitchedEffect(AVirtualDevice& device) : ASpecializationEffect(device) {
        // Static, so the text is composed once and its characters stay valid for every later
        // effect.
        static const std::string text = EffectWith(R"(
            #ifdef TINTED
            float3 tint = {1, 0, 0};
            #endif
            #ifdef COUNT
            int count = COUNT;
            #endif
            #ifdef BROKEN
            #error broken
            #endif
            float opacity : Opacity;)");
        static const KStringA macros[] = {"TINTED", "COUNT", "BROKEN"};
        static UString* const semantics[] = {Intern(L"opacity")};
        InitializeSpecializationTable(text.data(), static_cast<int>(text.size()), macros, 3, semantics, 1,
                                      InternA("Switched"));
        // The order fixes the indices used below: 0 is the key, 1 the opacity.
        Parameters().Add(new AParameter(Intern(L"Key"), 0, true, false));
        Parameters().Add(new AParameter(Intern(L"Opacity"), 1.0f, true, false));
    }

    using ASpecializationEffect::GetConstantBuffer;
    using ASpecializationEffect::Table;

    EffectInstance* NewInstance() override {
        return new ASpecializationEffectInstance(*this, GetNextInstanceID());
    }
    IRenderEffect* CloneEffect(AVirtualDevice& device) override { return new SwitchedEffect(device); }

    AVertexFormat& RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet*) override {
        return RequiredVertexFormatForKey(instance->Values().AsInt(0), 0, mDefinitions);
    }

    void Update(ADrawContext& context, const EffectInstance& instance) override {
        AutoPtr<EffectInstance> nested;
        // Without a variant there is no nested instance to update, so a failure ends here.
        if (UpdateSpecialization(nested, context, static_cast<const ASpecializationEffectInstance&>(instance),
                                 instance.Values().AsInt(0), 0, mDefinitions)) {
            CurrentVariant()->Effect()->Update(context, *nested);
        }
    }

    AutoPtr<MacroDefinitionList> mDefinitions;
    /// How often every value was translated at once.
    int mWholeTranslations = 0;

private:
    void TranslateValues(ADrawContext&, const EffectInstance& source, EffectInstance& target,
                         bool all) override {
        mWholeTranslations += all;
        if (all || source.Values().IsDirty(1)) {
            // The index comes from the variant's own list, whose entry 0 belongs to the only
            // semantic, opacity. The read falls back on the effect's parameter if the instance has
            // no value.
            target.Values().AsFloat(CurrentVariant()->ParameterIndices()[0], source.Values().AsFloat(1));
        }
    }
};

} // namespace Vyr::Devices
