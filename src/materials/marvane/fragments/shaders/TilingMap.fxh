// The nearest tile of a Marvane material's tiling, the text of "TilingMap", in HLSL only.
//
// The pixel's tile coordinate splits into the lattice cell (ijBase) and the place inside it (st). The cell
// and its neighbours within the repeat range are sampled; the nearest median distance decides the tile, and
// the second nearest tells whether the pixel lies on a border between two tiles. The text ends at its last
// brace, without a line break, as the stored texts do.

float4 tilingMap(TEX2(tilingTexture, tilingSampler), float4x4 transf, float3 uv, float4 uv2tile, float4 tile2uv,
                 float4 range) {
    float2 tileCoord = float2(uv.x * uv2tile.x + uv.y * uv2tile.z, uv.x * uv2tile.y + uv.y * uv2tile.w);
    float2 ijBase = floor(tileCoord);
    float2 cell = frac(tileCoord);
    float2 st = float2(cell.x * tile2uv.x + cell.y * tile2uv.z, cell.x * tile2uv.y + cell.y * tile2uv.w);
    float4 tileInfo = float4(0.0, 0.0, 2.0, 2.0);
    float2 iOffset = range.x * tile2uv.xy;
    float2 jBaseOffset = range.y * tile2uv.zw;
    for (float i = range.x; i <= range.z; i += 1.0) {
        float2 jOffset = jBaseOffset;
        for (float j = range.y; j <= range.w; j += 1.0) {
            float2 sampleUV = st + iOffset + jOffset;
            jOffset += tile2uv.zw;
            sampleUV = mul(float4(sampleUV, 0.0, 1.0), transf).xy;
            float4 tex = SAMPLE2(tilingTexture, tilingSampler, sampleUV);
            float d = max(min(tex.r, tex.g), min(max(tex.r, tex.g), tex.b));
            if (d < tileInfo.z) {
                tileInfo.xy = float2(i, j);
                tileInfo.w = tileInfo.z;
                tileInfo.z = d;
            } else {
                tileInfo.w = min(tileInfo.w, d);
            }
        }
        iOffset += tile2uv.xy;
    }
    tileInfo.zw -= float2(0.5, 0.5);
    float w = clamp(tileInfo.z / max(fwidth(tileInfo.z), 0.000001) + 0.5, 0.0, 1.0);
    if (w == 1.0) {
        discard;
    }
    if (abs(tileInfo.w) <= abs(tileInfo.z)) {
        w = 0.0;
    }
    tileInfo.w = 1.0 - w;
    tileInfo.xy -= ijBase;
    return tileInfo;
}