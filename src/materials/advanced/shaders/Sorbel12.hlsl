// The uber advanced material for Direct3D 12: the vertex and pixel stages, as two entry points.

#define DIALECT_D3D12

#include "Sorbel.hlsli"
