// The split of a scheme's lights into groups that a fragment effect can compile, one group per pass.

#include "foundation/NewOrNull.h"
#include "vyr/fragments/FragmentEffect.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/lights/LightSet.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <algorithm>
#include <memory>

namespace Vyr::Devices {
namespace {

/// The most lights that one compiled effect is asked to take.
constexpr int kMaxLightsPerSet = 8;

/// The sorted positions of the scheme's instances that are not lights, which every pass draws.
std::unique_ptr<LightSet> UnlitSet(GraphicScheme& scheme) {
    auto set = MakeUnique<LightSet>();
    for (int i = 0; i < scheme.InstanceCount(); ++i) {
        AFragmentInstance* instance = scheme.Instance(i);
        if (!InterfaceCast<LightInstance>(instance)) {
            if (const int position = scheme.GetSortedIndex(instance); position >= 0) {
                set->Add(position);
            }
        }
    }
    return set;
}

} // namespace

LightSetList* AFragmentEffect::CreateLightSets(GraphicScheme* scheme) {
    if (!scheme || scheme->LightCount() == 0 || !mMaterial) {
        return nullptr;
    }
    const auto& defaults = static_cast<const AFragmentEffectInstance&>(DefaultInstance());
    UString* schemeKey = scheme->CompositeKey();
    UString* effectKey = defaults.Key(0, *mMaterial, nullptr);
    if (LightSetList* known = GraphicScheme::QueryLightSets(schemeKey, effectKey)) {
        return known;
    }

    // Disabled lights are not sorted, and take no position. The sorted list starts with the lights, those
    // that cast shadows first.
    const int lightCount = scheme->ShadowedLightCount() + scheme->NativeLightCount();
    const int firstLight =
        scheme->ShadowedLightCount() > 0 ? scheme->ShadowedLightStart() : scheme->NativeLightStart();
    const std::unique_ptr<LightSet> unlit = UnlitSet(*scheme);
    AVirtualDevice& device = *VirtualDevice();
    EffectCache& effects = device.Caches().Effects();

    auto* list = new LightSetList;
    int done = 0;
    int batch = std::min(lightCount, kMaxLightsPerSet);
    do {
        auto set = MakeUnique<LightSet>(*unlit);
        for (int j = 0; j < batch; ++j) {
            set->Add(firstLight + done + j);
        }
        set->SortIndices(*scheme);
        scheme->NameLightSet(*set);
        scheme->ActivateLightSet(set.get());
        scheme->UpdateActivateCompositeKey(device.SceneStamp());
        IRenderEffect* effect = nullptr;
        {
            // A group that fails is tried again smaller; its messages must not stop the host.
            const bool dialogs = ObjModel::WarningDialogEnabled();
            const ScopeExit restore([&] {
                scheme->ActivateLightSet(nullptr);
                ObjModel::WarningDialogEnabled(dialogs);
            });
            ObjModel::WarningDialogEnabled(false);
            effect = effects.Acquire(mMaterial, defaults, scheme, nullptr, nullptr);
        }
        // The error effect stands in for a text the device refused: the group did not compile.
        if (effect && effect != effects.ErrorEffect()) {
            if (LightSet* kept = set.release(); !list->Add(kept)) {
                delete kept;
            }
            done += batch;
            batch = std::min(lightCount - done, kMaxLightsPerSet);
        } else {
            batch /= 2;
        }
    } while (batch != 0 && done < lightCount);

    GraphicScheme::AddLightSets(schemeKey, effectKey, list);
    return list;
}

} // namespace Vyr::Devices
