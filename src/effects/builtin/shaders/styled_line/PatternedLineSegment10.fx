// The patterned line segment effect for Direct3D 10 and 11.

#define DIALECT_D3D10
#define PATTERNED
#define VS_ENTRY VS_PatternedLineSegment
#define PS_ENTRY PS_PatternedLineSegment

#include "StyledLine.hlsli"
