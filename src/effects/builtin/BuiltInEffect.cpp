#include "vyr/effects/builtin/BuiltInEffect.h"

#include "effects/builtin/BuiltInProgram.h"
#include "vyr/system/CreationParameters.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

namespace {

EShaderDialect DialectOf(const ACreationParameters* parameters) {
    return ShadingTarget::Of(parameters ? parameters->API() : nullptr).dialect;
}

} // namespace

bool ABuiltInEffectInstance::DeviceSupports(EFeatureLevel level) const {
    return VirtualDevice()->Caps()->SupportsFeatureLevel() >= level;
}

void ABuiltInEffectInstance::RaiseRequiredFeatureLevel(EFeatureLevel level) const {
    if (level > RequiredFeatureLevel()) {
        const_cast<ABuiltInEffectInstance*>(this)->RequiredFeatureLevel(level);
    }
}

ABuiltInEffect::ABuiltInEffect(AVirtualDevice& device, const BuiltInProgram& program,
                               std::int64_t fixedMacros)
    : ASpecializationEffect(device), mProgram(program), mFixedMacros(fixedMacros) {
    const std::vector<ShaderSource> sources =
        program.SourcesFor(DialectOf(device.VyrDevice()->CreationParameters()));
    InitializeSpecializationTable(sources.data(), static_cast<int>(sources.size()), program.macros.data(),
                                  static_cast<int>(program.macros.size()), program.semantics.data(),
                                  static_cast<int>(program.semantics.size()));
}

void ABuiltInEffect::InitalizeShaderSource(const ACreationParameters* parameters, const char** text,
                                           unsigned& length) const {
    const std::string_view chosen = mProgram.texts.For(DialectOf(parameters));
    *text = chosen.data();
    length = static_cast<unsigned>(chosen.size());
}

void ABuiltInEffect::AddParameter(AParameter* parameter) {
    parameter->Index(Parameters().Count());
    Parameters().Add(parameter);
}

AParameter& ABuiltInEffect::DeclareParameter(const wchar_t* name, EParameterType type, int arraySize) {
    auto* parameter = new AParameter(Intern(name), type, arraySize);
    AddParameter(parameter);
    return *parameter;
}

void ABuiltInEffect::DeclareSlider(const wchar_t* name, float value, float minimum, float maximum,
                                   float step) {
    AddParameter(new AParameter(Intern(name), value, minimum, maximum, step, true, false));
}

const EffectInstance& ABuiltInEffect::DefaultInstance() {
    if (!mDefaultInstance) {
        mDefaultInstance = MakeInstance(0);
    }
    return *mDefaultInstance;
}

SpecializationKey ABuiltInEffect::PreparedKey(const ABuiltInEffectInstance& instance,
                                              const ADrawContext* context) {
    SpecializationKey key = instance.ComputeSpecializationKey(context);
    key.macros |= mFixedMacros;
    PrepareSources(key);
    return key;
}

SpecializationKey ABuiltInEffect::KeyForFormats(const EffectInstance* instance) {
    if (const ABuiltInEffectInstance* own = instance ? instance->AsBuiltIn() : nullptr) {
        return PreparedKey(*own, nullptr);
    }
    if (CurrentVariant()) {
        return {CurrentVariant()->Key()};
    }
    return PreparedKey(static_cast<const ABuiltInEffectInstance&>(DefaultInstance()), nullptr);
}

AVertexFormat& ABuiltInEffect::RequiredVertexFormat(const EffectInstance* instance, ShaderStageSet*) {
    const SpecializationKey key = KeyForFormats(instance);
    return RequiredVertexFormatForKey(key.macros, key.sources, nullptr);
}

bool ABuiltInEffect::HoldsChangedTexture(const EffectInstance& instance) const {
    const ParameterValues& values = instance.Values();
    for (int i = 0; i < TextureCount(); ++i) {
        const TextureInstance* texture = values.AsTexture(TextureIndex(i));
        if (texture && texture->IsDirty()) {
            return true;
        }
    }
    return false;
}

void ABuiltInEffect::Update(ADrawContext& context, const EffectInstance& instance) {
    ARenderEffect::Update(context, instance);
    const auto& own = static_cast<const ABuiltInEffectInstance&>(instance);
    // A texture instance that now holds another texture says so only by its own flag. The instance then has
    // that texture to send, even when none of its values changed.
    if (!instance.Values().IsDirty() && HoldsChangedTexture(instance)) {
        instance.Values().SetIsDirty(true);
    }
    const SpecializationKey key = PreparedKey(own, &context);
    AutoPtr<EffectInstance> variantInstance;
    if (UpdateSpecialization(variantInstance, context, own, key.macros, key.sources, nullptr)) {
        UpdateVariant(context, own, *variantInstance);
    }
}

void ABuiltInEffect::UpdateVariant(ADrawContext& context, const ABuiltInEffectInstance&,
                                   const EffectInstance& variantInstance) {
    CurrentVariant()->Effect()->Update(context, variantInstance);
}

void ABuiltInEffect::TranslateValues(ADrawContext&, const EffectInstance& source, EffectInstance& target,
                                     bool all) {
    ValueTranslator values(*CurrentVariant(), source, target, all);
    Translate(values);
}

} // namespace Vyr::Devices
