// The solid polyline effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define POLYLINE
#define VS_ENTRY VS_SolidPolyline
#define PS_ENTRY PS_SolidPolyline

#include "StyledLine.hlsli"
