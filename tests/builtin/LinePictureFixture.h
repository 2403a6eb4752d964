#pragma once

#include "support/PictureTest.h"
#include "support/StockEffects.h"

#include <optional>

namespace Vyr::Test {

using Point = vec2<float>;

/// A pixel's place relative to a segment.
struct SegmentPlace {
    SegmentPlace(const Point& p, const Point& start, const Point& end)
        : length(Length(end - start)), along(Dot(p - start, end - start) / length) {
        across = Length(p - Lerp(start, end, along / length));
    }

    /// How far it lies before the start or beyond the end; negative between them.
    float Beyond() const { return std::max(-along, along - length); }
    float Distance() const { return std::hypot(std::max(Beyond(), 0.0f), across); }

    float length;
    float along;
    float across = 0;
};

/// Pictures of lines, whose points are given in pixels with y up.
class LinePictureFixture : public PictureTest {
protected:
    static constexpr int kSize = 96;
    static constexpr float kNear = 1, kFar = 9;

    LinePictureFixture() : PictureTest(kSize, kSize) { UsePerspective(false); }

    void UsePerspective(bool perspective) {
        mPerspective = perspective;
        const Objects::SProjectionBounds bounds{-1, 1, -1, 1, kNear, kFar};
        mProjection = (perspective ? Objects::ADevMatrix::ComputePerspectiveProjection(bounds, true)
                                   : Objects::ADevMatrix::ComputeOrthoProjection(bounds, true))
                          .ToMat4();
    }

    /// The world point that is seen at a pixel, at that distance.
    vec3<float> PointAt(const Point& pixel, float z) const {
        const Point seen = (pixel * (2.0f / kSize) - Point(1)) * (mPerspective ? z : 1);
        return {seen.x, seen.y, z};
    }

    Point PixelOf(const vec3<float>& point) const {
        return (Point(point.x, point.y) / (mPerspective ? point.z : 1) + Point(1)) * (kSize / 2.0f);
    }

    static Channel Positions(const std::vector<vec3<float>>& points) {
        Channel channel{Devices::EVertexFieldUsage::Position, Devices::EVertexFieldType::Float3, {}};
        for (const vec3<float>& point : points) {
            channel.values.insert(channel.values.end(), {point.x, point.y, point.z});
        }
        return channel;
    }

    static Point CentreOf(int x, int y) { return {x + 0.5f, kSize - y - 0.5f}; }

    /// Compares each pixel for which the function has an expectation.
    static void ExpectPixels(const Image& picture, const std::function<std::optional<Color>(Point)>& colorAt,
                             float tolerance = 2 * kOneStep) {
        const Image expected(
            kSize, kSize, [&](int x, int y) { return colorAt(CentreOf(x, y)).value_or(picture.At(x, y)); });
        EXPECT_THAT(picture, SamePixels(expected, tolerance));
    }

    /// White where the signed distance is negative and the background where it is positive, except within
    /// `margin` pixels of the outline.
    void ExpectShape(const Image& picture, const std::function<float(Point)>& distanceAt,
                     float margin) const {
        ExpectPixels(picture, [&](Point p) -> std::optional<Color> {
            const float distance = distanceAt(p);
            return std::abs(distance) < margin ? std::nullopt
                                               : std::optional(distance < 0 ? kWhite : mBackground);
        });
    }

    bool mPerspective = false;
};

} // namespace Vyr::Test
