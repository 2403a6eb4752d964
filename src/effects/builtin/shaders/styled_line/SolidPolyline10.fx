// The solid polyline effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define POLYLINE
#define VERTEX_ENTRY VS_SolidPolyline
#define PIXEL_ENTRY PS_SolidPolyline

#include "StyledLine.fxh"
