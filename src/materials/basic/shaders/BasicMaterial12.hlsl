// The basic material for Direct3D 12: entry points only, which the effect's source records name.

#define DIALECT_D3D12

// This text neither tessellates nor streams, and lights by the light list with the filtered shadow only.
#undef BEZIER
#undef CASCADED_SHADOW
#undef CUBICBEZIER
#undef EXPONENTIAL_VARIANCE_SHADOW
#undef MANY_LIGHT
#undef PNTRIANGLES
#undef QUADRICBEZIER
#undef RATIONALPATCHES
#undef STREAMOUT
#undef TESSELLATION
#undef VCT_CONETRACING
#undef VCT_CONETRACING_G_PASS
#undef VCT_VOXELIZATION

#include "BasicMaterial.hlsli"
