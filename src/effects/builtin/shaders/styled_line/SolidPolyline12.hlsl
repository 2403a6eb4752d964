// The solid polyline effect for Direct3D 12.

#define DIALECT_D3D12
#define POLYLINE
#define VS_ENTRY VS_SolidPolyline
#define PS_ENTRY PS_SolidPolyline

#include "StyledLine.hlsli"
