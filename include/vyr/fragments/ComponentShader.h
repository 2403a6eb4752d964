#pragma once

// Roots for a host's shading components. The library neither implements nor calls them.

#include "vyr/foundation/Fwd.h"

namespace Vyr::Devices {

class VYR_DEVICES_API IRequiredAgents {
public:
    virtual ~IRequiredAgents() = default;

    /// The names of the agents that the object needs; null for none.
    virtual UString** RequiredAgents() const { return nullptr; }
};

class VYR_DEVICES_API IBaseComponentShader {
public:
    virtual ~IBaseComponentShader() = default;
};

class VYR_DEVICES_API IComponentShader : public IBaseComponentShader {};

} // namespace Vyr::Devices
