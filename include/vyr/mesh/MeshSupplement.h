#pragma once

// The supplement is declared with the meshes that keep one; its code is in this area.

#include "vyr/geometry/MeshSupplement.h"
