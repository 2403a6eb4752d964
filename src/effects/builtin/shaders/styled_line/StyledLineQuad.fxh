// The vertex stage of the styled lines: where each corner of a segment's quad lies.

#include "Screen.fxh"

// In pixels. A polyline drops shorter segments, and does not join them.
#define SHORTEST_SEGMENT 0.01
// These two are cosines of half the angle by which a polyline turns.
#define SHARPEST_MITRE 0.00174532836589830883577820272085 // 89.9 degrees
#define SHARPEST_UNBROKEN_JOIN 0.99619469809174553229501040247389 // 5 degrees

// The part of a segment that lies beyond the near plane.
struct Segment {
    bool isVisible;
    float3 start; // x and y in pixels, z in normalized device coordinates
    float3 end;
    float2 direction;
    float pixels;
};

// One corner of the quad.
struct Corner {
    float3 position; // as the ends of a Segment
    float2 uv;
};

float4 ToClip(float3 position) {
    return mul(float4(position, 1.0), gWorldViewProjection);
}

float3 ToScreen(float4 clipPosition) {
    float3 ndc = clipPosition.xyz / clipPosition.w;
    return float3((ndc.xy + 1.0) * 0.5 * gViewportPixelSize, ndc.z);
}

// Half the width of the quad, which has room for the soft edge.
float HalfWidth() {
    return 0.5 * ceil(1.25 + gLineWidth);
}

float DistanceBeyondNearPlane(float4 clipPosition) {
    return clipPosition.z - NEAR_CLIP_DEPTH * clipPosition.w;
}

Segment VisiblePart(float4 start, float4 end) {
    float startDistance = DistanceBeyondNearPlane(start);
    float endDistance = DistanceBeyondNearPlane(end);
    // Of use only where the two differ in sign.
    float4 crossing = lerp(start, end, abs(startDistance) / max(abs(startDistance - endDistance), 1e-30));

    Segment segment;
    segment.start = ToScreen(startDistance < 0.0 ? crossing : start);
    segment.end = ToScreen(endDistance < 0.0 ? crossing : end);
    float2 chord = segment.end.xy - segment.start.xy;
    segment.pixels = length(chord);
    segment.direction = segment.pixels > 0.0 ? chord / segment.pixels : float2(1.0, 0.0);
    segment.isVisible = startDistance >= 0.0 || endDistance >= 0.0;
#ifdef POLYLINE
    segment.isVisible = segment.isVisible && segment.pixels >= SHORTEST_SEGMENT;
#endif
    return segment;
}

// The corner of the plain rectangle, which reaches beyond the segment to hold the cap. `outward` is -1 at the
// start and 1 at the end, `side` -1 on the right and 1 on the left. Its u counts pixels from its own end.
Corner CapCorner(Segment segment, float outward, float side) {
    Corner corner;
    corner.uv = float2(outward, side) * HalfWidth();
    corner.position = outward > 0.0 ? segment.end : segment.start;
    corner.position.xy += segment.direction * corner.uv.x + LeftOf(segment.direction) * corner.uv.y;
#if defined(POLYLINE) || !defined(DIALECT_D3D9)
    // Depth keeps its slope beyond the end, so that it is right along the segment itself.
    if (segment.pixels * segment.pixels > 0.001) {
        corner.position.z += (segment.end.z - segment.start.z) * corner.uv.x / segment.pixels;
    }
#endif
    return corner;
}

#ifdef POLYLINE
// The unit direction of the neighbouring segment; zero where the polyline ends.
float2 NeighbourDirection(float4 from, float4 to) {
    float2 heading = ScreenHeading(from, to, gViewportPixelSize);
    return length(heading) > SHORTEST_SEGMENT * abs(from.w * to.w) ? normalize(heading) : float2(0.0, 0.0);
}

// The unit direction from a joint to the corner of its mitre on the left.
float2 MitreDirection(float2 direction, float2 neighbour) {
    float2 sum = LeftOf(direction) + LeftOf(neighbour);
    #ifdef PATTERNED
    return dot(direction, neighbour) < -0.9999 ? direction : normalize(sum);
    #else
    return length(sum) < 1e-7 ? LeftOf(direction) : normalize(sum);
    #endif
}

