// The patterned line segment effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define PATTERNED
#define VERTEX_ENTRY VS_PatternedLineSegment
#define PIXEL_ENTRY PS_PatternedLineSegment

#include "StyledLine.fxh"
