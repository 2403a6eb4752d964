// The patterned line segment effect for Direct3D 9.

#define DIALECT_D3D9
#define PATTERNED
#define VS_ENTRY VS_PatternedLineSegment
#define PS_ENTRY PS_PatternedLineSegment

#include "StyledLine.hlsli"
