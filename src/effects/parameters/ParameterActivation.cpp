/*
 * Hands the values of effect parameters to an activation target, with one function for each kind
 * of value, all of the same signature. Each reads the value at `index` from ParameterValues and
 * passes it on with the parameter; with null values it does nothing. Textures take a longer way:
 * BindingOf turns a TextureInstance into a raster and two sampler flags, and RecordLoadStamp then
 * notes on the parameter what was activated. The texture array and TextureUAV functions activate
 * without that note. The parameter must not be null where a value is passed on, since it is
 * dereferenced.
 */
#include "vyr/effects/parameters/ParameterActivation.h"

#include "vyr/effects/parameters/ParameterValues.h"
#include "vyr/effects/parameters/StructWrapper.h"
#include "vyr/states/DeviceState.h"
#include "vyr/textures/Texture.h"
#include "vyr/textures/TextureInstance.h"

#include <algorithm>

namespace Vyr::Devices {
namespace {

/// What a target is told about one texture.
struct TextureBinding {
    // Null when there is no TextureInstance; the functions that use a binding still call the
    // target then.
    IBaseRaster* raster = nullptr;
    bool linearizeSRGB = false;
    bool multiSampled = false;
};

// The LOD comes from the values as a whole, so all textures of one ParameterValues are asked for
// the same one. Without a sampler state both flags are false.
TextureBinding BindingOf(const TextureInstance* instance, const ParameterValues& values) {
    if (!instance) {
        return {};
    }
    const ASamplerState* sampler = instance->SamplerState();
    return {instance->TheTextureByLOD(values.TextureLOD()), sampler && sampler->LinearizeSRGB(),
            sampler && sampler->MultiSampled()};
}

/// Lets the effect notice when the texture is loaded anew.
void RecordLoadStamp(const AParameter& parameter, IBaseRaster* raster) {
    // Called for a null raster too, while the stamp is written only for an ASimpleTexture;
    // otherwise this function leaves the earlier stamp in place.
    parameter.TextureActivated(raster);
    if (const auto* texture = InterfaceCast<ASimpleTexture>(raster)) {
        parameter.SetTextureActivateStamp(texture->GetLoadStamp());
    }
}

} // namespace

// Defines ActivateParameter<Name> and ActivateParameter<Name>Array.
#define VYR_VALUE_ACTIVATION(Name)                                                                           \
    void ActivateParameter##Name(ADrawContext&, const AParameter*& parameter, const ParameterValues* values, \
                                 int index, IParameterActivationTarget* target) {                            \
        if (values) {                                                                                        \
            target->Activate##Name(*parameter, values->As##Name(index));                                     \
        }                                                                                                    \
    }                                                                                                        \
    void ActivateParameter##Name##Array(ADrawContext&, const AParameter*& parameter,                         \
                                        const ParameterValues* values, int index,                            \
                                        IParameterActivationTarget* target) {                                \
        if (values) {                                                                                        \
            target->Activate##Name##Array(*parameter, values->As##Name##Array(index),                        \
                                          parameter->CellArraySize());                                       \
        }                                                                                                    \
    }

// Each name is pasted into four calls: the line with Float needs AsFloat and AsFloatArray on the
// values, and ActivateFloat and ActivateFloatArray on the target. The array function also passes
// CellArraySize, the parameter's own entry count.
VYR_VALUE_ACTIVATION(Bool)
VYR_VALUE_ACTIVATION(Int)
VYR_VALUE_ACTIVATION(Int2)
VYR_VALUE_ACTIVATION(Int3)
VYR_VALUE_ACTIVATION(Int4)
VYR_VALUE_ACTIVATION(Float)
VYR_VALUE_ACTIVATION(Float2)
VYR_VALUE_ACTIVATION(Float3)
VYR_VALUE_ACTIVATION(Float4)
VYR_VALUE_ACTIVATION(Matrix)

#undef VYR_VALUE_ACTIVATION

void ActivateParameterTexture(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                              int index, IParameterActivationTarget* target) {
    if (values) {
        const TextureBinding binding = BindingOf(values->AsTexture(index), *values);
        target->ActivateTexture(*parameter, binding.raster, binding.linearizeSRGB, binding.multiSampled);
        RecordLoadStamp(*parameter, binding.raster);
    }
}

void ActivateParameterRWTexture(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                                int index, IParameterActivationTarget* target) {
    if (values) {
        // The sampler flags are dropped here. The raster is chosen by LOD, unlike in
        // ActivateParameterTextureUAV, which passes TheTexture().
        IBaseRaster* raster = BindingOf(values->AsTexture(index), *values).raster;
        target->ActivateTextureUAV(*parameter, raster);
        RecordLoadStamp(*parameter, raster);
    }
}

void ActivateParameterTextureArray(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                                   int index, IParameterActivationTarget* target) {
    // The limit is meant for the parameter's index too, not only for the number of entries.
    if (!values || index >= MAX_TEXTURE_ARRAY_ENTRIES) {
        return;
    }
    // Cleared in full, so that entries past `count` are null and false rather than left unset.
    IBaseRaster* rasters[MAX_TEXTURE_ARRAY_ENTRIES] = {};
    bool linearizeSRGB[MAX_TEXTURE_ARRAY_ENTRIES] = {};
    bool multiSampled[MAX_TEXTURE_ARRAY_ENTRIES] = {};
    // With a CellArraySize of 4, entries 0 to 3 are read; an array above the limit is cut to its
    // first MAX_TEXTURE_ARRAY_ENTRIES entries. A size of 0 still calls the target, with no
    // entries.
    const int count = std::min(parameter->CellArraySize(), MAX_TEXTURE_ARRAY_ENTRIES);
    for (int entry = 0; entry < count; ++entry) {
        const TextureBinding binding = BindingOf(values->AsTextureInstanceArray(index, entry), *values);
        rasters[entry] = binding.raster;
        linearizeSRGB[entry] = binding.linearizeSRGB;
        multiSampled[entry] = binding.multiSampled;
    }
    target->ActivateTextureArray(*parameter, rasters, linearizeSRGB, multiSampled, count);
}

void ActivateParameterTextureUAV(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                                 int index, IParameterActivationTarget* target) {
    // Unlike the other texture functions, this one does not call the target when no instance is
    // set. `index` finds the value, while the target is given the parameter's own Index().
    if (const TextureInstance* instance = values ? values->AsTexture(index) : nullptr) {
        target->ActivateTextureUAV(*parameter, instance->TheTexture(), parameter->Index());
    }
}

void ActivateParameterSampler(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                              int index, IParameterActivationTarget* target) {
    if (values) {
        target->ActivateSampler(*parameter, values->AsSampler(index));
    }
}

void ActivateParameterStruct(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                             int index, IParameterActivationTarget* target) {
    // With no struct set the target is not called, as there is no wrapper to take a value and size
    // from.
    if (const AStructWrapper* wrapper = values ? values->AsStruct(index) : nullptr) {
        target->ActivateStruct(*parameter, wrapper->GetValue(), 0, wrapper->GetSize());
    }
}

void ActivateParameterBufferSRV(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                                int index, IParameterActivationTarget* target) {
    if (values) {
        // AsBuffer answers null for a parameter that is no buffer, and the target is called with
        // that null as well.
        target->ActivateBufferSRV(*parameter, values->AsBuffer(index));
    }
}

void ActivateParameterBufferUAV(ADrawContext&, const AParameter*& parameter, const ParameterValues* values,
                                int index, IParameterActivationTarget* target) {
    if (values) {
        target->ActivateBufferUAV(*parameter, values->AsBuffer(index));
    }
}

} // namespace Vyr::Devices
