// The depth-map effect for Direct3D 12.

#define DIALECT_D3D12

#if defined(CLIPPING) && !defined(NO_CLIP)
    #define CLIP_DISTANCES
#endif

#include "DepthMap.fxh"
#include "PlainStages.fxh"
