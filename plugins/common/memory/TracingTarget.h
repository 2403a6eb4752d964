/*
 * Receives the values that an effect activates and turns each call into one trace on the device,
 * binding nothing. The macro writes the pairs of single and array methods for plain values, and
 * the remaining methods are spelled out because their arguments differ. All of them end in the
 * private Trace, which asks the device whether it is tracing and puts the parameter's name ahead
 * of the values.
 */
#pragma once

#include "common/memory/MemoryDevice.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/effects/parameters/ParameterActivation.h"
#include "vyr/foundation/Ranges.h"

namespace Vyr::Devices {

/// Traces every value that an effect sends: the target's operation, then the parameter's name and the value's
/// components, as in "ActivateFloat2(Scale, 1, 2)".
class TracingTarget final : public IParameterActivationTarget {
public:
    // Keeps a reference and no ownership, so the device must outlive this target.
    explicit TracingTarget(const MemoryDevice& device) : mDevice(device) {}

// Defines Activate<Name> and Activate<Name>Array.
#define VYR_TRACE_VALUES(Name, T, Argument)                                                        \
    void Activate##Name(const AParameter& parameter, Argument value) override {                    \
        Trace("Activate" #Name, parameter, value);                                                 \
    }                                                                                              \
    void Activate##Name##Array(const AParameter& parameter, const T* values, int count) override { \
        Trace("Activate" #Name "Array", parameter, SpanOf(values, count));                         \
    }

    // T is the element type of the array form, and Argument is how the single form takes its
    // value: small types by value, vectors and matrices by reference. This line defines
    // ActivateBool and ActivateBoolArray. Each signature has to match the interface exactly, or
    // override stops the build.
    VYR_TRACE_VALUES(Bool, bool, bool)
    VYR_TRACE_VALUES(Int, int, int)
    VYR_TRACE_VALUES(Int2, vec2<int>, const vec2<int>&)
    VYR_TRACE_VALUES(Int3, vec3<int>, const vec3<int>&)
    VYR_TRACE_VALUES(Int4, vec4<int>, const vec4<int>&)
    VYR_TRACE_VALUES(Float, float, float)
    VYR_TRACE_VALUES(Float2, vec2<float>, const vec2<float>&)
    VYR_TRACE_VALUES(Float3, vec3<float>, const vec3<float>&)
    VYR_TRACE_VALUES(Float4, vec4<float>, const vec4<float>&)
    VYR_TRACE_VALUES(Matrix, mat4<float>, const mat4<float>&)

#undef VYR_TRACE_VALUES

    void ActivateCBFloat3Array(const AParameter& parameter, const vec3<float>* values, int count) override {
        // Written by hand because the macro would declare a single-value ActivateCBFloat3 along
        // with the array form.
        Trace("ActivateCBFloat3Array", parameter, SpanOf(values, count));
    }
    void ActivateTexture(const AParameter& parameter, IBaseRaster* raster, bool srgb,
                         bool multiSampled) override {
        // The raster is handed on as a pointer and is not activated here.
        Trace("ActivateTexture", parameter, raster, srgb, multiSampled);
    }
    void ActivateTextureArray(const AParameter& parameter, IBaseRaster* const* rasters, const bool* srgb,
                              const bool* multiSampled, int count) override {
        // The three spans share one count, so the entries at the same position in each describe
        // one texture.
        Trace("ActivateTextureArray", parameter, SpanOf(rasters, count), SpanOf(srgb, count),
              SpanOf(multiSampled, count));
    }
    void ActivateTextureUAV(const AParameter& parameter, IBaseRaster* raster) override {
        Trace("ActivateTextureUAV", parameter, raster);
    }
    void ActivateTextureUAV(const AParameter& parameter, IBaseRaster* raster, int index) override {
        // Shares its traced name with the overload above; the index at the end tells the two
        // apart.
        Trace("ActivateTextureUAV", parameter, raster, index);
    }
    void ActivateSampler(const AParameter& parameter, ASamplerState* sampler) override {
        Trace("ActivateSampler", parameter, sampler);
    }
    void ActivateStruct(const AParameter& parameter, const void* data, int offset, int size) override {
        // Untyped data goes to the trace as an address, where the typed arrays go as spans of
        // their elements.
        Trace("ActivateStruct", parameter, data, offset, size);
    }
    void ActivateStructArray(const AParameter& parameter, const void* data, int count) override {
        Trace("ActivateStructArray", parameter, data, count);
    }
    void ActivateBufferSRV(const AParameter& parameter, IBuffer* buffer) override {
        Trace("ActivateBufferSRV", parameter, buffer);
    }
    void ActivateBufferUAV(const AParameter& parameter, IBuffer* buffer) override {
        Trace("ActivateBufferUAV", parameter, buffer);
    }
    void ActivateIrradianceEnvParameters(const AParameter& parameter,
                                         EnvironmentInstance* environment) override {
        // The environment is passed on as one pointer and is not split into the values it consists
        // of.
        Trace("ActivateIrradianceEnvParameters", parameter, environment);
    }
    void ActivateRadianceEnvParameters(const AParameter& parameter,
                                       EnvironmentInstance* environment) override {
        Trace("ActivateRadianceEnvParameters", parameter, environment);
    }
    void ActivateGlossEnvParameters(const AParameter& parameter, EnvironmentInstance* environment) override {
        Trace("ActivateGlossEnvParameters", parameter, environment);
    }

private:
    template <class... Values>
    void Trace(std::string_view operation, const AParameter& parameter, const Values&... values) const {
        // Asked first so that the parameter's name is not fetched for every value while tracing is
        // off. The answer of the device's Trace is dropped, as there is nothing here to hold back.
        if (mDevice.IsTracing()) {
            mDevice.Trace(operation, parameter.Name(), values...);
        }
    }

    const MemoryDevice& mDevice;
};

} // namespace Vyr::Devices
