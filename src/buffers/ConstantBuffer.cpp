#include "vyr/buffers/ConstantBuffer.h"

#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/objects/Text.h"

namespace Vyr::Devices {
namespace {

void ActivateOwnValue(const AParameter& parameter, IParameterActivationTarget& target) {
    using EType = AParameter::EType;
    switch (parameter.Type()) {
        case EType::Bool: return target.ActivateBool(parameter, parameter.AsBool());
        case EType::Int: return target.ActivateInt(parameter, parameter.AsInt());
        case EType::Int2: return target.ActivateInt2(parameter, parameter.AsInt2());
        case EType::Int3: return target.ActivateInt3(parameter, parameter.AsInt3());
        case EType::Int4: return target.ActivateInt4(parameter, parameter.AsInt4());
        case EType::Float: return target.ActivateFloat(parameter, parameter.AsFloat());
        case EType::Float2: return target.ActivateFloat2(parameter, parameter.AsFloat2());
        case EType::Float3: return target.ActivateFloat3(parameter, parameter.AsFloat3());
        case EType::Float4: return target.ActivateFloat4(parameter, parameter.AsFloat4());
        case EType::Float4x4: return target.ActivateMatrix(parameter, parameter.AsMatrix());
        default: return;
    }
}

} // namespace

AConstantBuffer::AConstantBuffer(const char* name, eUpdateFrequency frequency)
    : mName(name ? Intern(ToWide(name)) : nullptr), mFrequency(frequency) {}

void AConstantBuffer::Add(AParameter* parameter) {
    if (parameter) {
        mParameters.try_emplace(HashCodeOf(parameter->Name()), parameter);
    }
}

AParameter* AConstantBuffer::Get(const char* name) const {
    return name ? Find(UStringA::HashCodeOfString(name)) : nullptr;
}

AParameter* AConstantBuffer::Find(std::uint32_t hash) const {
    const auto entry = mParameters.find(hash);
    return entry != mParameters.end() ? entry->second.Get() : nullptr;
}

void AConstantBuffer::Apply() const {
    if (!mTarget) {
        return;
    }
    for (const auto& [hash, parameter] : mParameters) {
        if (parameter->IsDirty() && parameter->ArraySize() == 0) {
            ActivateOwnValue(*parameter, *mTarget);
        }
    }
}

} // namespace Vyr::Devices
