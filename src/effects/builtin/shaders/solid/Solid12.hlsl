// The solid effect for Direct3D 12: entry points only, which the effect's source records name.

#define DIALECT_D3D12

// This text writes one target without coverage, and tessellates only PN triangles.
#undef ANTIALIASING_GRADIENT_PASS
#undef ANTIALIASING_SOLID_PASS
#undef BEZIER
#undef DEPTH_PEELING_INIT
#undef DEPTH_PEELING_PEEL
#undef TINT_COLOR
#undef WEIGHTED_AVERAGE
#undef WEIGHTED_PRODUCT

#include "Solid.hlsli"
