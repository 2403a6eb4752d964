// The patterned polyline effect for Direct3D 9.

#define DIALECT_D3D9
#define PATTERNED
#define POLYLINE
#define VERTEX_ENTRY VS_PatternedPolyline
#define PIXEL_ENTRY PS_PatternedPolyline

#include "StyledLine.fxh"
