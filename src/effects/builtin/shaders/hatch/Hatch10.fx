// The hatch effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define CLIP_DISTANCES

#include "Hatch.fxh"
