#include "vyr/fragments/FragmentEffect.h"

#include "vyr/buffers/VertexFormat.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectKeys.h"
#include "vyr/fragments/EffectEx.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/fragments/MaterialInstance.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/objects/ClassFactory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/Sys.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"
#include "vyr/system/caches/FormatCache.h"

#include <typeinfo>

namespace Vyr::Devices {
namespace {

UString* EmptyKey() {
    return VYR_NAME(L"");
}

UString* StageKeyOf(const ShaderStageSet* stages) {
    return stages ? stages->CompositeKey() : EmptyKey();
}

} // namespace

AFragmentEffect::AFragmentEffect(AVirtualDevice& device) : ARenderEffect(device), mStageKey(EmptyKey()) {}

AFragmentEffect::~AFragmentEffect() {
    mMaterial.Reset();
    // The effect cache keeps the compiled effect, which must not stay active for the next effect that uses
    // it.
    if (IRenderEffect* compiled = IsActive() ? mActiveEffect.Get() : nullptr) {
        compiled->Terminate();
    }
    mActiveEffect.Reset();
}

void AFragmentEffect::Initialize(AFragment* pixel, AFragment* normal, AFragment* normal2, AFragment* vertex,
                                 AFragment* geometry, AFragment* gloss, AFragment* gloss2,
                                 AFragment* rotationAngle, AFragment* rotationAngle2, AFragment* reflectance,
                                 AFragment* reflectance2, AFragment* roughness, AFragment* roughness2,
                                 AFragment* anisotropy, AFragment* anisotropy2) {
    if (!pixel || mMaterial) {
        return;
    }
    mFragmentName = pixel->Name();
    mStageKey = EmptyKey();
    mMaterial = new MaterialInstance(pixel, normal, normal2, vertex, geometry, gloss, gloss2, rotationAngle,
                                     rotationAngle2, reflectance, reflectance2, roughness, roughness2,
                                     anisotropy, anisotropy2);
    TakeMaterialParameters();
    InitializeTextureIndexMap();
}

void AFragmentEffect::TakeMaterialParameters() {
    mMaterial->StampModified(AFragmentInstanceBase::WHOLE_INSTANCE, VirtualDevice()->SceneStamp());
    Parameters().Clear();
    Parameters().Add(mMaterial->BuildParameters());
}

void AFragmentEffect::ReInitialize() {
    if (mMaterial) {
        TakeMaterialParameters();
        ReInitializeTextureIndexMap();
    }
}

IRenderEffect* AFragmentEffect::CloneEffect(AVirtualDevice& device) {
    return CloneAs<AFragmentEffect>(device);
}

IRenderEffect* AFragmentEffect::GenerateInstantiableEffect(AVirtualDevice& device, UString* name,
                                                           UString* positionGenerator,
                                                           UString* normalGenerator,
                                                           UString* vectorGenerator) {
    IRenderEffect* clone = CloneEffect(device);
    if (name && clone) {
        clone->Name(name);
        const EffectHashKey key(name);
        clone->SetHashKey(key);
        device.Caches().Effects().Add(clone, key);
    }
    if (auto* fragmentEffect = dynamic_cast<AFragmentEffect*>(clone)) {
        fragmentEffect->SetupInstanceShaders(positionGenerator, normalGenerator, vectorGenerator);
    }
    return clone;
}

void AFragmentEffect::SetupInstanceShaders(UString* positionGenerator, UString* normalGenerator,
                                           UString* vectorGenerator) {
    if (!mMaterial) {
        return;
    }
    const auto create = [](UString* className) {
        return AutoPtr<AFragment>(ObjModel::Factory().CreateAs<AFragment>(className));
    };
    if (positionGenerator) {
        mMaterial->PositionInsShader(create(positionGenerator));
    }
    if (normalGenerator) {
        mMaterial->NormalInsShader(create(normalGenerator));
    }
    if (vectorGenerator) {
        mMaterial->VectorInsShader(create(vectorGenerator));
    }
    ReInitialize();
}

// The getters, by the slots of the material.
#define VYR_MATERIAL_SLOT(Getter, MaterialGetter)               \
    AFragment* AFragmentEffect::Getter() const {                \
        const MaterialInstance* material = mMaterial;           \
        return material ? material->MaterialGetter() : nullptr; \
    }
VYR_MATERIAL_SLOT(PixelShader, ShaderFragment)
VYR_MATERIAL_SLOT(NormalShader, NormalShader)
VYR_MATERIAL_SLOT(NormalShader2, NormalShader2)
VYR_MATERIAL_SLOT(VertexShader, VertexShader)
VYR_MATERIAL_SLOT(GeomShader, GeometryShader)
VYR_MATERIAL_SLOT(GlossShader, GlossShader)
VYR_MATERIAL_SLOT(GlossShader2, GlossShader2)
VYR_MATERIAL_SLOT(RotationAngleShader, RotationAngleShader)
VYR_MATERIAL_SLOT(RotationAngleShader2, RotationAngleShader2)
VYR_MATERIAL_SLOT(ReflectanceShader, ReflectanceShader)
VYR_MATERIAL_SLOT(ReflectanceShader2, ReflectanceShader2)
VYR_MATERIAL_SLOT(RoughnessShader, RoughnessShader)
VYR_MATERIAL_SLOT(RoughnessShader2, RoughnessShader2)
VYR_MATERIAL_SLOT(AnisotropyShader, AnisotropyShader)
VYR_MATERIAL_SLOT(AnisotropyShader2, AnisotropyShader2)
#undef VYR_MATERIAL_SLOT

const EffectInstance& AFragmentEffect::DefaultInstance() {
    if (!mMaterial) {
        // A plain instance, so that a caller never holds a null reference.
        return ARenderEffect::DefaultInstance();
    }
    if (!dynamic_cast<const AFragmentEffectInstance*>(mDefaultInstance.Get())) {
        mDefaultInstance = new AFragmentEffectInstance(*this, 0);
    }
    return *mDefaultInstance;
}

EffectInstance* AFragmentEffect::NewInstance() {
    return mMaterial ? new AFragmentEffectInstance(*this, GetNextInstanceID()) : nullptr;
}

AVertexFormat& AFragmentEffect::RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet* stages) {
    if (!instance) {
        if (IRenderEffect* compiled = mActiveEffect) {
            return compiled->RequiredVertexFormat(nullptr, nullptr);
        }
        instance = &DefaultInstance();
    }
    const auto* drawn = dynamic_cast<const AFragmentEffectInstance*>(instance);
    if (!mMaterial || !drawn) {
        return DefaultVertexFormat();
    }
    AVirtualDevice& device = *VirtualDevice();
    drawn->Key(device.SceneStamp(), *mMaterial, nullptr);
    // The format is also found again for another stage set, which can change what the stages read.
    UString* stageKey = StageKeyOf(stages);
    if (drawn->mFormatDirty || drawn->mFormatStageKey != stageKey || !drawn->mRequiredFormat) {
        IRenderEffect* compiled = mMaterial->CreateEffect(device, nullptr, stages, *drawn);
        drawn->mRequiredFormat = compiled ? &compiled->RequiredVertexFormat(nullptr, nullptr)
                                          : device.Caches().VertexFormats().Acquire(EVertexFormat::Position);
        drawn->mFormatStageKey = stageKey;
        drawn->mFormatDirty = false;
    }
    return *drawn->mRequiredFormat;
}

