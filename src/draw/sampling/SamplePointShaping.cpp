/*
 * Accepts, weighs, moves or rejects single sample points on their way into a set. The distribution
 * selector keeps points at random according to a filter, the intensity modifier stores the
 * filter's value as the weight, the transform recentres and scales, and the boundary tests against
 * a polygon. Each returns false to drop the point. A step that is disabled lets 1D and 2D points
 * through unchanged.
 */
#include "vyr/draw/sampling/SamplePointShaping.h"

#include "vyr/objects/ObjModel.h"
#include "vyr/textures/ReconstructionFilter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vyr::Devices {
namespace {

// The middle of the range 0 to 1, on each axis.
constexpr float kCenter = 0.5f;

// Counts the floats in T, so vec2<float> gives 8 / 4 = 2.
template <class T>
constexpr int kDimension = sizeof(T) / sizeof(float);

float DistanceFromCenter(const vec2<float>& position) {
    return Length(position - kCenter);
}

// Returns false so that a caller can report the error and reject the sample in one statement.
bool RejectDimension(const wchar_t* error = L"bad sample dimension in modifier") {
    ObjModel::Error(error);
    return false;
}

// The copied shaper still refers to the original's filter, so it is given a clone.
template <class Shaper>
Shaper* CloneWithFilter(const Shaper& shaper) {
    auto* const clone = new Shaper(shaper);
    clone->Filter(shaper.Filter() ? shaper.Filter()->Clone() : nullptr);
    return clone;
}

} // namespace

template <class T>
DistributionSamplePointSelector<T>::DistributionSamplePointSelector(
    const DistributionSamplePointSelector& other)
    : DistributionSamplePointSelector() {
    *this = other;
}

template <class T>
DistributionSamplePointSelector<T>& DistributionSamplePointSelector<T>::operator=(
    const DistributionSamplePointSelector& other) {
    this->Enabled(other.Enabled());
    // The copy starts with a new generator instead of the state that the other's has reached.
    mRandom = Objects::RandomGeneratorDMC16();
    mFilter = other.mFilter;
    return *this;
}

template <class T>
DistributionSamplePointSelector<T>* DistributionSamplePointSelector<T>::Clone() const {
    return CloneWithFilter(*this);
}

template <class T>
bool DistributionSamplePointSelector<T>::IsSampleAccepted([[maybe_unused]] SamplePoint<T>& sample) {
    const auto keepsAt = [&](float offset) {
        // A filter weight of 0.3 keeps the sample when the number drawn is at most 0.3. Without a
        // filter, or when disabled, no number is drawn and the random sequence does not advance.
        return !this->Enabled() || !mFilter || mFilter->EvalWeight(offset) >= mRandom.Random();
    };
    if constexpr (kDimension<T> == 1) {
        return keepsAt(1 - sample.Position());
    } else if constexpr (kDimension<T> == 2) {
        // The filter sees 1 at the centre, 0 at a distance of 0.5, and a negative offset towards
        // the corners, about -0.41 at (0, 0).
        return keepsAt(1 - 2 * DistanceFromCenter(sample.Position()));
    } else {
        return RejectDimension(L"bad input type to sample accept");
    }
}

template <class T>
IntensitySamplePointModifer<T>* IntensitySamplePointModifer<T>::Clone() const {
    return CloneWithFilter(*this);
}

template <class T>
bool IntensitySamplePointModifer<T>::ModifySample(SamplePoint<T>& sample) {
    const auto weighAt = [&](float offset) {
        constexpr float kLeastWeight = 1e-7f;
        if (!mFilter) {
            return true;
        }
        // Replaces the sample's earlier weight rather than multiplying it; a weight of practically
        // zero then drops the sample.
        sample.Weight(mFilter->EvalWeight(offset));
        return std::abs(sample.Weight()) >= kLeastWeight;
    };
    if (!this->Enabled()) {
        return true;
    } else if constexpr (kDimension<T> == 1) {
        return weighAt(sample.Position());
    } else if constexpr (kDimension<T> == 2) {
        // Unlike in the selector, the offset grows outwards: 0 at the centre, 0.5 at the middle of
        // a side.
        return weighAt(DistanceFromCenter(sample.Position()));
    } else {
        return RejectDimension();
    }
}

