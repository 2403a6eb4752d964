// The solid polyline effect for Direct3D 9.

#define DIALECT_D3D9
#define POLYLINE
#define VS_ENTRY VS_SolidPolyline
#define PS_ENTRY PS_SolidPolyline

#include "StyledLine.hlsli"
