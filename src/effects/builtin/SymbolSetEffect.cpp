/*
 * Draws symbol sets through a nested effect, compiled from text and shared through the device's
 * effect cache. Callers set scale, texture and draw order on an instance of the outer effect;
 * Update picks the nested effect, copies scale and texture into a local instance of it and updates
 * that. Activation, passes and termination are forwarded, so Update has to run before the passes
 * for a change of nested effect to count. SymbolSetDrawOrderEffect replaces only the choice,
 * switching between two techniques of the same text.
 */
#include "vyr/effects/builtin/SymbolSetEffect.h"

#include "shaders/SymbolSetTexts.h"
#include "vyr/effects/EffectData.h"
#include "vyr/effects/FXEffect.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

namespace Vyr::Devices {

namespace {

// DrawsWith compares the returned pointer with ==, so equal names have to share one UString.
UString* TechniqueName(bool drawOrder) {
    return drawOrder ? VYR_NAME(L"DrawOrderZ") : VYR_NAME(L"Main");
}

// Answers false for an effect that is no AFXEffect or has no active technique: both give a
// negative index, which also keeps the lookup in Techniques() within bounds.
bool DrawsWith(IRenderEffect* effect, UString* technique) {
    const auto* compiled = InterfaceCast<AFXEffect>(effect);
    const int active = compiled ? compiled->GetActiveTechnique() : -1;
    return active >= 0 && compiled->Techniques()[active] == technique;
}

} // namespace

SymbolSetEffect::SymbolSetEffect(AVirtualDevice& device)
    : SymbolSetEffect(device, GetDefaultFXEffect(device, false)) {}

SymbolSetEffect::SymbolSetEffect(AVirtualDevice& device, IRenderEffect* nested) : ARenderEffect(device) {
    Initialize(nested);
}

// The copy shares the nested effect of the other one and does not clone it. It starts inactive and
// creates its own default instance when asked.
SymbolSetEffect::SymbolSetEffect(const SymbolSetEffect& other)
    : SymbolSetEffect(*other.VirtualDevice(), other.mNestedEffect) {}

SymbolSetEffect& SymbolSetEffect::operator=(const SymbolSetEffect& other) {
    if (IsActive()) {
        // Terminating has to come first: it reaches the nested effect through mNestedEffect, which
        // Initialize overwrites.
        Terminate();
    }
    Initialize(other.mNestedEffect);
    return *this;
}

SymbolSetEffect::~SymbolSetEffect() {
    // The effect cache keeps the nested effect, which must not stay active for the next effect that shares
    // it.
    if (IsActive() && mNestedEffect) {
        mNestedEffect->Terminate();
    }
}

IRenderEffect* SymbolSetEffect::CloneEffect(AVirtualDevice& device) {
    // The clone gets the default nested effect for its own device; neither the present nested
    // effect nor any instance is carried over.
    return new SymbolSetEffect(device);
}

// The shader text is chosen by the dialect of the device's API, and the technique name is part of
// the request. The two draw-order settings thus ask the cache for the same text with different
// techniques.
IRenderEffect* SymbolSetEffect::GetDefaultFXEffect(AVirtualDevice& device, bool drawOrder) {
    const ACreationParameters* parameters = device.VyrDevice()->CreationParameters();
    const std::string_view text =
        kSymbolSetTexts.For(ShadingTarget::Of(parameters ? parameters->API() : nullptr).dialect);
    return device.Caches().Effects().Acquire(text.data(), static_cast<int>(text.size()),
                                             TechniqueName(drawOrder), nullptr, 0, &device);
}

// The texture parameter is not entered into the texture index map, so `TextureCount` stays 0.
void SymbolSetEffect::Initialize(IRenderEffect* nested) {
    // Nesting precedes the early return, because assignment calls this again on an effect that has
    // its parameters already. The semantic indices must be renewed then, but the parameters must
    // not be added twice.
    Nest(nested);
    if (!nested || Parameters().Count() > 0) {
        return;
    }
    for (const ParameterRow& row : kParameters) {
        AParameter* parameter = MakeParameter(row);
        // The count before adding is the index of the new parameter: 0 for the first, 1 for the
        // second. After Add it would be one too high.
        parameter->Index(Parameters().Count());
        Parameters().Add(parameter);
    }
}

// Keeps the nested effect and the indices of its parameters together. They are found by semantic,
// since another effect may order its parameters differently, so each change of mNestedEffect has
// to go through here. With null the old indices remain, but Update returns before using them.
void SymbolSetEffect::Nest(IRenderEffect* nested) {
    mNestedEffect = nested;
    if (nested) {
        const AParameterSet& parameters = nested->Parameters();
        const auto indexOf = [&](int parameter, int semantic) {
            return parameters.IndexOfSemantic(Intern(kParameters[parameter].semantics[semantic]));
        };
        // The texture row carries two semantics: the first finds the nested texture parameter, the
        // second its sampler.
        mScaleIndex = indexOf(ScaleID, 0);
        mTextureIndex = indexOf(TextureID, 0);
        mSamplerIndex = indexOf(TextureID, 1);
    }
}

const EffectInstance& SymbolSetEffect::DefaultInstance() {
    if (!mDefaultInstance) {
        mDefaultInstance = new SymbolSetEffectInstance(*this, 0);
    }
    return *mDefaultInstance;
}

EffectInstance* SymbolSetEffect::NewInstance() {
    return new SymbolSetEffectInstance(*this, GetNextInstanceID());
}

// Prefers the nested effect that would draw this instance, then the one held now, and last a
// default format. The cast gives null for a null or foreign instance, which leads to the second
// choice.
AVertexFormat& SymbolSetEffect::RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet*) {
    const auto* own = dynamic_cast<const SymbolSetEffectInstance*>(instance);
    IRenderEffect* chosen = own ? GetNestedEffect(*own) : nullptr;
    IRenderEffect* nested = chosen ? chosen : mNestedEffect.Get();
    return nested ? nested->RequiredVertexFormat(nullptr, nullptr) : DefaultVertexFormat();
}

