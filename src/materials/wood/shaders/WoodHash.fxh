// The wood's utility functions: the final mix and the two-word hash of the lookup3 hash, in unsigned 32-bit
// arithmetic, and the cubic falloff of a pore or ray. "WoodUtilityFuncs" is this text; the pore and ray texts
// carry it as well, so that they compile on their own, and its guard keeps one copy in a shader.

#ifndef WOOD_UTILITY_FUNCTIONS
#define WOOD_UTILITY_FUNCTIONS
uint rot(uint x, uint k) {
    return (x << k) | (x >> (32u - k));
}

void final(inout uint a, inout uint b, inout uint c) {
    c ^= b; c -= rot(b, 14u);
    a ^= c; a -= rot(c, 11u);
    b ^= a; b -= rot(a, 25u);
    c ^= b; c -= rot(b, 16u);
    a ^= c; a -= rot(c, 4u);
    b ^= a; b -= rot(a, 14u);
    c ^= b; c -= rot(b, 24u);
}

uint hashword(uint2 k, uint initval) {
    uint a = 0xdeadbef7u + initval;
    uint b = a;
    uint c = a;
    a += k.x;
    b += k.y;
    final(a, b, c);
    return c;
}

float wyvillsq(float rsq) {
    if (rsq >= 1.0) {
        return 0.0;
    }
    float t = 1.0 - rsq;
    return t * t * t;
}
#endif
