#pragma once

// The bindings are declared with the supplement that the meshes keep; their code is in this area.

#include "vyr/geometry/MeshBinding.h"