EPrimitiveType AFragmentEffect::RequiredPrimitiveType(EPrimitiveType type, ShaderStageSet* stages) {
    if (IRenderEffect* compiled = mActiveEffect; compiled && mStageKey == StageKeyOf(stages)) {
        return compiled->RequiredPrimitiveType(type, nullptr);
    }
    if (!mMaterial) {
        return EPrimitiveType::None;
    }
    const auto& defaults = static_cast<const AFragmentEffectInstance&>(DefaultInstance());
    // A record whose compile failed has no instance: then the effect is asked for anew.
    if (const AutoPtr<EffectEx> record = defaults.GetCachedEffect(VirtualDevice())) {
        const EffectInstance* compiledInstance = record->RenderEffect();
        if (IRenderEffect* compiled = compiledInstance ? compiledInstance->Effect() : nullptr) {
            return compiled->RequiredPrimitiveType(type, nullptr);
        }
    }
    IRenderEffect* compiled = mMaterial->CreateEffect(*VirtualDevice(), nullptr, stages, defaults);
    return compiled ? compiled->RequiredPrimitiveType(type, nullptr) : EPrimitiveType::None;
}

AFragmentEffect::DrawMarks AFragmentEffect::MarksOf(ADrawContext& context,
                                                    const AFragmentEffectInstance& drawn) const {
    AVirtualDevice& device = context.VirtualDevice();
    const GraphicScheme& scheme = context.ActiveGraphicScheme();
    const ShaderStageSet* stages = context.LocalShaderStageSet();
    const ADeviceCaps* caps = device.Caps();
    return {.instance = &drawn,
            .instanceSerial = drawn.mSerial,
            .valuesRevision = drawn.Values().Revision(),
            .records = drawn.mEffectsRevision.load(std::memory_order_relaxed),
            .materialModified = mMaterial->ModifiedTag(AFragmentInstanceBase::WHOLE_INSTANCE),
            .device = &device,
            .sceneStamp = device.SceneStamp(),
            .scheme = &scheme,
            .schemeKey = scheme.ActivateCompositeKey(),
            .stages = stages,
            .stageKey = stages ? stages->CompositeKey() : nullptr,
            .clipsOnDevice = caps && caps->ClipPlanesOnDevice(),
            .clipPlanes = AFragmentEffectInstance::ClipPlanesInUse(&device)};
}