// Positions come out centred on zero: (0.75, 0.5) with a scale of 2 becomes (0.5, 0). 1D samples
// are rejected with an error.
template <class T>
bool TransformSamplePointModifier<T>::ModifySample([[maybe_unused]] SamplePoint<T>& sample) {
    if (!this->Enabled()) {
        return true;
    } else if constexpr (kDimension<T> == 1) {
        return RejectDimension();
    } else if constexpr (kDimension<T> == 2) {
        sample.Position((sample.Position() - kCenter) * mScale.xy());
    } else {
        sample.Position((sample.Position() - kCenter) * mScale);
    }
    return true;
}

// Counts the edges that cross the ray from the sample towards +x.
bool SamplePointBoundary2::IsSampleAccepted(SamplePoint<vec2<float>>& sample) {
    // An empty outline bounds nothing and accepts every sample.
    if (!Enabled() || VertexCount() == 0) {
        return true;
    }
    bool inside = false;
    // Starting from the last vertex includes the edge that closes the outline. Subtracting the
    // sample puts it at the origin, so the ray is the positive x axis.
    vec2<float> previous = mOutline[VertexCount() - 1] - sample.Position();
    for (const vec2<float>& vertex : mOutline) {
        const vec2<float> current = vertex - sample.Position();
        // A vertex on the ray counts as below it, so only one of its two edges can cross there.
        if ((previous.y > 0) != (current.y > 0)) {
            // Finds x where the edge meets the ray's line: from (2, -1) to (4, 1) that is 2 + 2 *
            // 0.5 = 3, a crossing. The y values differ here, so the division is never by zero. An
            // odd number of crossings means inside.
            inside ^= previous.x + (current.x - previous.x) * (-previous.y / (current.y - previous.y)) >= 0;
        }
        previous = current;
    }
    return inside;
}

// A null array or a count of 0 leaves no outline, and so no limit.
void SamplePointBoundary2::SetVertices(const vec2<float>* vertices, int count) {
    RemoveAllVertices();
    for (int i = 0; vertices && i < count; ++i) {
        AddVertex(vertices[i]);
    }
}

// Removes the first vertex that matches within the tolerance of ValueEqual.
bool SamplePointBoundary2::RemoveVertex(vec2<float> vertex) {
    using Point = SamplePoint<vec2<float>>;
    for (int i = 0; i < VertexCount(); ++i) {
        if (Point(mOutline[i]).ValueEqual(Point(vertex))) {
            mOutline.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void RegularSamplePointBoundary2::SideCount(int count) {
    // The outline is rebuilt only when the count really changes.
    if (std::exchange(mSideCount, count) != count) {
        BuildOutline();
    }
}

void RegularSamplePointBoundary2::Radius(float radius) {
    // A radius of at most 0.5 around the centre keeps the outline within 0 to 1.
    mRadius = std::clamp(radius, 0.0f, kCenter);
    BuildOutline();
}

void RegularSamplePointBoundary2::BuildOutline() {
    RemoveAllVertices();
    float angle = 0;
    // Four sides and a radius of 0.5 give about (0.5, 1), (1, 0.5), (0.5, 0), (0, 0.5). With no
    // sides the loop, and with it the division, is skipped and the outline stays empty.
    for (int i = 0; i < mSideCount; ++i) {
        AddVertex({kCenter + mRadius * std::sin(angle), kCenter + mRadius * std::cos(angle)});
        angle += static_cast<float>(2 * std::numbers::pi / mSideCount);
    }
}

// The 3D selector and intensity modifier compile as well, but report an error when used on a
// sample.
template class DistributionSamplePointSelector<float>;
template class DistributionSamplePointSelector<vec2<float>>;
template class DistributionSamplePointSelector<vec3<float>>;
template class IntensitySamplePointModifer<float>;
template class IntensitySamplePointModifer<vec2<float>>;
template class IntensitySamplePointModifer<vec3<float>>;
template class TransformSamplePointModifier<float>;
template class TransformSamplePointModifier<vec2<float>>;
template class TransformSamplePointModifier<vec3<float>>;

} // namespace Vyr::Devices