void SymbolSetEffect::Activate(ADrawContext& context, bool nested) {
    // A repeated call must not activate the nested effect again. Terminate goes the opposite way,
    // nested effect first and then the base.
    if (IsActive()) {
        return;
    }
    ARenderEffect::Activate(context, nested);
    if (mNestedEffect) {
        mNestedEffect->Activate(context, true);
    }
}

void SymbolSetEffect::Terminate() {
    if (mNestedEffect) {
        mNestedEffect->Terminate();
    }
    ARenderEffect::Terminate();
}

void SymbolSetEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    const auto& own = static_cast<const SymbolSetEffectInstance&>(instance);

    IRenderEffect* nested = GetNestedEffect(own);
    const bool switches = nested != mNestedEffect;
    // The old nested effect must end while mNestedEffect still points to it; Nest then replaces
    // the pointer and the indices.
    if (switches) {
        if (mNestedEffect) {
            mNestedEffect->Terminate();
        }
        Nest(nested);
    }
    if (!nested) {
        ObjModel::Warning(L"Failed to update effect.");
        return;
    }
    // After a switch the chosen effect has not been activated yet, as Activate reached only the
    // one held at that time.
    nested->Activate(context, true);

    own.InitNestedEffectData(*nested);
    auto& data = static_cast<NestedEffectData&>(*own.EffectData());
    data.TakeDirtyMarks(own);
    // A local instance belongs to the parameter layout of one effect, so it is replaced when the
    // nested effect is another one than it was made for.
    if (!data.LocalInstance() || data.LocalInstance()->Effect() != nested) {
        data.LocalInstance(nested->NewInstance());
    }

    // A new instance is dirty too. A texture instance that now holds another texture says so only by its own
    // flag, which others clear; until then its texture is sent again.
    EffectInstance& target = *data.LocalInstance();
    const TextureInstance* texture = own.Texture();
    if (switches || target.Values().IsDirty() || (texture && texture->IsDirty())) {
        TranslateValues(own, target);
    }
    nested->Update(context, target);
}

void SymbolSetEffect::TranslateValues(const SymbolSetEffectInstance& source, EffectInstance& target) const {
    TextureInstance* texture = source.Texture();
    ParameterValues& values = target.Values();
    values.AsFloat(mScaleIndex, source.Scale());
    values.AsTexture(mTextureIndex, texture);
    // The sampler comes from the texture instance, so without a texture it is cleared too and no
    // earlier sampler stays behind.
    values.AsSampler(mSamplerIndex, texture ? texture->SamplerState() : nullptr);
}

int SymbolSetEffect::GetPassCount(ADrawContext& context) const {
    // With no nested effect there are no passes, so a caller that loops over them draws nothing.
    return mNestedEffect ? mNestedEffect->GetPassCount(context) : 0;
}

void SymbolSetEffect::ActivatePass(ADrawContext& context, int pass) {
    ARenderEffect::ActivatePass(context, pass);
    if (mNestedEffect) {
        mNestedEffect->ActivatePass(context, pass);
    }
}

IRenderEffect* SymbolSetDrawOrderEffect::CloneEffect(AVirtualDevice& device) {
    return new SymbolSetDrawOrderEffect(device);
}

IRenderEffect* SymbolSetDrawOrderEffect::GetNestedEffect(const SymbolSetEffectInstance& instance) {
    // The cache finds an effect by hashing its whole text, which is too slow for every draw.
    IRenderEffect* held = SymbolSetEffect::GetNestedEffect(instance);
    // If the held effect already uses the wanted technique, it is returned without asking the
    // cache. If it uses Main and the instance wants draw order, the cache supplies the other one,
    // and Update sees a different pointer and switches.
    const bool drawOrder = instance.UseDrawOrderZ();
    return DrawsWith(held, TechniqueName(drawOrder)) ? held : GetDefaultFXEffect(*VirtualDevice(), drawOrder);
}

SymbolSetEffectInstance* SymbolSetEffectInstance::Clone() const {
    return new SymbolSetEffectInstance(*this);
}

float SymbolSetEffectInstance::Scale() const {
    // Initialize adds no parameters when there is no nested effect, so the values may be empty;
    // the scale then reads as 0.
    return Values().Count() > SymbolSetEffect::ScaleID ? Values().AsFloat(SymbolSetEffect::ScaleID) : 0.0f;
}

void SymbolSetEffectInstance::Scale(float scale) {
    Values().AsFloat(SymbolSetEffect::ScaleID, scale);
}

TextureInstance* SymbolSetEffectInstance::Texture() const {
    return Values().AsTexture(SymbolSetEffect::TextureID);
}

void SymbolSetEffectInstance::Texture(TextureInstance* texture) {
    Values().AsTexture(SymbolSetEffect::TextureID, texture);
}

bool SymbolSetEffectInstance::UseDrawOrderZ() const {
    return Values().AsBool(SymbolSetEffect::UseDrawOrderZID);
}

void SymbolSetEffectInstance::UseDrawOrderZ(bool use) {
    Values().AsBool(SymbolSetEffect::UseDrawOrderZID, use);
}

} // namespace Vyr::Devices
