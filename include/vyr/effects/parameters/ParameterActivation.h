#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"

namespace Vyr::Devices {

class ASamplerState;
class EnvironmentInstance;
class IBaseRaster;
class IBuffer;

/// Receives the values of an effect's parameters while the effect is activated; a back-end uploads them.
///
/// Pointers and references last for the call only. Rasters, samplers, buffers and arrays may be null. The
/// operations that have a body do nothing unless overridden.
class VYR_DEVICES_API IParameterActivationTarget {
public:
    virtual ~IParameterActivationTarget() = default;

    virtual void ActivateBool(const AParameter& parameter, bool value) = 0;
    virtual void ActivateBoolArray(const AParameter& parameter, const bool* values, int count) = 0;

    virtual void ActivateInt(const AParameter& parameter, int value) = 0;
    virtual void ActivateIntArray(const AParameter& parameter, const int* values, int count) = 0;
    virtual void ActivateInt2(const AParameter&, const vec2<int>&) {}
    virtual void ActivateInt2Array(const AParameter&, const vec2<int>*, int) {}
    virtual void ActivateInt3(const AParameter&, const vec3<int>&) {}
    virtual void ActivateInt3Array(const AParameter&, const vec3<int>*, int) {}
    virtual void ActivateInt4(const AParameter&, const vec4<int>&) {}
    virtual void ActivateInt4Array(const AParameter&, const vec4<int>*, int) {}

    virtual void ActivateFloat(const AParameter& parameter, float value) = 0;
    virtual void ActivateFloatArray(const AParameter& parameter, const float* values, int count) = 0;
    virtual void ActivateFloat2(const AParameter& parameter, const vec2<float>& value) = 0;
    virtual void ActivateFloat2Array(const AParameter& parameter, const vec2<float>* values, int count) = 0;
    virtual void ActivateFloat3(const AParameter& parameter, const vec3<float>& value) = 0;
    virtual void ActivateFloat3Array(const AParameter& parameter, const vec3<float>* values, int count) = 0;
    /// For an array inside a constant buffer, where each element is padded to four floats.
    virtual void ActivateCBFloat3Array(const AParameter&, const vec3<float>*, int) {}
    virtual void ActivateFloat4(const AParameter& parameter, const vec4<float>& value) = 0;
    virtual void ActivateFloat4Array(const AParameter& parameter, const vec4<float>* values, int count) = 0;
    virtual void ActivateMatrix(const AParameter& parameter, const mat4<float>& value) = 0;
    /// One matrix as sixteen floats, row by row, read where they lie: the same memory as a mat4, so nothing
    /// is transposed. The system's matrix parameters come this way; unless overridden, a copy goes to
    /// `ActivateMatrix`.
    virtual void ActivateMatrixElements(const AParameter& parameter, const float* elements) {
        ActivateMatrix(parameter, mat4<float>(elements));
    }
    virtual void ActivateMatrixArray(const AParameter& parameter, const mat4<float>* values, int count) = 0;

    virtual void ActivateTexture(const AParameter& parameter, IBaseRaster* raster, bool linearizeSRGB,
                                 bool multiSampled) = 0;
    virtual void ActivateTextureArray(const AParameter& parameter, IBaseRaster* const* rasters,
                                      const bool* linearizeSRGB, const bool* multiSampled, int count) = 0;
    virtual void ActivateTextureUAV(const AParameter&, IBaseRaster*) {}
    /// The int is the parameter's index.
    virtual void ActivateTextureUAV(const AParameter&, IBaseRaster*, int) {}
    virtual void ActivateSampler(const AParameter& parameter, ASamplerState* sampler) = 0;

    /// `size` bytes, to be written `offset` bytes into the parameter.
    virtual void ActivateStruct(const AParameter& parameter, const void* data, int offset, int size) = 0;
    /// `count` structures of the size that the shader declares.
    virtual void ActivateStructArray(const AParameter& parameter, const void* data, int count) = 0;
    virtual void ActivateBufferSRV(const AParameter&, IBuffer*) {}
    virtual void ActivateBufferUAV(const AParameter&, IBuffer*) {}

    virtual void ActivateIrradianceEnvParameters(const AParameter&, EnvironmentInstance*) {}
    virtual void ActivateRadianceEnvParameters(const AParameter&, EnvironmentInstance*) {}
    virtual void ActivateGlossEnvParameters(const AParameter&, EnvironmentInstance*) {}
};

/// The signature of `ParameterActivationFunction`.
using ParameterActivation = void(ADrawContext&, const AParameter*&, const ParameterValues*, int,
                                 IParameterActivationTarget*);

/// @name The activation functions of instance parameters
/// Each hands the value at the index to the target's operation of the same name, and does nothing without
/// values. Arrays are sent whole.
/// @{
VYR_DEVICES_API ParameterActivation ActivateParameterBool;
VYR_DEVICES_API ParameterActivation ActivateParameterBoolArray;
VYR_DEVICES_API ParameterActivation ActivateParameterInt;
VYR_DEVICES_API ParameterActivation ActivateParameterIntArray;
VYR_DEVICES_API ParameterActivation ActivateParameterInt2;
VYR_DEVICES_API ParameterActivation ActivateParameterInt2Array;
VYR_DEVICES_API ParameterActivation ActivateParameterInt3;
VYR_DEVICES_API ParameterActivation ActivateParameterInt3Array;
VYR_DEVICES_API ParameterActivation ActivateParameterInt4;
VYR_DEVICES_API ParameterActivation ActivateParameterInt4Array;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat;
VYR_DEVICES_API ParameterActivation ActivateParameterFloatArray;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat2;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat2Array;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat3;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat3Array;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat4;
VYR_DEVICES_API ParameterActivation ActivateParameterFloat4Array;
VYR_DEVICES_API ParameterActivation ActivateParameterMatrix;
VYR_DEVICES_API ParameterActivation ActivateParameterMatrixArray;
VYR_DEVICES_API ParameterActivation ActivateParameterTexture;
/// At most 16 entries, and only for the first 16 parameters of a set.
VYR_DEVICES_API ParameterActivation ActivateParameterTextureArray;
/// `ActivateTextureUAV` with the raster for the values' level of detail, also when there is none.
VYR_DEVICES_API ParameterActivation ActivateParameterRWTexture;
/// `ActivateTextureUAV` with the texture as it is and the parameter's index; no call without a texture.
VYR_DEVICES_API ParameterActivation ActivateParameterTextureUAV;
VYR_DEVICES_API ParameterActivation ActivateParameterSampler;
/// No call without a wrapper.
VYR_DEVICES_API ParameterActivation ActivateParameterStruct;
VYR_DEVICES_API ParameterActivation ActivateParameterBufferSRV;
VYR_DEVICES_API ParameterActivation ActivateParameterBufferUAV;
/// @}

/// The most entries of a texture array that are activated and kept fresh.
inline constexpr int MAX_TEXTURE_ARRAY_ENTRIES = 16;

} // namespace Vyr::Devices
