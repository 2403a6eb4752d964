// The line effect for Direct3D 12: entry points only, which the effect's source records name for each pass.

#define DIALECT_D3D12

#include "Line.hlsli"
