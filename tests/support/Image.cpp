/*
 * Holds a picture as rows of float colors and compares pictures within a tolerance for test
 * assertions. Both matchers and the counting rest on `IsNear`, so they agree on what counts as the
 * same color. The whole-picture matcher asks a function for the expected image once it knows the
 * actual one, which lets one class serve both a fixed picture and a single color of any size.
 * Failure messages come from the same file: a color as text, a picture as a sketch of letters.
 */
#include "support/Image.h"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <sstream>
#include <stdexcept>

namespace Vyr::Test {
namespace {

std::string Text(const Color& color) {
    std::ostringstream text;
    text << '(' << color.x << ", " << color.y << ", " << color.z << ", " << color.w << ')';
    return text.str();
}

char Letter(const Color& color) {
    const float brightest = std::max({color.x, color.y, color.z});
    // The negated comparison also sends a NaN maximum here, not just black.
    if (!(brightest > kOneStep)) {
        return '.';
    }
    // A channel is lit when it exceeds half of the brightest one, and the lit channels add up to
    // an index: 1 for red, 2 for green, 4 for blue. (0.4, 0.1, 0.3) lights red and blue, index 5,
    // and prints `m`, in lower case because 0.4 is not above 0.5. For a finite color the brightest
    // channel is lit, so the blank at index 0 is not used.
    const auto isLit = [&](float channel) { return channel > brightest / 2 ? 1 : 0; };
    const int hue = isLit(color.x) + 2 * isLit(color.y) + 4 * isLit(color.z);
    return (brightest > 0.5f ? " RGYBMCW" : " rgybmcw")[hue];
}

// Compares pixel by pixel with the image that the expectation returns for the actual one. An empty
// actual image fails even if an empty one is expected, so a picture that was never read cannot
// pass.
class PixelsMatcher {
public:
    using is_gtest_matcher = void;
    using Expectation = std::function<Image(const Image& actual)>;

    PixelsMatcher(Expectation expectation, std::string description, float tolerance, int mayDiffer)
        : mExpectation(std::move(expectation)),
          mDescription(std::move(description)),
          mTolerance(tolerance),
          mMayDiffer(mayDiffer) {}

    bool MatchAndExplain(const Image& actual, testing::MatchResultListener* listener) const {
        const Image expected = mExpectation(actual);
        if (actual.Pixels().empty() || actual.Width() != expected.Width() ||
            actual.Height() != expected.Height()) {
            *listener << "which has the wrong size";
            return false;
        }
        int differing = 0;
        for (int i = 0; i < std::ssize(actual.Pixels()); ++i) {
            // The increment runs only for a pixel that differs, and only the first one finds the
            // count at 0. So the message describes one pixel while the loop goes on to count them
            // all. In an image 64 wide, index 70 is reported as (6, 1).
            if (!IsNear(actual.Pixels()[i], expected.Pixels()[i], mTolerance) && differing++ == 0) {
                *listener << "where pixel (" << i % actual.Width() << ", " << i / actual.Width() << ") is "
                          << Text(actual.Pixels()[i]) << ", not " << Text(expected.Pixels()[i]) << "; ";
            }
        }
        *listener << differing << " pixels differ";
        return differing <= mMayDiffer;
    }

    void DescribeTo(std::ostream* out) const { *out << "is " << mDescription; }
    void DescribeNegationTo(std::ostream* out) const { *out << "is not " << mDescription; }

private:
    Expectation mExpectation;
    std::string mDescription;
    float mTolerance;
    int mMayDiffer;
};

class ColorMatcher {
public:
    using is_gtest_matcher = void;

    ColorMatcher(const Color& expected, float tolerance) : mExpected(expected), mTolerance(tolerance) {}

    bool MatchAndExplain(const Color& actual, testing::MatchResultListener* listener) const {
        *listener << "which is " << Text(actual);
        return IsNear(actual, mExpected, mTolerance);
    }

