// The distance field of the styled lines. DistanceToLine gives a pixel's distance from the middle of the
// line, in pixels, and answers whether this quad draws the pixel at all.

// The cap types; any other value is round too.
#define ROUND_CAP 0.0
#define SQUARE_CAP 1.0
#define TRIANGULAR_CAP 2.0

// For a pixel that lies `units` beyond the point where the cap begins.
float CapDistance(Varyings v, float type, float units) {
    float2 offset = float2(units * v.pixelsPerUnit, abs(v.uv.y));
    if (type == SQUARE_CAP) return max(offset.x, offset.y);
    if (type == TRIANGULAR_CAP) return offset.x + offset.y;
    return length(offset);
}

#ifndef PATTERNED
bool DistanceToLine(Varyings v, out float pixels) {
    float beforeStart = v.borders.x - v.uv.x;
    float beyondEnd = v.uv.x - v.borders.y;
    if (beforeStart > 0.0) {
        pixels = CapDistance(v, v.joined.x > 0.5 ? ROUND_CAP : gLeftCapType, beforeStart);
    } else if (beyondEnd > 0.0) {
        pixels = CapDistance(v, v.joined.y > 0.5 ? ROUND_CAP : gRightCapType, beyondEnd);
    } else {
        pixels = abs(v.uv.y);
    }
    return true;
}

#else
// Where a place on the line lies in relation to its dash; any other value is within it.
    #define BEYOND_DASH (-1.0)
    #define BEFORE_DASH 1.0

// The dash that a place on the line belongs to. All but `place` are values of u.
struct Dash {
    float start;
    float end;
    float place;
    float capStart;
};

Dash DashAt(float u) {
    float period = gPeriod * gScale;
    float phase = fmod(u, period);
    float4 texel = SAMPLE_2D(gTexture, gTextureSampler, float2(phase / period, gDashDotPatternIndex));
    float4 along = u - phase + texel * gScale;

    Dash dash;
    dash.start = along.x;
    dash.end = along.y;
    dash.place = texel.z;
    dash.capStart = along.w;
    return dash;
}

// A dash that lies wholly outside the segment yields to the one at that border, whose cap may reach this far.
Dash DashWithin(float2 borders, float u) {
    Dash dash = DashAt(u);
    if (dash.end < borders.x) dash = DashAt(borders.x);
    if (dash.start > borders.y) dash = DashAt(borders.y);
    return dash;
}

bool Covers(Dash dash, float u) {
    return dash.start <= u && u <= dash.end;
}

float DistanceToDash(Varyings v, Dash dash) {
    float u = v.uv.x;
    if (u < 0.0) return CapDistance(v, gLeftCapType, -u);
    if (u > v.borders.y && v.joined.y < 0.5 && Covers(dash, v.borders.y)) {
        return CapDistance(v, gRightCapType, u - v.borders.y);
    }
    if (dash.place == BEYOND_DASH) return CapDistance(v, gRightCapType, u - dash.capStart);
    if (dash.place == BEFORE_DASH) return CapDistance(v, gLeftCapType, dash.capStart - u);
    return abs(v.uv.y);
}

bool DistanceToLine(Varyings v, out float pixels) {
    float u = v.uv.x;
    Dash dash = DashWithin(v.borders, u);
    pixels = DistanceToDash(v, dash);
    bool isDrawn = dash.start <= v.borders.y && dash.end >= v.borders.x;

    #ifdef POLYLINE
    // Past a joint, a dash that runs through it is rounded off. Any other has only room for its cap.
    if ((u <= v.borders.x && v.borders.x > 0.0) || (u > v.borders.y && v.joined.y > 0.5)) {
        float joint = clamp(u, v.borders.x, v.borders.y);
        if (Covers(dash, joint)) {
            pixels = CapDistance(v, ROUND_CAP, u - joint);
        } else if (abs(u - joint) * v.pixelsPerUnit > 0.5 * gLineWidth) {
            isDrawn = false;
        }
    }
    #endif
    return isDrawn;
}
#endif
