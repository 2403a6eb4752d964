#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"
#include "vyr/objects/HashTable.h"

namespace Vyr::Devices {

/// A semantic whose value the system supplies from the draw context.
struct SystemShaderParameter {
    UString* Name = nullptr; ///< The semantic, in any case.
    ParameterActivationFunction Function = nullptr;
    EParameterActivationGroup Group = EParameterActivationGroup::Instance;
};

/// The system's semantics under their lower-case names. `Sys::ShaderParameters` is the one registry; once it
/// is filled, any thread may read it.
class VYR_DEVICES_API SystemShaderParameters
    : public _HashMap<SystemShaderParameter, UString*, _Hasher<UString*>> {
public:
    /// Starts with every semantic that the library supplies.
    SystemShaderParameters();

    /// False, and nothing stored, when the semantic is there already.
    bool Add(const SystemShaderParameter& entry);

    /// Gives a parameter the activation function and group of its semantic, whatever its case. False, and no
    /// change, when the system does not supply it.
    bool UpdateParameter(AParameter& parameter) const;

private:
    void CreateDefaultParameters();
};

/// Writes a user-interface annotation ("UIName", "UIMin", ...) into the parameter's description, or a
/// resource annotation ("ResourceName", "Width", ...) into its texture description. False for any other
/// annotation. `value` points to `count` ints or floats, or to a wide text.
VYR_DEVICES_API bool ProcessSystemAnnotation(AParameter& parameter, const char* name, EParameterType type,
                                             const void* value, int count);

} // namespace Vyr::Devices
