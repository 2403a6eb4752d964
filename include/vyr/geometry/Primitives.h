#pragma once

// The topology helpers stand with the foundation, below the draw that uses them too.

#include "vyr/foundation/Primitives.h"
