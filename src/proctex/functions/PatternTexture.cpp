/*
 * Mixes two colour slots by the mask of a repeating pattern. `Mask` brings the point into function
 * space and hands it to the method of the chosen pattern; a mask of 0 shows the background slot
 * and 1 the pattern slot. The built-in masks are 1 in the gaps, on the grid lines and outside dots
 * and crosses. Their edges go through `Ramp`, so `mSmooth` sets how soft they are.
 */
#include "vyr/proctex/functions/PatternTexture.h"

#include "proctex/TextureMath.h"

#include <utility>

namespace Vyr::Devices {
namespace {

using Point = vec2<float>;

struct Neighbour {
    Point centre;
    float distance;
};

/// The nearest and the second-nearest centre of a unit grid whose even columns are raised by half a cell.
std::pair<Neighbour, Neighbour> NearestStaggeredCentres(const Point& p) {
    constexpr float kFar = 1000;
    // The start value exceeds the squared distances to the nine centres tried, which reach at most
    // 6.25.
    Neighbour first{{}, kFar}, second{{}, kFar}; // Squared until the end.
    // For (0.2, 0.2) the nearest is (0.5, 0) at 0.36 and the second (-0.5, 0.5) at 0.76.
    for (const float column : {-1.0f, 0.0f, 1.0f}) {
        const float x = std::floor(p.x) + column + 0.5f;
        const float raise = FlooredMod(x, 2) < 1 ? 1 : 0.5f;
        for (const float row : {-1.0f, 0.0f, 1.0f}) {
            const Point centre(x, std::floor(p.y) + row + raise);
            const Neighbour candidate{centre, LengthSquared(centre - p)};
            if (candidate.distance < first.distance) {
                // The former nearest moves down to second place instead of being lost.
                second = std::exchange(first, candidate);
            } else if (candidate.distance < second.distance) {
                second = candidate;
            }
        }
    }
    return {{first.centre, std::sqrt(first.distance)}, {second.centre, std::sqrt(second.distance)}};
}

float PointSegmentDistance(const Point& p, const Point& a, const Point& b) {
    const float length = Length(b - a);
    // A segment of no length gets a zero direction, and the result is then the distance to `a`.
    const Point direction = length > 0 ? (b - a) / length : Point();
    const float along = Dot(p - a, direction);
    return Length(p - (along < 0 ? a : along > length ? b : a + direction * along));
}

/// The union of two masks.
float Screen(float a, float b) {
    // Subtracting the product keeps an overlap within 1: 0.5 and 0.5 give 0.75.
    return a + b - a * b;
}

} // namespace

PatternTexture::PatternTexture()
    : ACompositeTexture(VYR_NAME(L"Pattern"), ETextureFunctionType::Texture2D,
                        {{{1, 1, 1, 1}, {0, 0, 0, 0}}}) {}

void PatternTexture::Size(float size) {
    if (size > 0) {
        mSize = size;
    }
}

void PatternTexture::Spacing(float spacing) {
    if (spacing >= 0) {
        mSpacing = spacing;
    }
}

void PatternTexture::Smooth(float width) {
    SetIfInRange(mSmooth, width, 0, 10);
}

int PatternTexture::SubTextureCount() const {
    return ACompositeTexture::SubTextureCount() + (mCustomFunction ? 1 : 0);
}

ATextureFunction* PatternTexture::SubTextureFunction(int index) const {
    return index == kCustom ? mCustomFunction.Get() : ACompositeTexture::SubTextureFunction(index);
}

float PatternTexture::Ramp(float x) const {
    // The order matters: with `mSmooth` at 0 one of the first two tests answers, which gives a
    // hard step and no division by 0.
    return x <= 0 ? 0 : x >= mSmooth ? 1 : SmoothCurve(Clamp(x / mSmooth, 0, 1));
}

float PatternTexture::BrickMask(Point uv) const {
    // Shifts rows 0, 2, 4 and so on, so that joints do not line up with those of the rows between.
    if (FlooredMod(uv.y / 2, 1) <= 0.5f) {
        uv.x += mRowShift;
    }
    const float halfGap = GapShare() / 2;
    const float low = halfGap + mSmooth / 2, high = 1 - halfGap + mSmooth / 2;
    // Both ramps are centred on the brick's edges: a gap share of 0.2 with `mSmooth` 0.04 rises
    // from 0.08 to 0.12 and falls from 0.88 to 0.92.
    const auto onBrick = [&](float x) { return Ramp(x - low + mSmooth) - Ramp(x - high + mSmooth); };
    return 1 - onBrick(Fraction(uv.x)) * onBrick(Fraction(uv.y));
}

float PatternTexture::DotMask(float distanceToCentre) const {
    const float radius = (1 - GapShare()) / 2;
    return Ramp(distanceToCentre - radius + mSmooth);
}

// The squared distances to two centres differ by twice the centres' spacing times the offset from
// their bisector. Dividing by the sum of the distances turns this into the plain difference, which
// is 0 on the border and grows inwards; on the straight line between the centres the limit is just
// the gap share.
float PatternTexture::HexagonMask(const Point& uv) const {
    const auto [first, second] = NearestStaggeredCentres(uv);
    // The difference of the distances at half a gap from the bisector, so that the border has an even width.
    const float width =
        Length(first.centre - second.centre) / (second.distance + first.distance) * GapShare();
    return 1 - Ramp(second.distance - first.distance - width + mSmooth);
}

float PatternTexture::DiagonalGridMask(const Point& uv) const {
    // A line on the cell's edge is drawn half here and half by the neighbouring cell. With a
    // spacing of 0.2 and `mSmooth` 0.02 it is solid up to 0.08 from its middle and gone at 0.1.
    const auto line = [&, p = Fraction(uv)](const Point& a, const Point& b) {
        return 1 - Ramp(PointSegmentDistance(p, a, b) - (mSpacing / 2 - mSmooth));
    };
    const float edges = Screen(Screen(line({1, 1}, {1, 0}), line({1, 0}, {0, 0})),
                               Screen(line({0, 0}, {0, 1}), line({0, 1}, {1, 1})));
    return Screen(edges, Screen(line({0, 1}, {1, 0}), line({0, 0}, {1, 1})));
}

float PatternTexture::CrossMask(const Point& uv) const {
    constexpr float kArmLength = 0.2f, kHalfWidth = 0.2f;
    const Point centre = NearestStaggeredCentres(uv).first.centre;
    const auto bar = [&](const Point& arm) {
        // The bar is laid through `uv` and measured to the centre, which by symmetry equals the
        // distance from `uv` to a bar through the centre. Its ends are round and reach 0.4 before
        // the soft edge begins.
        return 1 - Ramp(PointSegmentDistance(centre, uv + arm, uv - arm) - kHalfWidth);
    };
    return 1 - Screen(bar({0, kArmLength}), bar({kArmLength, 0}));
}

float PatternTexture::Mask(const vec3<float>& point) const {
    constexpr float kEvenMix = 0.5f;
    const Point uv = ToFunctionSpace(point).xy();
    switch (mPattern) {
        case Bricks: return BrickMask(uv);
        case Dots: return DotMask(Length(Fraction(uv) - 0.5f));
        case StaggeredDots: return DotMask(NearestStaggeredCentres(uv).first.distance);
        case Hexagons: return HexagonMask(uv);
        case DiagonalGrid: return DiagonalGridMask(uv);
        case Crosses: return CrossMask(uv);
        case Custom:
            // The custom function receives the original point, not `uv`, and the mean of its three
            // colour channels is the mask.
            return mCustomFunction ? Sum(mCustomFunction->Evaluate(point).xyz()) * (1.0f / 3) : kEvenMix;
    }
    return kEvenMix;
}

vec4<float> PatternTexture::Evaluate(const vec3<float>& point) const {
    return Lerp(SlotColor(kBackground, point), SlotColor(kPattern, point), Mask(point));
}

bool PatternTexture::CreateKey(StringBuilder& key) const {
    return WriteKey(key, *this, static_cast<int>(mPattern), mSize, mSpacing, mRowShift, mSmooth);
}

} // namespace Vyr::Devices
