// The geometry stages of the line effect: bodies, caps and joins of wide lines, as clockwise triangles.
//
// Each stage reads one segment with the points before and after it; a neighbour that repeats the segment's
// end is none. Lengths and directions are in pixels, with y up.
//
// The including text supplies STREAM and STREAM_PARAMETER, the output as an argument and as a parameter, and
// EmitVaryings(STREAM, v) and EndStrip(STREAM). This file defines GS_CAPS and GS_JOINS, the names of the
// entry points, where there are caps and joins to draw.

#include "Screen.fxh"

#define PI 3.14159265

// Arcs take more steps with the level of detail, up to these levels. Two round caps at their finest use
// nearly all of the 1024 values that a geometry stage may write.
#define FINEST_CAP_LOD 3
#define FINEST_JOIN_LOD 6
#define MAX_BODY_VERTICES 4
#define MAX_CAP_VERTICES 34
#define MAX_JOIN_VERTICES 31

// The antialiasing coordinates u and v: coverage is greatest in the middle and 0 on either side.
#define MIDDLE 0.5
#define ONE_SIDE 1.0
#define OTHER_SIDE 0.0

// ---- Screen space

// Counter-clockwise.
float2 Rotated(float2 direction, float angle) {
    return direction * cos(angle) + LeftOf(direction) * sin(angle);
}

// A line that is seen end-on counts as horizontal.
float2 DirectionBetween(Varyings from, Varyings to) {
    float2 heading = ScreenHeading(from.clipPosition, to.clipPosition, gViewportPixelSize);
    return dot(heading, heading) > 0.0 ? normalize(heading) : float2(1.0, 0.0);
}

bool IsSamePoint(Varyings a, Varyings b) {
    float3 gap = abs(a.clipPosition.xyz - b.clipPosition.xyz);
    return gap.x + gap.y + gap.z == 0.0;
}

// ---- Widths

// The cross-section of a line: a fully covered core, and a gradient on either side.
struct Profile {
    float weight;   // the width of the core
    float gradient;
    float radius;   // half the width of it all
    float span;     // with the gradient, the length over which v runs from side to side
};

Profile ProfileWithGradient(float gradient) {
    Profile profile;
    profile.weight = gLineWeight <= 1.0 ? 0.0 : gLineWeight <= 2.0 ? 1.0 : gLineWeight - gradient;
    profile.gradient = gradient;
    profile.radius = 0.5 * profile.weight + gradient;
    profile.span = 2.0 * gradient;
    return profile;
}

// A wide line that runs close to an axis has long stair steps, which take a wider gradient to hide.
Profile BodyProfile(float2 direction) {
    float slope = min(abs(direction.x), abs(direction.y));
    return ProfileWithGradient(gLineWeight > 3.0 && slope > 1e-6 && slope < 0.31 ? 2.0 : 1.0);
}

Profile CornerProfile() {
    return ProfileWithGradient(1.0);
}

// ---- Shapes

void EmitAt(STREAM_PARAMETER, Varyings v, float2 offset, Profile profile, float across, float along) {
    v.clipPosition.xy += offset / (0.5 * gViewportPixelSize) * v.clipPosition.w;
#ifdef ANTIALIASING_SM4
    v.antialiasData = float4(float2(across, along) * v.clipPosition.w, profile.span, profile.gradient);
    v.weight = profile.weight;
#endif
    EmitVaryings(STREAM, v);
}

// Two of these in a row, the second further along `direction`, make a rectangle.
void EmitCrossSection(STREAM_PARAMETER, Varyings v, float2 direction, float ahead, Profile profile,
                      float along) {
    float2 left = LeftOf(direction) * profile.radius;
    EmitAt(STREAM, v, direction * ahead - left, profile, ONE_SIDE, along);
    EmitAt(STREAM, v, direction * ahead + left, profile, OTHER_SIDE, along);
}

// A triangle from `centre` out to an edge of the outline, which runs counter-clockwise from `first` to
// `last`.
void EmitWedge(STREAM_PARAMETER, Varyings centre, float2 first, float2 last, Profile profile) {
    EmitAt(STREAM, centre, first, profile, ONE_SIDE, MIDDLE);
    EmitAt(STREAM, centre, float2(0.0, 0.0), profile, MIDDLE, MIDDLE);
    EmitAt(STREAM, centre, last, profile, ONE_SIDE, MIDDLE);
    EndStrip(STREAM);
}

// Equal wedges that sweep counter-clockwise from the unit direction `first`, as one strip.
void EmitFan(STREAM_PARAMETER, Varyings centre, float2 first, float angle, int steps, float centreAcross) {
    Profile profile = CornerProfile();
    float2 spoke = first * profile.radius;
    EmitAt(STREAM, centre, spoke, profile, ONE_SIDE, MIDDLE);
    for (int i = 1; i <= steps; ++i) {
        EmitAt(STREAM, centre, float2(0.0, 0.0), profile, centreAcross, MIDDLE);
        EmitAt(STREAM, centre, Rotated(spoke, angle * float(i) / float(steps)), profile, ONE_SIDE, MIDDLE);
    }
    EndStrip(STREAM);
}

// From 2 at level 0 towards 36 at level 15.
int ArcSteps(int finestLevel) {
    return 2 + clamp(gLOD, 0, finestLevel) * 34 / 15;
}

// Without colour interpolation all of a segment has the colour of its start.
Varyings ColoredForSegment(Varyings end, Varyings start) {
#if defined(VERTEX_COLORS) && defined(NO_COLOR_INTERPOLATION)
    end.color = start.color;
#endif
    return end;
}

// ---- Bodies