// The scheme of a draw of the instance of the last whole update, which the caller found by its place and
// serial, whose other marks all stand as that update left them; else null. The serial stands for the
// instance's effect, id and values object, which change only as it takes another's contents, and that update
// left a record. Each mark is read once, those of the instance and of this effect first, and the first that
// moved answers.
// The record is read only once the instance is known to be the one that still holds it; whatever set its
// keys or its effect instance counted a write. The keys are brought up to date as a whole update would, and
// then compared with those it found. Clipping planes of the context are sent to the device at each draw, so
// such draws are never steady.
[[gnu::always_inline]] inline GraphicScheme* AFragmentEffect::SteadyScheme(
    ADrawContext& context, const AFragmentEffectInstance& drawn) const {
    const SteadyDraw& last = mSteady;
    const DrawMarks& marks = last.marks;
    const ParameterValues& values = drawn.Values();
    if (values.IsDirty() || values.Revision() != marks.valuesRevision ||
        drawn.mEffectsRevision.load(std::memory_order_relaxed) != marks.records ||
        last.compiled != mActiveEffect.Get() ||
        mMaterial->ModifiedTag(AFragmentInstanceBase::WHOLE_INSTANCE) != marks.materialModified ||
        context.ClippingPlanes() || last.record->Writes() != last.scheme.writes) [[unlikely]] {
        return nullptr;
    }
    AVirtualDevice& device = context.VirtualDevice();
    const std::int64_t stamp = device.SceneStamp();
    GraphicScheme& scheme = context.ActiveGraphicScheme();
    if (&device != marks.device || stamp != marks.sceneStamp || &scheme != marks.scheme) [[unlikely]] {
        return nullptr;
    }
    // Within the scene, the key of a scheme without a light set or cone tracing changes only with a change
    // that its revision counts.
    if (scheme.ActivationRevision() != last.scheme.revision || scheme.ActivateLightSet() ||
        scheme.VoxelConeTracing()) {
        scheme.UpdateActivateCompositeKey(stamp);
    }
    ShaderStageSet* stages = context.LocalShaderStageSet();
    if (scheme.ActivateCompositeKey() != marks.schemeKey || stages != marks.stages) [[unlikely]] {
        return nullptr;
    }
    if (stages) {
        stages->UpdateCompositeKey(stamp);
        if (stages->CompositeKey() != marks.stageKey) {
            return nullptr;
        }
    }
    // Planes that the device holds may come or go between draws; a device that cannot clip has none.
    if (marks.clipsOnDevice && AFragmentEffectInstance::ClipPlanesInUse(&device) != marks.clipPlanes)
        [[unlikely]] {
        return nullptr;
    }
    return &scheme;
}

AFragmentEffect::SchemeMarks AFragmentEffect::SchemeMarksOf(ADrawContext& context, const EffectEx& record) {
    const GraphicScheme& scheme = context.ActiveGraphicScheme();
    return {.revision = scheme.ActivationRevision(),
            .changes = AFragmentInstanceBase::ChangeCount(),
            .writes = record.Writes(),
            .worldLocale = context.WorldLocale(),
            .repeats = scheme.ActivationRepeats()};
}

void AFragmentEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    FrameStamp(Sys::FrameStamp());
    // Every draw comes here. The instance of the last whole update, by its place and serial, is the one whose
    // type that update found; that update had a material, which stays for the effect's life.
    const DrawMarks& last = mSteady.marks;
    if (&instance == last.instance && instance.mSerial == last.instanceSerial) [[likely]] {
        if (const GraphicScheme* scheme = SteadyScheme(context, *last.instance)) [[likely]] {
            // The scene is the same, so what the scheme sends changes only with its marks; the record's
            // writes were found as the last activation left them.
            const SchemeMarks& left = mSteady.scheme;
            if (left.repeats && scheme->ActivationRepeats() &&
                scheme->ActivationRevision() == left.revision &&
                AFragmentInstanceBase::ChangeCount() == left.changes &&
                context.WorldLocale() == left.worldLocale) [[likely]] {
                mSteady.record->Activate(context);
            } else {
                ActivateSchemeAgain(context);
            }
            mSteady.compiled->Update(context, *mSteady.compiledInstance);
            return;
        }
        UpdateWhole(context, *last.instance);
        return;
    }
    UpdateOther(context, instance);
}

[[gnu::noinline, gnu::cold]] void AFragmentEffect::ActivateSchemeAgain(ADrawContext& context) {
    mMaterial->ActivateScheme(context, mSteady.record, false);
    mSteady.scheme = SchemeMarksOf(context, *mSteady.record);
}

[[gnu::noinline, gnu::cold]] void AFragmentEffect::UpdateOther(ADrawContext& context,
                                                               const EffectInstance& instance) {
    // An instance of exactly the usual type is told apart without walking the bases.
    const AFragmentEffectInstance* drawn = typeid(instance) == typeid(AFragmentEffectInstance)
                                               ? static_cast<const AFragmentEffectInstance*>(&instance)
                                               : dynamic_cast<const AFragmentEffectInstance*>(&instance);
    if (mMaterial && drawn) {
        UpdateWhole(context, *drawn);
    }
}

[[gnu::noinline]] void AFragmentEffect::UpdateWhole(ADrawContext& context,
                                                    const AFragmentEffectInstance& drawn) {
    mSteady = {};

    AVirtualDevice& device = context.VirtualDevice();
    AutoPtr<EffectEx> record = drawn.GetCachedEffect(&device);
    const bool wasCached = record;
    mMaterial->CreateEffectAndMaps(context, record, drawn);
    if (!wasCached && record) {
        drawn.SetCachedEffect(&device, record);
    }

    EffectInstance* compiledInstance = record ? record->RenderEffect() : nullptr;
    IRenderEffect* compiled = compiledInstance ? compiledInstance->Effect() : nullptr;
    const bool onOwnDevice = !compiledInstance || compiledInstance->VirtualDevice() == &device;
    if (!onOwnDevice && compiled) {
        compiled = compiledInstance->VirtualDevice()->Caches().Effects().Acquire(compiled, &device);
    }
    const bool changed = compiled != mActiveEffect.Get();
    if (changed) {
        ChangeActiveEffect(context, compiled);
    }

    if (record) {
        mMaterial->Activate(context, record, drawn.Values(), changed);
    }
    drawn.Values().ClearDirty();

    IRenderEffect* active = mActiveEffect;
    if (active == this) {
        ObjModel::Error(L"recurse forever");
        return;
    }
    if (active && compiledInstance) {
        if (active == compiled && onOwnDevice && !context.ClippingPlanes()) {
            mSteady = {MarksOf(context, drawn), SchemeMarksOf(context, *record), record, compiledInstance,
                       compiled};
        }
        active->Update(context, *compiledInstance);
    }
}

void AFragmentEffect::ChangeActiveEffect(ADrawContext& context, IRenderEffect* compiled) {
    if (IRenderEffect* previous = mActiveEffect) {
        previous->Terminate();
    }
    mActiveEffect = compiled;
    if (compiled && compiled != this) {
        compiled->Activate(context, true);
    }
    mStageKey = StageKeyOf(context.LocalShaderStageSet());
}

void AFragmentEffect::Activate(ADrawContext& context, bool nested) {
    if (IsActive()) {
        return;
    }
    ARenderEffect::Activate(context, nested);
    if (IRenderEffect* compiled = mActiveEffect; compiled && compiled != this) {
        compiled->Activate(context, true);
    }
}

void AFragmentEffect::Terminate() {
    if (IRenderEffect* compiled = mActiveEffect; compiled && compiled != this) {
        compiled->Terminate();
    }
    ARenderEffect::Terminate();
}

int AFragmentEffect::GetPassCount(ADrawContext& context) const {
    const IRenderEffect* compiled = mActiveEffect;
    return compiled ? compiled->GetPassCount(context) : 0;
}

void AFragmentEffect::ActivatePass(ADrawContext& context, int pass) {
    ARenderEffect::ActivatePass(context, pass);
    if (IRenderEffect* compiled = mActiveEffect) {
        compiled->ActivatePass(context, pass);
    }
}

} // namespace Vyr::Devices
