// The solid line segment effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define VS_ENTRY VS_SolidLineSegment
#define PS_ENTRY PS_SolidLineSegment

#include "StyledLine.hlsli"
