// The solid line segment effect for Direct3D 9.

#define DIALECT_D3D9
#define VS_ENTRY VS_SolidLineSegment
#define PS_ENTRY PS_SolidLineSegment

#include "StyledLine.hlsli"
