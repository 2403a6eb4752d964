// The solid line segment effect for Direct3D 9.

#define DIALECT_D3D9
#define VERTEX_ENTRY VS_SolidLineSegment
#define PIXEL_ENTRY PS_SolidLineSegment

#include "StyledLine.fxh"
