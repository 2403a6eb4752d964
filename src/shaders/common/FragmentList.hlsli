// Order-independent transparency by per-pixel linked lists (Yang, Hensley, Gruen and Thibieroz, 2010).
// Needs shader model 5.

#ifndef FRAGMENT_LIST_HLSLI
#define FRAGMENT_LIST_HLSLI

struct FragmentLink {
    uint uPixelColor;       // 8 bits per channel, red highest
    uint uDepthAndCoverage; // 24 bits of depth above 8 bits of sample coverage
    uint uNext;
};

RWByteAddressBuffer StartOffsetBuffer : register(u1);
RWStructuredBuffer<FragmentLink> FragmentLinkBuffer : register(u2);

// `pixel` is the pixel stage's SV_Position.
void AppendFragment(float4 color, float4 pixel, uint coverage, float viewportWidth) {
    uint4 channels = uint4(saturate(color) * 255.0);
    uint depth = uint(saturate(pixel.z) * 16777215.0);

    FragmentLink link;
    link.uPixelColor = (channels.r << 24) | (channels.g << 16) | (channels.b << 8) | channels.a;
    link.uDepthAndCoverage = (depth << 8) | (coverage & 0xFF);

    uint node = FragmentLinkBuffer.IncrementCounter();
    uint head = 4 * (uint(pixel.y) * uint(viewportWidth) + uint(pixel.x));
    uint previous;
    StartOffsetBuffer.InterlockedExchange(head, node, previous);
    link.uNext = previous;
    FragmentLinkBuffer[node] = link;
}

#endif
