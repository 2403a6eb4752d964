#pragma once

#include "vyr/objects/Object.h"

namespace Vyr::Objects {

/// A piece of scene geometry that belongs to the layer above: the device layer only holds it.
class VYR_OBJECTS_API IWorld : public ARefCounted {
public:
    VYR_INTERFACE(IWorld, ARefCounted, L"IWorld")
};

} // namespace Vyr::Objects
