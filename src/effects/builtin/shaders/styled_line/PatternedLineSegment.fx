// The patterned line segment effect for Direct3D 9.

#define DIALECT_D3D9
#define PATTERNED
#define VERTEX_ENTRY VS_PatternedLineSegment
#define PIXEL_ENTRY PS_PatternedLineSegment

#include "StyledLine.fxh"