    void DescribeTo(std::ostream* out) const { *out << "is near " << Text(mExpected); }
    void DescribeNegationTo(std::ostream* out) const { *out << "is not near " << Text(mExpected); }

private:
    Color mExpected;
    float mTolerance;
};

} // namespace

// The limit is inclusive, and alpha counts like the other channels. A NaN channel is near nothing,
// not even another NaN, because its comparison is false.
bool IsNear(const Color& a, const Color& b, float tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance &&
           std::abs(a.z - b.z) <= tolerance && std::abs(a.w - b.w) <= tolerance;
}

Image::Image(int width, int height, const Color& fill)
    : mWidth(width), mHeight(height), mPixels(width * height, fill) {}

Image::Image(int width, int height, std::vector<Color> pixels)
    : mWidth(width), mHeight(height), mPixels(std::move(pixels)) {
    // Checks the member, since the parameter has been moved from. Afterwards every index `y *
    // width + x` within the bounds is valid.
    if (std::ssize(mPixels) != width * height) {
        throw std::invalid_argument("the pixels do not fill the image");
    }
}

// Delegates first so that the pixels exist, then calls `pixelAt` row by row. With a width of 0 the
// loop does not run, so nothing is divided by zero.
Image::Image(int width, int height, const std::function<Color(int, int)>& pixelAt) : Image(width, height) {
    for (int i = 0; i < width * height; ++i) {
        mPixels[i] = pixelAt(i % width, i / width);
    }
}

const Color& Image::At(int x, int y) const {
    if (x < 0 || x >= mWidth || y < 0 || y >= mHeight) {
        throw std::out_of_range("no such pixel");
    }
    return mPixels[y * mWidth + x];
}

// The rectangle is clipped to the image: columns -2 to 3 paint 0, 1 and 2. An empty or reversed
// one paints nothing. Returning the image allows chained calls.
Image& Image::Fill(int left, int top, int right, int bottom, const Color& color) {
    for (int y = std::max(top, 0); y < std::min(bottom, mHeight); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, mWidth); ++x) {
            mPixels[y * mWidth + x] = color;
        }
    }
    return *this;
}

int Image::Count(const Color& color, float tolerance) const {
    return std::ranges::count_if(mPixels,
                                 [&](const Color& pixel) { return IsNear(pixel, color, tolerance); });
}

// googletest finds this by its name and namespace when it prints an image. Each letter samples the
// middle of its cell: at a width of 64, column 0 reads x = 1 and column 31 reads x = 63. Up to 32
// columns and 16 rows, every pixel is shown.
void PrintTo(const Image& image, std::ostream* out) {
    constexpr int kSketchRows = 16;
    constexpr int kSketchColumns = 32;
    const int rows = std::min(image.Height(), kSketchRows);
    const int columns = std::min(image.Width(), kSketchColumns);
    *out << image.Width() << " x " << image.Height() << " pixels\n";
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            *out << Letter(image.At((2 * column + 1) * image.Width() / (2 * columns),
                                    (2 * row + 1) * image.Height() / (2 * rows)));
        }
        *out << '\n';
    }
}

testing::Matcher<const Image&> SamePixels(Image expected, float tolerance, int mayDiffer) {
    // The sketch is made in its own statement because the next one moves the image away.
    std::string sketch = testing::PrintToString(expected);
    return PixelsMatcher([expected = std::move(expected)](const Image&) { return expected; },
                         std::move(sketch), tolerance, mayDiffer);
}

// The expected image takes the actual one's size, so the size check can fail only for an empty
// image.
testing::Matcher<const Image&> AllPixels(const Color& expected, float tolerance) {
    return PixelsMatcher(
        [expected](const Image& actual) { return Image(actual.Width(), actual.Height(), expected); },
        Text(expected) + " all over", tolerance, 0);
}

testing::Matcher<const Color&> IsColor(const Color& expected, float tolerance) {
    return ColorMatcher(expected, tolerance);
}

} // namespace Vyr::Test
