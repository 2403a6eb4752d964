#pragma once

#include "vyr/draw/sampling/SamplePointSet.h"
#include "vyr/objects/math/Polyline.h"

// The selectors and modifiers of sample-point sets. They take (0.5, 0.5) as the centre of the square. In a
// dimension that one of them does not support, it reports an error for each sample and rejects it.
//
// A filter stays the caller's; so does the clone of it that `Clone` makes, which `Filter` reaches. Without a
// filter every sample is accepted as it is.

namespace Vyr::Devices {

class AFilter1;

/// Keeps a sample with the probability that the filter gives for 1 - x, or in the square for 1 less twice the
/// distance from the centre. Not for three dimensions, even while disabled.
template <class T>
class VYR_DEVICES_API DistributionSamplePointSelector
    : public ASamplePointSelector<T>,
      public NetObjectCountImpl<DistributionSamplePointSelector<T>> {
public:
    VYR_COUNTED_OBJECT(DistributionSamplePointSelector)

    DistributionSamplePointSelector() = default;
    /// A copy starts the random numbers afresh.
    DistributionSamplePointSelector(const DistributionSamplePointSelector& other);
    DistributionSamplePointSelector& operator=(const DistributionSamplePointSelector& other);
    DistributionSamplePointSelector* Clone() const override;

    AFilter1* Filter() const { return mFilter; }
    void Filter(AFilter1* filter) { mFilter = filter; }
    bool IsSampleAccepted(SamplePoint<T>& sample) override;

private:
    Objects::RandomGeneratorDMC16 mRandom;
    AFilter1* mFilter = nullptr;
};

/// Gives a sample the filter's weight for x, or in the square for the distance from the centre, and rejects
/// it when that is nothing. Not for three dimensions.
template <class T>
class VYR_DEVICES_API IntensitySamplePointModifer
    : public ASamplePointModifier<T>,
      public NetObjectCountImpl<IntensitySamplePointModifer<T>> {
public:
    VYR_COUNTED_OBJECT(IntensitySamplePointModifer)

    IntensitySamplePointModifer* Clone() const override;

    AFilter1* Filter() const { return mFilter; }
    void Filter(AFilter1* filter) { mFilter = filter; }
    bool ModifySample(SamplePoint<T>& sample) override;

private:
    AFilter1* mFilter = nullptr;
};

/// Moves the centre of the square or the cube to the origin, and scales. Not for one dimension.
template <class T>
class VYR_DEVICES_API TransformSamplePointModifier
    : public ASamplePointModifier<T>,
      public NetObjectCountImpl<TransformSamplePointModifier<T>> {
public:
    VYR_COUNTED_OBJECT(TransformSamplePointModifier)

    TransformSamplePointModifier* Clone() const override { return new TransformSamplePointModifier(*this); }

    const vec3<float>& Scale() const { return mScale; }
    void Scale(const vec3<float>& scale) { mScale = scale; }
    bool ModifySample(SamplePoint<T>& sample) override;

private:
    vec3<float> mScale{1, 1, 1};
};

/// Keeps the samples inside a polygon, by the even-odd rule. Without vertices it keeps all.
class VYR_DEVICES_API SamplePointBoundary2 : public ASamplePointSelector<vec2<float>>,
                                             public NetObjectCountImpl<SamplePointBoundary2> {
public:
    VYR_COUNTED_OBJECT(SamplePointBoundary2)

    SamplePointBoundary2* Clone() const override { return new SamplePointBoundary2(*this); }
    bool IsSampleAccepted(SamplePoint<vec2<float>>& sample) override;

    int VertexCount() const { return mOutline.Count(); }
    /// The index must be below the count.
    vec2<float> GetVertex(int index) const { return mOutline[index]; }
    void SetVertex(int index, vec2<float> vertex) { mOutline[index] = vertex; }
    void AddVertex(vec2<float> vertex) { mOutline.Add(vertex); }
    void SetVertices(const vec2<float>* vertices, int count);
    void SetVertices(const Objects::Point2DList& vertices) { mOutline = vertices; }
    /// Removes the first vertex within 1e-6 of this one.
    bool RemoveVertex(vec2<float> vertex);
    void RemoveAllVertices() { mOutline.Clear(); }

private:
    Objects::Point2DList mOutline;
};

/// A regular polygon about the centre, such as the aperture of a lens, clockwise from a corner at the top.
/// A new one has no outline, and so accepts everything, until it is given a radius or another side count.
class VYR_DEVICES_API RegularSamplePointBoundary2 : public SamplePointBoundary2,
                                                    public NetObjectCountImpl<RegularSamplePointBoundary2> {
public:
    VYR_COUNTED_OBJECT(RegularSamplePointBoundary2)

    RegularSamplePointBoundary2* Clone() const override { return new RegularSamplePointBoundary2(*this); }

    int SideCount() const { return mSideCount; }
    void SideCount(int count);
    float Radius() const { return mRadius; }
    /// Limited to between 0 and 0.5.
    void Radius(float radius);

private:
    void BuildOutline();

    int mSideCount = 5;
    float mRadius = 0.5f;
};

// Exported by name: the vectors are not, and their instantiations would be hidden with them.
extern template class VYR_DEVICES_API DistributionSamplePointSelector<float>;
extern template class VYR_DEVICES_API DistributionSamplePointSelector<vec2<float>>;
extern template class VYR_DEVICES_API DistributionSamplePointSelector<vec3<float>>;
extern template class VYR_DEVICES_API IntensitySamplePointModifer<float>;
extern template class VYR_DEVICES_API IntensitySamplePointModifer<vec2<float>>;
extern template class VYR_DEVICES_API IntensitySamplePointModifer<vec3<float>>;
extern template class VYR_DEVICES_API TransformSamplePointModifier<float>;
extern template class VYR_DEVICES_API TransformSamplePointModifier<vec2<float>>;
extern template class VYR_DEVICES_API TransformSamplePointModifier<vec3<float>>;

} // namespace Vyr::Devices
