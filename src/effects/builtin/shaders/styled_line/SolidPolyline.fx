// The solid polyline effect for Direct3D 9.

#define DIALECT_D3D9
#define POLYLINE
#define VERTEX_ENTRY VS_SolidPolyline
#define PIXEL_ENTRY PS_SolidPolyline

#include "StyledLine.fxh"
