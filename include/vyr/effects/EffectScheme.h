#pragma once

#include "vyr/effects/OITMode.h"
#include "vyr/foundation/Fwd.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class LightSet;

/// What effects read of a graphic scheme: its keys, its switches, its transparency mode and the feature level
/// that this needs. The graphic scheme implements it and tells what each answers.
class VYR_DEVICES_API IEffectScheme {
public:
    virtual LightSet* ActivateLightSet() const = 0;

    virtual bool ManyLightEnable() const = 0;
    virtual bool UnlimitedLightEnable() const = 0;
    virtual bool ReceiveShadow() const = 0;
    virtual bool SSAOTargets() const = 0;
    virtual EOITMode OITMode() const = 0;
    virtual EFeatureLevel RequiredFeatureLevel() const = 0;

    virtual UString* CompositeKey() const = 0;
    virtual UString* ActivateCompositeKey() const = 0;

protected:
    ~IEffectScheme() = default;
};

} // namespace Vyr::Devices
