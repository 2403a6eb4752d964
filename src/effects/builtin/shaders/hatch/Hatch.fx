// The hatch effect for Direct3D 9, and for every back-end without a text of its own.

#define DIALECT_D3D9

#include "Hatch.fxh"