// As CapCorner, at an end that meets a segment which runs in the direction `neighbour`.
Corner JoinCorner(Segment segment, float2 neighbour, float outward, float side) {
    float2 mitre = MitreDirection(segment.direction, neighbour);
    float cosine = max(abs(dot(mitre, LeftOf(segment.direction))), SHARPEST_MITRE);
    float mitreLength = HalfWidth() / cosine;
    float ahead = mitreLength * dot(mitre, segment.direction);

    Corner corner;
    corner.uv = side * float2(ahead, HalfWidth());
    corner.position = outward > 0.0 ? segment.end : segment.start;
    corner.position.xy += side * mitreLength * mitre;
    #ifdef PATTERNED
    // A slight bend bends the dashes with it. At a sharper one the quads overlap instead, each with its own
    // dashes whole: the inner corner, which would cut them off, moves out beyond the joint.
    float innerSide = outward * (ahead >= 0.0 ? -1.0 : 1.0);
    if (cosine >= SHARPEST_UNBROKEN_JOIN) {
        corner.uv.x = 0.0;
    } else if (side == innerSide) {
        float extension = outward * mitreLength / sqrt(1.0 - cosine * cosine);
        corner.position.xy += extension * segment.direction;
        corner.uv.x += extension;
    }
    #endif
    return corner;
}
#endif

Varyings ShadeVertex(VERTEX_INPUT) {
    float4 start = ToClip(INPUT(inStart));
    float4 end = ToClip(INPUT(inEnd));
    Segment segment = VisiblePart(start, end);

    float side = INPUT(inCorner) > 1.5 ? 1.0 : -1.0;
    float outward = frac(0.5 * INPUT(inCorner) + 0.25) > 0.5 ? 1.0 : -1.0;
    Corner corner = CapCorner(segment, outward, side);

    Varyings v;
    v.joined = float2(0.0, 0.0);
#ifdef POLYLINE
    float2 arriving = NeighbourDirection(ToClip(INPUT(inPrevious)), start);
    float2 leaving = NeighbourDirection(end, ToClip(INPUT(inNext)));
    // Where the near plane has cut the segment, the part that is gone stands in for the neighbour.
    if (DistanceBeyondNearPlane(start) < 0.0) arriving = segment.direction;
    if (DistanceBeyondNearPlane(end) < 0.0) leaving = segment.direction;

    v.joined = float2(dot(arriving, arriving), dot(leaving, leaving));
    if ((outward > 0.0 ? v.joined.y : v.joined.x) > 0.5) {
        corner = JoinCorner(segment, outward > 0.0 ? leaving : arriving, outward, side);
    }
#endif

    float units = segment.pixels;
    v.pixelsPerUnit = 1.0;
#ifdef MEASURED_IN_MODEL_UNITS
    // The quad is flat on the screen, so u runs evenly along it in perspective too.
    units = distance(INPUT(inStart), INPUT(inEnd));
    if (units > 0.0) v.pixelsPerUnit = max(segment.pixels, SHORTEST_SEGMENT) / units;
#endif
#if defined(POLYLINE) && defined(PATTERNED)
    v.borders = INPUT(inLengths);
#else
    v.borders = float2(0.0, units);
#endif
    v.uv = float2((outward > 0.0 ? v.borders.y : v.borders.x) + corner.uv.x / v.pixelsPerUnit, corner.uv.y);

    // The corners of a quad that is not to be seen fall together.
    float4 ndc = float4(2.0 * corner.position.xy / gViewportPixelSize - 1.0, corner.position.z, 1.0);
    if (!segment.isVisible) ndc = float4(0.0, 0.0, 0.0, 1.0);

    v.clipPosition = float4(ndc.xy, ndc.z - gDepthPriority, 1.0);
#ifdef CLIP_DISTANCES
    // Left homogeneous: only then are the distances from it linear on the screen.
    v.worldPosition = mul(ndc, gViewProjectionInverse);
#endif
    return v;
}