void EmitBody(STREAM_PARAMETER, Varyings start, Varyings end) {
    float2 direction = DirectionBetween(start, end);
    Profile profile = BodyProfile(direction);
    EmitCrossSection(STREAM, start, direction, 0.0, profile, MIDDLE);
    EmitCrossSection(STREAM, ColoredForSegment(end, start), direction, 0.0, profile, MIDDLE);
    EndStrip(STREAM);
}

// ---- Caps

#if defined(LINECAP_NONE)
#elif defined(LINECAP_ROUND)
    #define GS_CAPS GS_WideAARoundCaps

void EmitCap(STREAM_PARAMETER, Varyings end, float2 outward) {
    EmitFan(STREAM, end, -LeftOf(outward), PI, ArcSteps(FINEST_CAP_LOD), MIDDLE);
}

#elif defined(LINECAP_TRIANGLE)
    #define GS_CAPS GS_WideAATriangleCaps

void EmitCap(STREAM_PARAMETER, Varyings end, float2 outward) {
    // Off the middle, because the slanted sides pass closer to the end point than the radius.
    const float centreAcross = 0.793;
    EmitFan(STREAM, end, -LeftOf(outward), PI, 2, centreAcross);
}

#elif defined(LINECAP_SQUARE)
    #define GS_CAPS GS_WideAASquareCaps

void EmitCap(STREAM_PARAMETER, Varyings end, float2 outward) {
    // The far edge fades as the sides do.
    Profile profile = BodyProfile(outward);
    profile.span = 2.0 * profile.radius - profile.gradient;
    EmitCrossSection(STREAM, end, outward, 0.0, profile, MIDDLE);
    EmitCrossSection(STREAM, end, outward, profile.radius, profile, ONE_SIDE);
    EndStrip(STREAM);
}
#endif

#ifdef GS_CAPS
void EmitCaps(STREAM_PARAMETER, Varyings previous, Varyings start, Varyings end, Varyings next) {
    float2 direction = DirectionBetween(start, end);
    if (IsSamePoint(previous, start)) EmitCap(STREAM, start, -direction);
    if (IsSamePoint(next, end)) EmitCap(STREAM, ColoredForSegment(end, start), direction);
}
#endif

// ---- Joins

// The gap that two bodies leave on the outer side of a turn: `angle` counter-clockwise from the unit
// direction `first`.
struct Gap {
    float2 first;
    float angle;
};

Gap GapBetween(float2 arriving, float2 leaving) {
    float leftTurn = atan2(dot(LeftOf(arriving), leaving), dot(arriving, leaving));
    Gap gap;
    gap.first = leftTurn >= 0.0 ? -LeftOf(arriving) : LeftOf(leaving);
    gap.angle = abs(leftTurn);
    return gap;
}

void EmitBevel(STREAM_PARAMETER, Varyings corner, Gap gap) {
    Profile profile = CornerProfile();
    float2 first = gap.first * profile.radius;
    profile.weight *= abs(cos(0.5 * gap.angle));
    EmitWedge(STREAM, corner, first, Rotated(first, gap.angle), profile);
}

#if defined(LINEJOIN_NONE)
#elif defined(LINEJOIN_BEVEL)
    #define GS_JOINS GS_WideAABevelJoins

void FillGap(STREAM_PARAMETER, Varyings corner, Gap gap) {
    EmitBevel(STREAM, corner, gap);
}

#elif defined(LINEJOIN_ROUND)
    #define GS_JOINS GS_WideAARoundJoins

void FillGap(STREAM_PARAMETER, Varyings corner, Gap gap) {
    EmitFan(STREAM, corner, gap.first, gap.angle, ArcSteps(FINEST_JOIN_LOD), MIDDLE);
}

#elif defined(LINEJOIN_DIAMOND)
    #define GS_JOINS GS_WideAADiamondJoins

void FillGap(STREAM_PARAMETER, Varyings corner, Gap gap) {
    EmitFan(STREAM, corner, gap.first, gap.angle, 2, MIDDLE);
}

#elif defined(LINEJOIN_MITER)
    #define GS_JOINS GS_WideAAMiteredJoins

// The length limit is measured from the corner along the bisector. One that does not reach beyond the bevel,
// such as the default of 0, leaves the gap open.
void FillGap(STREAM_PARAMETER, Varyings corner, Gap gap) {
    Profile profile = CornerProfile();
    float halfCosine = cos(0.5 * gap.angle);
    float toBevel = profile.radius * halfCosine;
    float toTip = profile.radius / max(halfCosine, 1e-6);

    float2 first = gap.first * profile.radius;
    float2 last = Rotated(first, gap.angle);
    float2 tip = Rotated(gap.first, 0.5 * gap.angle) * toTip;

    if (gap.angle > gMiterAngleLimit) {
        EmitBevel(STREAM, corner, gap);
    } else if (toTip < gMiterLengthLimit) {
        EmitWedge(STREAM, corner, first, tip, profile);
        EmitWedge(STREAM, corner, tip, last, profile);
    } else if (toBevel < gMiterLengthLimit) {
        float kept = (gMiterLengthLimit - toBevel) / (toTip - toBevel);
        float2 firstCut = lerp(first, tip, kept);
        float2 lastCut = lerp(last, tip, kept);
        EmitWedge(STREAM, corner, first, firstCut, profile);
        EmitWedge(STREAM, corner, lastCut, last, profile);
        profile.weight = 2.0 * gMiterLengthLimit;
        EmitWedge(STREAM, corner, firstCut, lastCut, profile);
    }
}
#endif

#ifdef GS_JOINS
// Each segment draws the join at its end.
void EmitJoin(STREAM_PARAMETER, Varyings start, Varyings end, Varyings next) {
    if (IsSamePoint(next, end)) return;
    FillGap(STREAM, end, GapBetween(DirectionBetween(start, end), DirectionBetween(end, next)));
}
#endif
