// Sampling a candela grid by bicubic (Catmull-Rom) interpolation, with the symmetry that the grid implies.

#include "vyr/lights/IESData.h"
#include "vyr/lights/LightUtil.h"

#include <algorithm>
#include <limits>
#include <numeric>

namespace Vyr::Devices {

namespace {

// Turns a direction, given as a vertical and a horizontal angle in degrees, into a candela value
// from the grid. A sampler folds the horizontal angle into the range the grid covers, LookupAngle
// makes an index and a fraction of an angle, and Bicubic blends the four by four samples that
// GetSamples gathers, with RowOf choosing the rows past an edge. The lookups search the running
// maxima that FindReaches builds, so it has to run first: without them HasGrid fails and the
// samplers give 0. Except in SampleData, angles have kEpsilon of slack.
constexpr double kEpsilon = 1e-6;

// Never negative, and within the range of the float texels that hold the samples: interpolation overshoots
// a grid of values near that limit. Not-a-number, which only comes of a grid that no photometer measured,
// gives 0.
double Clamped(double value) {
    constexpr double kLargest = std::numeric_limits<float>::max();
    // The comparison is false for not-a-number, which std::min alone would hand on.
    return value > 0 ? std::min(value, kLargest) : 0;
}

// The symmetries for which RowOf reflects. They need two rows at least: with one, its period would
// be 0 and the remainder a division by zero.
bool Mirrored(Symmetry symmetry) {
    return symmetry == Symmetry::SingleSymmetry || symmetry == Symmetry::DoubleSymmetry;
}

} // namespace

// The precondition of the samplers: once it holds, front(), back() and indices within the counts
// are valid. The cast comes before the product, so that the multiplication is not done in int.
bool IESData::HasGrid() const {
    return mVerticalCount >= 1 && mHorizontalCount >= 1 &&
           mVerticalAngles.size() == static_cast<std::size_t>(mVerticalCount) &&
           mHorizontalAngles.size() == static_cast<std::size_t>(mHorizontalCount) &&
           mCandela.size() == static_cast<std::size_t>(mVerticalCount) * mHorizontalCount &&
           mVerticalReach.size() == mVerticalAngles.size() &&
           mHorizontalReach.size() == mHorizontalAngles.size();
}

bool IESData::FindReaches() {
    const auto find = [](const Doubles& angles, Doubles& reach) {
        if (!reach.Assign(angles.size(), 0.0)) {
            return false;
        }
        // The running maximum never falls, even where the angles do, which is what a binary search
        // needs: 0, 30, 20, 40 gives 0, 30, 30, 40.
        std::inclusive_scan(angles.begin(), angles.end(), reach.begin(),
                            [](double a, double b) { return std::max(a, b); });
        return true;
    };
    if (!find(mVerticalAngles, mVerticalReach) || !find(mHorizontalAngles, mHorizontalReach)) {
        // Both go, also when just one failed: with the sizes no longer matching, HasGrid refuses
        // the grid instead of searching half of it.
        mVerticalReach.clear();
        mHorizontalReach.clear();
        return false;
    }
    return true;
}

// Finds the interval that holds the angle, or returns false when it lies outside the grid by more
// than kEpsilon. An angle that meets a grid angle lands at the end of the interval before it:
// among 0, 10, 20, the angle 10 gives index 0 and fraction 1, while 15 gives index 1 and fraction
// 0.5.
bool IESData::LookupAngle(const Doubles& angles, const Doubles& reach, double angle, bool wrap, Lookup& out) {
    const int count = static_cast<int>(angles.size());
    if (angle > angles.back() + kEpsilon || angle < angles.front() - kEpsilon) {
        return false;
    }
    // The leading angles below the threshold are those whose reach is below it: the first angle at or
    // above it is the first reach at or above it, also where the angles do not rise.
    const double threshold = angle - kEpsilon;
    const int below = static_cast<int>(
        std::partition_point(reach.begin(), reach.end(), [threshold](double r) { return r < threshold; }) -
        reach.begin());
    out.index = below - 1;
    out.fraction = 0;
    // No angle lies below the threshold, so the value is at the first one: index 0 with fraction
    // 0.
    if (out.index < 0) {
        out.index = 0;
        return true;
    }
    // The last angle has no next one, unless the circle closes on the first.
    double width = 0;
    if (out.index + 1 < count) {
        width = angles[out.index + 1] - angles[out.index];
    } else if (wrap) {
        width = 360 - angles[out.index] + angles.front();
    }
    // Equal or falling neighbours have no width to divide by; the fraction then stays 0 and the
    // base sample counts.
    if (width > 0) {
        out.fraction = (angle - angles[out.index]) / width;
    }
    return true;
}

// Maps a row that may lie before the first or past the last to one that the grid has, as the
// symmetry continues it.
int IESData::RowOf(int start, int step, Symmetry symmetry) const {
    const int nh = mHorizontalCount;
    const int x = start + step;
    if (symmetry == Symmetry::AxisSymmetry) {
        return 0;
    }
    if (symmetry == Symmetry::NoSymmetry) {
        // The remainder of a negative number is negative or zero in C++, hence the second one: of
        // 4 rows, -1 gives 3 and 4 gives 0.
        return ((x % nh) + nh) % nh;
    }
    // Reflects at both ends without repeating the edge row: ..., 1, 0, 1, ... and ..., n - 2, n - 1, n - 2.
    const int period = 2 * (nh - 1);
    // With 5 rows the period is 8: row -1 becomes 7 and then 8 - 7 = 1, and row 5 becomes 8 - 5 =
    // 3.
    const int m = ((x % period) + period) % period;
    return m >= nh ? period - m : m;
}

// Writes hCount runs of vCount values, one run for each horizontal angle. When it refuses the
// request it leaves `out` untouched, so the caller has to fill it beforehand. A start of -1 is
// allowed, since the interpolation reaches one sample before its base index.
void IESData::GetSamples(int vStart, int vCount, int hStart, int hCount, Symmetry symmetry,
                         double* out) const {
    if (!IsValid() || !HasGrid() || vStart <= -2 || vStart >= mVerticalCount || hStart <= -2 ||
        hStart >= mHorizontalCount || (Mirrored(symmetry) && mHorizontalCount < 2)) {
        return;
    }
    for (int row = 0; row < hCount; ++row) {
        const int h = RowOf(hStart, row, symmetry);
        // The candela lie row after row, a row holding the vertical angles of one horizontal
        // angle. Past either end of a row its end value repeats, because vertical angles neither
        // wrap nor reflect here.
        const double* values = mCandela.begin() + static_cast<std::size_t>(h) * mVerticalCount;
        for (int k = 0; k < vCount; ++k) {
            *out++ = values[std::clamp(vStart + k, 0, mVerticalCount - 1)];
        }
    }
}

double IESData::Bicubic(const Lookup& vertical, const Lookup& horizontal, Symmetry symmetry) const {
    // Zeros, because GetSamples may return without writing.
    double block[16] = {};
    GetSamples(vertical.index - 1, 4, horizontal.index - 1, 4, symmetry, block);
    double rows[4];
    // First along the vertical angle within each of the four rows, then across the four results.
    // The base index is the second point of four, so a fraction of 0 gives its sample and 1 the
    // next one's.
    for (int row = 0; row < 4; ++row) {
        rows[row] = LightUtil::Catrom(block + 4 * row, vertical.fraction);
    }
    return Clamped(LightUtil::Catrom(rows, horizontal.fraction));
}

// The vertical pass of Bicubic alone, on the first row: under this symmetry the horizontal angle
// changes nothing.
double IESData::SampleDataAxisSymmetry(double vertical) const {
    Lookup v;
    if (!CanSample() || !HasGrid() || !LookupAngle(mVerticalAngles, mVerticalReach, vertical, false, v)) {
        return 0;
    }
    double points[4];
    for (int k = 0; k < 4; ++k) {
        points[k] = mCandela[std::clamp(v.index - 1 + k, 0, mVerticalCount - 1)];
    }
    return Clamped(LightUtil::Catrom(points, v.fraction));
}

double IESData::SampleDataNoSymmetry(double vertical, double horizontal) const {
    Lookup v, h;
    if (!CanSample() || !HasGrid() || !LookupAngle(mVerticalAngles, mVerticalReach, vertical, false, v) ||
        !LookupAngle(mHorizontalAngles, mHorizontalReach, horizontal, true, h)) {
        return 0;
    }
    return Bicubic(v, h, Symmetry::NoSymmetry);
}

// The grid covers half the circle and the other half mirrors it about the grid's ends. An angle
// that is still outside after one reflection gives 0 through LookupAngle.
double IESData::SampleDataSingleSymmetryTypeC(double vertical, double horizontal) const {
    if (!CanSample() || !HasGrid() || mHorizontalCount < 2 || horizontal < -kEpsilon ||
        horizontal > 360 + kEpsilon) {
        return 0;
    }
    const double first = mHorizontalAngles.front(), last = mHorizontalAngles.back();
    // For a grid from 0 to 180, 270 becomes 90. For one from 90 to 270, 300 becomes 240 and, in
    // the other branch, 30 becomes 150.
    if (horizontal > last + kEpsilon) {
        horizontal = 2 * last - horizontal;
    } else if (horizontal < first - kEpsilon) {
        horizontal = 2 * first - horizontal;
    }
    Lookup v, h;
    if (!LookupAngle(mVerticalAngles, mVerticalReach, vertical, false, v) ||
        !LookupAngle(mHorizontalAngles, mHorizontalReach, horizontal, false, h)) {
        return 0;
    }
    return Bicubic(v, h, Symmetry::SingleSymmetry);
}

double IESData::SampleDataSingleSymmetryTypeAB(double vertical, double horizontal) const {
    if (!CanSample() || !HasGrid() || mHorizontalCount < 2 || horizontal < -180 - kEpsilon ||
        horizontal > 180 + kEpsilon) {
        return 0;
    }
    const double first = mHorizontalAngles.front(), last = mHorizontalAngles.back();
    // The sign of the first angle tells which side was measured, and the other side takes its
    // mirror image about 0: with a grid from 0 to 90, -30 reads 30, and with one from -90 to 0, 30
    // reads -30.
    if (first >= -kEpsilon) {
        if (horizontal + kEpsilon < 0) {
            horizontal = -horizontal;
        }
    } else {
        if (last > kEpsilon) {
            return 0;
        }
        if (horizontal > kEpsilon) {
            horizontal = -horizontal;
        }
    }
    Lookup v, h;
    if (!LookupAngle(mVerticalAngles, mVerticalReach, vertical, false, v) ||
        !LookupAngle(mHorizontalAngles, mHorizontalReach, horizontal, false, h)) {
        return 0;
    }
    return Bicubic(v, h, Symmetry::SingleSymmetry);
}

double IESData::SampleDataDoubleSymmetry(double vertical, double horizontal) const {
    if (!CanSample() || !HasGrid() || mHorizontalCount < 2 || horizontal < -kEpsilon ||
        horizontal > 360 + kEpsilon) {
        return 0;
    }
    const double first = mHorizontalAngles.front();
    // The order matters: the circle folds to a half here and the half to a quarter below. With a
    // first angle of 0, 200 becomes 160 and then 20.
    if (horizontal >= first + 180 - kEpsilon) {
        horizontal = 2 * first + 360 - horizontal;
    } else if (horizontal < first - kEpsilon) {
        horizontal = 2 * first - horizontal;
    }
    if (horizontal >= first + 90 - kEpsilon) {
        horizontal = 2 * first + 180 - horizontal;
    }
    Lookup v, h;
    if (!LookupAngle(mVerticalAngles, mVerticalReach, vertical, false, v) ||
        !LookupAngle(mHorizontalAngles, mHorizontalReach, horizontal, false, h)) {
        return 0;
    }
    return Bicubic(v, h, Symmetry::DoubleSymmetry);
}

double IESData::SampleData(double vertical, double horizontal, Symmetry symmetry) const {
    if (!IsValid() || !HasGrid() || (Mirrored(symmetry) && mHorizontalCount < 2)) {
        return 0;
    }
    // Without tolerance: the base index is the last angle at or below the value.
    const auto lookup = [](const Doubles& angles, const Doubles& reach, double angle, bool wrap) {
        Lookup out;
        const int count = static_cast<int>(angles.size());
        const int atOrBelow =
            static_cast<int>(std::upper_bound(reach.begin(), reach.end(), angle) - reach.begin());
        // An angle equal to a grid angle takes that angle as its base, with fraction 0, where
        // LookupAngle would take the one before it with fraction 1.
        out.index = std::max(atOrBelow - 1, 0);
        double width = 0;
        if (out.index + 1 < count) {
            width = angles[out.index + 1] - angles[out.index];
        } else if (wrap) {
            // The gap between the last angle and the first, a turn later: for 0, 90, 180, 270 it
            // is 90 wide, so 315 lies halfway, between rows 3 and 0. A grid that ends at 360 after
            // starting at 0 leaves no gap, and the fraction stays 0.
            width = 360 - angles[out.index] + angles.front();
        }
        if (width > 0 && angle >= angles[out.index]) {
            out.fraction = (angle - angles[out.index]) / width;
        }
        return out;
    };
    const double vFirst = mVerticalAngles.front();
    vertical = std::clamp(vertical, vFirst, vFirst + 180);
    if (vertical > mVerticalAngles.back()) {
        return 0;
    }
    const Lookup v = lookup(mVerticalAngles, mVerticalReach, vertical, false);
    if (symmetry == Symmetry::AxisSymmetry) {
        // The horizontal lookup does not matter: RowOf gives row 0 four times, and the curve
        // through four equal values is that value.
        return Bicubic(v, Lookup{}, Symmetry::AxisSymmetry);
    }
    const double first = mHorizontalAngles.front(), last = mHorizontalAngles.back();
    // One turn at most brings the angle into the circle that starts at the first grid angle; what
    // is still outside gives 0.
    if (horizontal < first) {
        horizontal += 360;
    } else if (horizontal > first + 360) {
        horizontal -= 360;
    }
    if (horizontal < first || horizontal > first + 360) {
        return 0;
    }
    if (symmetry == Symmetry::SingleSymmetry) {
        const double span = last - first;
        if (span >= 180) {
            if (horizontal > first + 180) {
                horizontal = 2 * first + 360 - horizontal;
            }
        } else if (span >= 90) {
            if (horizontal >= first + 270) {
                horizontal = first + 360 - horizontal;
            } else if (horizontal > last) {
                return 0;
            }
        }
    } else if (symmetry == Symmetry::DoubleSymmetry) {
        if (horizontal >= first + 180) {
            horizontal = 2 * first + 360 - horizontal;
        } else if (horizontal < first) {
            horizontal = 2 * first - horizontal;
        }
        if (horizontal >= first + 90) {
            horizontal = 2 * first + 180 - horizontal;
        }
    }
    const Lookup h =
        lookup(mHorizontalAngles, mHorizontalReach, horizontal, symmetry == Symmetry::NoSymmetry);
    return Bicubic(v, h, symmetry);
}

} // namespace Vyr::Devices
