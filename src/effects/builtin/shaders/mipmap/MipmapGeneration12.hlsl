// Fills up to four mip levels in one dispatch. A group of 8 x 8 threads samples a block of the first level
// from the source, and halves it again and again in the memory that the group shares.

// Whatever the parity of the sizes, which the NON_POWER_OF_TWO macros tell, one bilinear sample makes a texel.
#ifndef NON_POWER_OF_TWO_0
    #define NON_POWER_OF_TWO_0
#endif

#define GROUP_SIDE 8

RWTexture2D<float4> gOutMip1 : OutMip1 : register(u0);
RWTexture2D<float4> gOutMip2 : OutMip2 : register(u1);
RWTexture2D<float4> gOutMip3 : OutMip3 : register(u2);
RWTexture2D<float4> gOutMip4 : OutMip4 : register(u3);
Texture2D<float4> gSrcMip : SrcMip : register(t0);
SamplerState gSrcMipSampler : SrcMipSampler : register(s0);

cbuffer MipmapGeneration_GlobalParams : register(b0) {
    int gSrcMipLevel : SrcMipLevel;
    int gNumMipLevels : NumMipLevels; // How many to write, 1 to 4.
    float2 gTexelSize : TexelSize;    // Of the first.
};

// One array for each channel, so that neighbouring threads use different memory banks.
groupshared float sRed[GROUP_SIDE * GROUP_SIDE];
groupshared float sGreen[GROUP_SIDE * GROUP_SIDE];
groupshared float sBlue[GROUP_SIDE * GROUP_SIDE];
groupshared float sAlpha[GROUP_SIDE * GROUP_SIDE];

void Share(uint thread, float4 color) {
    sRed[thread] = color.r;
    sGreen[thread] = color.g;
    sBlue[thread] = color.b;
    sAlpha[thread] = color.a;
}

float4 SharedBy(uint thread) {
    return float4(sRed[thread], sGreen[thread], sBlue[thread], sAlpha[thread]);
}

// Whether a thread stands at the top left of a block of that side, a power of two.
bool LeadsBlock(uint thread, uint side) {
    return (thread & ((side - 1) * (GROUP_SIDE + 1))) == 0;
}

// Averages the four quarters of the block that the thread leads, and shares the result.
float4 AverageBlock(uint thread, uint side) {
    uint right = side / 2;
    uint down = side / 2 * GROUP_SIDE;
    float4 average = 0.25 * (SharedBy(thread) + SharedBy(thread + right) + SharedBy(thread + down) +
                             SharedBy(thread + down + right));
    Share(thread, average);
    return average;
}

#ifdef CONVERT_TO_SRGB
// Close to the sRGB curve, without its power.
float EncodeSRGB(float x) {
    return x < 0.0031308 ? 12.92 * x : 1.13005 * sqrt(abs(x - 0.00228)) - 0.13448 * x + 0.005719;
}
#endif

// Only what is written is encoded; the averages are of linear values.
float4 Pack(float4 color) {
#ifdef CONVERT_TO_SRGB
    return float4(EncodeSRGB(color.r), EncodeSRGB(color.g), EncodeSRGB(color.b), color.a);
#else
    return color;
#endif
}

[numthreads(GROUP_SIDE, GROUP_SIDE, 1)]
void CS_MipmapGeneration(uint thread : SV_GroupIndex, uint3 texel : SV_DispatchThreadID) {
    float4 color = gSrcMip.SampleLevel(gSrcMipSampler, gTexelSize * (float2(texel.xy) + 0.5), gSrcMipLevel);
    gOutMip1[texel.xy] = Pack(color);

    GroupMemoryBarrierWithGroupSync();
    if (gNumMipLevels == 1) return;
    Share(thread, color);
    GroupMemoryBarrierWithGroupSync();
    if (LeadsBlock(thread, 2)) gOutMip2[texel.xy / 2] = Pack(AverageBlock(thread, 2));

    if (gNumMipLevels == 2) return;
    GroupMemoryBarrierWithGroupSync();
    if (LeadsBlock(thread, 4)) gOutMip3[texel.xy / 4] = Pack(AverageBlock(thread, 4));

    if (gNumMipLevels == 3) return;
    GroupMemoryBarrierWithGroupSync();
    if (LeadsBlock(thread, 8)) gOutMip4[texel.xy / 8] = Pack(AverageBlock(thread, 8));
}
