#pragma once

// What a render item draws is declared with the draw; its code is in this area.

#include "vyr/draw/RenderGeom.h"
