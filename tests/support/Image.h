#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/Vector.h"

#include <gmock/gmock.h>

#include <functional>
#include <iosfwd>
#include <vector>

namespace Vyr::Test {

using Color = vec4<float>;

inline constexpr Color kClear(0, 0, 0, 0);
inline constexpr Color kBlack(0, 0, 0, 1);
inline constexpr Color kWhite(1, 1, 1, 1);
inline constexpr Color kRed(1, 0, 0, 1);
inline constexpr Color kGreen(0, 1, 0, 1);
inline constexpr Color kBlue(0, 0, 1, 1);
inline constexpr Color kYellow(1, 1, 0, 1);

/// Allows for rounding to 8 bits, either way.
inline constexpr float kOneStep = 1.01f / 255;

/// Whether no channel differs by more than the tolerance.
bool IsNear(const Color& a, const Color& b, float tolerance = kOneStep);

/// A picture in floats. Pixel (0, 0) is the top left one.
class Image {
public:
    Image() = default;
    Image(int width, int height, const Color& fill = kClear);
    /// Row by row from the top.
    Image(int width, int height, std::vector<Color> pixels);
    Image(int width, int height, const std::function<Color(int x, int y)>& pixelAt);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    const Color& At(int x, int y) const;
    const std::vector<Color>& Pixels() const { return mPixels; }

    /// Paints the pixels from (left, top) up to, not including, (right, bottom).
    Image& Fill(int left, int top, int right, int bottom, const Color& color);

    int Count(const Color& color, float tolerance = kOneStep) const;
    int CountOtherThan(const Color& color, float tolerance = kOneStep) const {
        return mWidth * mHeight - Count(color, tolerance);
    }

private:
    int mWidth = 0;
    int mHeight = 0;
    std::vector<Color> mPixels;
};

/// Sketches the picture, one letter for each hue.
void PrintTo(const Image& image, std::ostream* out);

/// `mayDiffer` pixels may lie outside the tolerance, for outlines that two ways of drawing round differently.
testing::Matcher<const Image&> SamePixels(Image expected, float tolerance = kOneStep, int mayDiffer = 0);
testing::Matcher<const Image&> AllPixels(const Color& expected, float tolerance = kOneStep);
testing::Matcher<const Color&> IsColor(const Color& expected, float tolerance = kOneStep);

} // namespace Vyr::Test
