// The zebra effect for Direct3D 12.

#define DIALECT_D3D12
#define CLIP_DISTANCES

#include "Zebra.fxh"
