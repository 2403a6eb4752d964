#pragma once

// The geometry helper is declared with the draw, whose immediate drawing uses it; its code is in this area.

#include "vyr/draw/GeometryHelper.h"
