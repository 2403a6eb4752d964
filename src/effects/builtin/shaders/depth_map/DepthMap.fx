// The depth-map effect for Direct3D 9.

#define DIALECT_D3D9

// For the derivatives.
#ifdef SLOPE_BIAS
    #define NEEDS_SHADER_MODEL_3
#endif

#include "DepthMap.fxh"
#include "PlainStages.fxh"
#include "PlainTechnique.fxh"
