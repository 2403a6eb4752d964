#pragma once

#include "vyr/effects/RenderEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"

namespace Vyr::Test {

/// An effect that draws nothing itself and splits a scheme's lights into sets of so many, in the order of the
/// scheme's sorted instances. Like the effects that light materials, it computes the sets of a scheme key
/// once and files them in the light-set table under that key and its own; it counts each computation.
class LightSplitter : public Devices::ARenderEffect {
public:
    LightSplitter(Devices::AVirtualDevice& device, Objects::UString* key, int perSet)
        : ARenderEffect(device), mKey(key), mPerSet(perSet) {
        PassCount(1);
    }

    Devices::LightSetList* CreateLightSets(Devices::GraphicScheme* scheme) override {
        using namespace Devices;
        UString* const schemeKey = scheme->CompositeKey();
        if (LightSetList* found = GraphicScheme::QueryLightSets(schemeKey, mKey)) {
            return found;
        }
        ++mComputed;
        auto* sets = new LightSetList;
        const _ArrayList<AFragmentInstance*>& sorted = scheme->GetSortedInstanceTable();
        LightSet* set = nullptr;
        for (int i = 0; i < sorted.Count(); ++i) {
            if (!dynamic_cast<LightInstance*>(sorted[i])) {
                continue;
            }
            if (!set || set->Count() == mPerSet) {
                set = new LightSet;
                sets->Add(set);
            }
            set->Add(i);
        }
        for (int i = 0; i < sets->Count(); ++i) {
            (*sets)[i]->SortIndices(*scheme);
        }
        GraphicScheme::AddLightSets(schemeKey, mKey, sets);
        return sets;
    }

    Objects::UString* Key() const { return mKey; }
    int Computed() const { return mComputed; }
    int PassesDrawn() const { return mPassesDrawn; }

    Devices::AVertexFormat& RequiredVertexFormat(const Devices::EffectInstance*,
                                                 Devices::ShaderStageSet*) override {
        return DefaultVertexFormat();
    }
    void Activate(Devices::ADrawContext&, bool) override {}
    void Update(Devices::ADrawContext&, const Devices::EffectInstance&) override {}
    void ActivatePass(Devices::ADrawContext&, int) override { ++mPassesDrawn; }
    Devices::IRenderEffect* CloneEffect(Devices::AVirtualDevice&) override { return nullptr; }

private:
    Objects::UString* const mKey;
    const int mPerSet;
    int mComputed = 0;
    int mPassesDrawn = 0;
};

} // namespace Vyr::Test
