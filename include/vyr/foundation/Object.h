#pragma once

// What the header of a device-layer class starts from.

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Object.h"
