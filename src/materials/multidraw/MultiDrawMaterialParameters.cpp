// The system parameters that carry the tables of the multi-draw materials to their programs. They sit with
// the materials, since the effects' registry knows the material classes only through these rows.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>

namespace Vyr::Devices {
namespace {

using EGroup = EParameterActivationGroup;

template <class Instance>
const Instance* ActiveInstance(const IEffectDrawContext& context) {
    const EffectInstance* active = context.ActiveEffectInstance();
    return active ? InterfaceCast<const Instance>(active) : nullptr;
}

const MultiDrawBasicMaterialEffectInstance* ActiveBasic(const IEffectDrawContext& context) {
    return ActiveInstance<MultiDrawBasicMaterialEffectInstance>(context);
}

void SendBasicMaterials(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveBasic(context)) {
        sink.target.ActivateStruct(sink.parameter, instance->MaterialsPointer(), 0, instance->MaterialSize());
    }
}

// Always the program's full array; textures beyond it are not bound.
void SendBasicTextures(const IEffectDrawContext& context, ParameterSink sink) {
    const auto* instance = ActiveBasic(context);
    if (!instance) {
        return;
    }
    constexpr int kSlots = MultiDrawBasicMaterialEffect::kTextureCount;
    std::array<IBaseRaster*, kSlots> rasters{};
    const std::array<bool, kSlots> off{};
    const int count = std::min(instance->TexturesSize(), kSlots);
    for (int i = 0; i < count; ++i) {
        const TextureInstance* texture = instance->Textures()[static_cast<std::size_t>(i)];
        rasters[static_cast<std::size_t>(i)] =
            texture ? texture->TheTextureByLOD(context.ActiveTextureLOD()) : nullptr;
    }
    sink.target.ActivateTextureArray(sink.parameter, rasters.data(), off.data(), off.data(), kSlots);
}

void SendBasicSampler(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveBasic(context)) {
        const TextureInstance* first = instance->TexturesSize() > 0 ? instance->Textures().front() : nullptr;
        sink.target.ActivateSampler(sink.parameter, first ? first->SamplerState() : nullptr);
    }
}

constexpr SystemParameterRow kRows[] = {
    ActivationRow<SendBasicMaterials>(L"multidrawbasicmaterialarray", EGroup::Lighting),
    ActivationRow<SendBasicTextures>(L"multidrawbasetexturearray", EGroup::Lighting),
    ActivationRow<SendBasicSampler>(L"multidrawbasicbasetexturesampler", EGroup::Lighting),
};

} // namespace

std::span<const SystemParameterRow> MultiDrawMaterialParameterRows() {
    return kRows;
}

} // namespace Vyr::Devices
