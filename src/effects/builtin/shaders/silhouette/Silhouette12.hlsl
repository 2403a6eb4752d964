// The silhouette effect for Direct3D 12: entry points only, which the effect's source records name.

#define DIALECT_D3D12

#include "Silhouette.hlsli"
