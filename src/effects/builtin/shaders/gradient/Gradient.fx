// The gradient effect for Direct3D 9.

#define DIALECT_D3D9

// Left to the fixed-function pipeline.
#undef ALPHA_TEST

#include "Gradient.fxh"
