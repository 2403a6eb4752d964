// The system parameters that carry the tables of the multi-draw materials to their programs. They sit with
// the materials, since the effects' registry knows the material classes only through these rows.

#include "effects/parameters/SystemParameterRows.h"
#include "vyr/materials/MultiDrawMaterialEffects.h"
#include "vyr/states/StateCaches.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace Vyr::Devices {
namespace {

using EGroup = EParameterActivationGroup;

template <class Instance>
const Instance* ActiveInstance(const IEffectDrawContext& context) {
    // Null comes back when no instance is active, and the senders below then make no call on the
    // target.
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
    // Initialised to null, so slots past the last collected texture are passed as null rather than
    // left out.
    std::array<IBaseRaster*, kSlots> rasters{};
    // One array of false serves as both the linearise and the multi-sampled flags, since the basic
    // material sets neither.
    const std::array<bool, kSlots> off{};
    // With fewer textures than slots the loop ends early and the remaining slots stay null; with
    // more, this limit keeps the index inside the array.
    const int count = std::min(instance->TexturesSize(), kSlots);
    for (int i = 0; i < count; ++i) {
        const TextureInstance* texture = instance->Textures()[static_cast<std::size_t>(i)];
        // A null entry becomes a null raster. The others are looked up on every send, because the
        // raster depends on the level of detail that the context is drawing with.
        rasters[static_cast<std::size_t>(i)] =
            texture ? texture->TheTextureByLOD(context.ActiveTextureLOD()) : nullptr;
    }
    sink.target.ActivateTextureArray(sink.parameter, rasters.data(), off.data(), off.data(), kSlots);
}

void SendBasicSampler(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveBasic(context)) {
        // One sampler serves the whole array, that of the first texture. The size is tested first
        // because front() on an empty vector is undefined. An empty list or a null first entry
        // sends a null sampler.
        const TextureInstance* first = instance->TexturesSize() > 0 ? instance->Textures().front() : nullptr;
        sink.target.ActivateSampler(sink.parameter, first ? first->SamplerState() : nullptr);
    }
}

const MultiDrawSorbelMaterialEffectInstance* ActiveSorbel(const IEffectDrawContext& context) {
    return ActiveInstance<MultiDrawSorbelMaterialEffectInstance>(context);
}

// The binding is where a changed table reaches the device.
void SendSorbelMaterials(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveSorbel(context)) {
        // The upload has to come before the binding, so that the draw reads the current records.
        // For an unchanged table updateMaterialBuffer returns at once.
        instance->updateMaterialBuffer();
        sink.target.ActivateBufferSRV(sink.parameter, instance->MaterialBuffer());
    }
}

// Without a device there is no cache to take the sampler from.
void SendMapSampler(const IEffectDrawContext& context, ParameterSink sink) {
    // The instance is tested although none of its values is used, so that the row stays silent for
    // other materials.
    if (ActiveSorbel(context) && context.HasVirtualDevice()) {
        static UString* const name = Intern(L"LinearWrap");
        sink.target.ActivateSampler(sink.parameter,
                                    context.VirtualDevice().Caches().SamplerStates().Acquire(name));
    }
}

void SendIBLConfig(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveSorbel(context)) {
        // ComputeSpecializationKey refreshes mIBLConfig from the scheme's maps, so it has to run
        // with a context before this row for the bits to fit the draw.
        sink.target.ActivateInt(sink.parameter, static_cast<int>(instance->IBLConfig()));
    }
}

/// The rasters of a list with their flags; no call for an empty list.
void SendRasters(ParameterSink sink, const std::vector<IBaseRaster*>& rasters,
                 const std::vector<bool>& linearize, const std::vector<bool>& multiSampled) {
    if (rasters.empty()) {
        return;
    }
    // std::vector<bool> has no storage to point at.
    const std::vector<char> linear(linearize.begin(), linearize.end()),
        multi(multiSampled.begin(), multiSampled.end());
    std::unique_ptr<bool[]> flags(new (std::nothrow) bool[2 * rasters.size()]);
    // One block carries both flag lists, the linearise flags first and the multi-sampled ones
    // after them. For three rasters, entries 0 to 2 are linearise flags and 3 to 5 multi-sampled
    // ones. Where a flag list is shorter than the rasters, the lacking entries read as false.
    for (std::size_t i = 0; i < rasters.size(); ++i) {
        flags[i] = i < linear.size() && linear[i];
        flags[rasters.size() + i] = i < multi.size() && multi[i];
    }
    // The second flag pointer starts rasters.size() entries in, where the multi-sampled half
    // begins. The flags are freed when this function returns, so the target must not keep the
    // pointers.
    sink.target.ActivateTextureArray(sink.parameter, rasters.data(), flags.get(),
                                     flags.get() + rasters.size(), static_cast<int>(rasters.size()));
}

