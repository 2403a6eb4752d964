// A constant buffer holds effect parameters and hands them to an activation target, and a multi-draw mesh's
// buffer answers effect parameters from a draw context's view, so what of the two buffers reads parameters or
// a draw context stands with the parameters; the buffers' own bookkeeping stays with the buffers.

#include "vyr/buffers/ConstantBuffer.h"
#include "vyr/buffers/MultiDrawParamBuffer.h"
#include "vyr/effects/EffectDrawContext.h"
#include "vyr/effects/parameters/Parameter.h"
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

AConstantBuffer::~AConstantBuffer() = default;

void AConstantBuffer::Add(AParameter* parameter) {
    if (parameter) {
        mParameters.try_emplace(HashCodeOf(parameter->Name()), parameter);
    }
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

mat4<float> MultiDrawMatrix::CameraMatrix(ADrawContext& context) const {
    switch (Space) {
        case ESpace::WorldView: return EffectView(context).ViewMatrix()->ToMat4();
        case ESpace::WorldViewProj: return EffectView(context).DeviceDependentViewProjMatrix()->ToMat4();
        default: return Identity();
    }
}

void MultiDrawParamBuffer::ActivateParameter(ADrawContext& context, const AParameter& parameter,
                                             IParameterActivationTarget* target) {
    if (const MultiDrawMatrix* kind = MultiDrawMatrix::Find(parameter.Semantic())) {
        target->ActivateMatrixArray(parameter, Derive(*kind, context).data(), Count());
    }
}

} // namespace Vyr::Devices
