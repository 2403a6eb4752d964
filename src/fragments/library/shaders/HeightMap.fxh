// The height-map lookup of "heightMapTransform" and of Marvane's "heightMapTransform2": it tilts the normal
// by the slopes of the height, the mean of red, green and blue, taken over at least a pixel so that a map
// seen from afar does not alias.
//
// The words after a dollar sign are each fragment's own (HeightMapText fills them in); $pad aligns the second
// line of the signature.

float3 $function(TEX2(map, samp), float3 $uv, float4x4 $m, $scale bumpScale, float2 bumpOffset,
$pad float3 Tw, float3 Bw, float3 Nw) {
    float2 st = mul(float4($uv, 1.0), $m).xy;
    float3 a = mul(float4(1.0, 0.0, 0.0, 0.0), $m).xyz;
    float3 b = mul(float4(0.0, 1.0, 0.0, 0.0), $m).xyz;
    float3 T = normalize(a.x * Tw + a.y * Bw + a.z * Nw);
    float3 B = normalize(b.x * Tw + b.y * Bw + b.z * Nw);
    float3 third = float3(1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0);
    float2 offset = max(fwidth(st), bumpOffset);
    float h0 = dot(SAMPLE2(map, samp, st).rgb, third);
    float hx = dot(SAMPLE2(map, samp, st + float2(offset.x, 0.0)).rgb, third);
    float hy = dot(SAMPLE2(map, samp, st + float2(0.0, offset.y)).rgb, third);
    float2 $slopes = float2((h0 - hx) / offset.x, (h0 - hy) / offset.y);
    return normalize(Nw + $tilt);
}
