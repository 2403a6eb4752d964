// The solid line segment effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define VERTEX_ENTRY VS_SolidLineSegment
#define PIXEL_ENTRY PS_SolidLineSegment

#include "StyledLine.fxh"
