// The Gooch effect for Direct3D 9.

#define DIALECT_D3D9

#include "Gooch.fxh"
