// The solid polyline effect for Direct3D 12.

#define DIALECT_D3D12
#define POLYLINE
#define VERTEX_ENTRY VS_SolidPolyline
#define PIXEL_ENTRY PS_SolidPolyline

#include "StyledLine.fxh"