void SendColorTextures(const IEffectDrawContext& context, ParameterSink sink) {
    // The three lists run in step, since AddSourceColorTexture appends to them together.
    if (const auto* instance = ActiveSorbel(context)) {
        SendRasters(sink, instance->ColorTextureArray(), instance->ColorLinearizeSRGBArray(),
                    instance->ColorMultiSampledArray());
    }
}

// Bump maps are bound with every linearise flag set and none multi-sampled.
void SendBumpTextures(const IEffectDrawContext& context, ParameterSink sink) {
    if (const auto* instance = ActiveSorbel(context)) {
        // Both flag lists are built to the raster count, because SendRasters would read a lacking
        // linearise flag as false.
        const std::size_t count = instance->BumpTextureArray().size();
        SendRasters(sink, instance->BumpTextureArray(), std::vector<bool>(count, true),
                    std::vector<bool>(count, false));
    }
}

/// A row that sends one of the Sorbel instance's parallel lists, when it is not empty.
template <auto List, auto Activate>
void SendSorbelList(const IEffectDrawContext& context, ParameterSink sink) {
    // List and Activate are member pointers fixed at compile time, so each instantiation is a
    // plain function that ActivationRow can take as a template argument. The element type of the
    // list has to fit what Activate expects.
    if (const auto* instance = ActiveSorbel(context)) {
        const auto& values = (instance->*List)();
        // For an empty list no call is made, so this row leaves the parameter as it was.
        if (!values.empty()) {
            (sink.target.*Activate)(sink.parameter, values.data(), static_cast<int>(values.size()));
        }
    }
}

using Sorbel = MultiDrawSorbelMaterialEffectInstance;
using Target = IParameterActivationTarget;

// Sent on every draw: batches of one scene share the one variant, and each brings its own tables.
constexpr SystemParameterRow kRows[] = {
    ActivationRow<SendBasicMaterials>(L"multidrawbasicmaterialarray", EGroup::Item),
    ActivationRow<SendBasicTextures>(L"multidrawbasetexturearray", EGroup::Item),
    ActivationRow<SendBasicSampler>(L"multidrawbasicbasetexturesampler", EGroup::Item),

    ActivationRow<SendSorbelMaterials>(L"multidrawsorbelmaterialarray", EGroup::Item),
    ActivationRow<SendColorTextures>(L"multidrawsorbelcolortexturearray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::ColorTransformArray, &Target::ActivateMatrixArray>>(
        L"multidrawsorbelcolortransformarray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::ColorBrightnessArray, &Target::ActivateFloat3Array>>(
        L"multidrawsorbelcolorbrightnessarray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::ColorInvertArray, &Target::ActivateIntArray>>(
        L"multidrawsorbelcolorinvertarray", EGroup::Item),
    ActivationRow<SendBumpTextures>(L"multidrawsorbelbumptexturearray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::BumpTransformArrayArray, &Target::ActivateMatrixArray>>(
        L"multidrawsorbelbumptransformarray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::BumpOffsetArray, &Target::ActivateFloat2Array>>(
        L"multidrawsorbelbumpmapoffsetarray", EGroup::Item),
    ActivationRow<SendSorbelList<&Sorbel::BumpInvertArray, &Target::ActivateIntArray>>(
        L"multidrawsorbelbumpmapinvertarray", EGroup::Item),
    ActivationRow<SendMapSampler>(L"multidrawmapsampler", EGroup::Item),
    ActivationRow<SendIBLConfig>(L"iblconfig", EGroup::Item),
};

} // namespace

// The rows have static storage, so the span stays valid for the life of the program and the caller
// need not copy them.
std::span<const SystemParameterRow> MultiDrawMaterialParameterRows() {
    return kRows;
}

} // namespace Vyr::Devices
