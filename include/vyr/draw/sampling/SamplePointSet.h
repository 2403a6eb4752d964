#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/List.h"
#include "vyr/objects/SampleGenerator.h"
#include "vyr/objects/math/Vector.h"

#include <memory>

// Weighted sample positions. The templates exist for `float`, `vec2<float>` and `vec3<float>`.

namespace Vyr::Devices {

template <class T>
class VYR_DEVICES_API SamplePoint : public IClone {
public:
    SamplePoint() = default;
    explicit SamplePoint(const T& position, float weight = 1) : mPosition(position), mWeight(weight) {}
    SamplePoint* Clone() const override { return new (std::nothrow) SamplePoint(*this); }

    const T& Position() const { return mPosition; }
    void Position(const T& position) { mPosition = position; }
    float Weight() const { return mWeight; }
    void Weight(float weight) { mWeight = weight; }

    /// Compares the positions: floats exactly, vectors to within 1e-6 in each coordinate.
    bool ValueEqual(const SamplePoint& other) const;
    bool operator==(const SamplePoint& other) const { return ValueEqual(other) && mWeight == other.mWeight; }

private:
    T mPosition{};
    float mWeight = 1;
};

/// Accepts or rejects a set's candidates. While it is disabled it accepts all.
template <class T>
class VYR_DEVICES_API ASamplePointSelector : public ARefCounted, public IClone {
public:
    ASamplePointSelector* Clone() const override = 0;
    virtual bool IsSampleAccepted(SamplePoint<T>& sample) = 0;

    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled) { mEnabled = enabled; }

private:
    bool mEnabled = true;
};

/// Moves or weights a set's candidates. While it is disabled it accepts all as they are.
template <class T>
class VYR_DEVICES_API ASamplePointModifier : public ARefCounted, public IClone {
public:
    ASamplePointModifier* Clone() const override = 0;
    /// False rejects the sample.
    virtual bool ModifySample(SamplePoint<T>& sample) = 0;

    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled) { mEnabled = enabled; }

private:
    bool mEnabled = true;
};

/// Samples drawn from a generator, passed through up to two selectors and two modifiers, and weighted to a
/// sum of 1.
template <class T>
class VYR_DEVICES_API SamplePointSet : public ARefCounted,
                                       public IClone,
                                       public NetObjectCountImpl<SamplePointSet<T>> {
public:
    VYR_COUNTED_OBJECT(SamplePointSet)

    using Selector = ASamplePointSelector<T>;
    using Modifier = ASamplePointModifier<T>;

    /// `GenerateSamples` gives up after so many rejections in a row.
    static constexpr int kMaxRejections = 10000;

    SamplePointSet() = default;
    /// A copy has a generator of its own, and shares the selectors and modifiers.
    SamplePointSet(const SamplePointSet& other);
    SamplePointSet& operator=(const SamplePointSet& other);
    /// A clone has its own of all.
    SamplePointSet* Clone() const override;

    bool Enabled() const { return mEnabled; }
    void Enabled(bool enabled) { mEnabled = enabled; }

    ASampleGenerator* Sampler() const { return mSampler.get(); }
    /// Takes the generator over, and deletes the one before.
    void Sampler(ASampleGenerator* sampler);

    /// \name What a candidate passes, in this order
    /// Each is held, and may be null.
    ///@{
    Selector* Boundary() const { return mBoundary; }
    void Boundary(Selector* boundary) { mBoundary = boundary; }
    Selector* Distribution() const { return mDistribution; }
    void Distribution(Selector* distribution) { mDistribution = distribution; }
    Modifier* Filter() const { return mFilter; }
    void Filter(Modifier* filter) { mFilter = filter; }
    Modifier* Transfrom() const { return mTransform; }
    void Transfrom(Modifier* transform) { mTransform = transform; }
    ///@}

    /// 0 while the set is disabled; its samples stay, and can still be reached.
    int SampleCount() const { return mEnabled ? mSamples.Count() : 0; }
    const SamplePoint<T>& GetSample(int index) const { return mSamples[index]; }
    const SamplePoint<T>& operator[](int index) const { return mSamples[index]; }
    /// Ignores an index out of range.
    void SetSample(int index, const SamplePoint<T>& sample);

    virtual void AddSample(const SamplePoint<T>& sample);
    /// Adds what the selectors and modifiers make of a copy; false when one of them rejects it.
    virtual bool AcceptSample(const T& position) { return AcceptSample(SamplePoint<T>(position)); }
    virtual bool AcceptSample(const SamplePoint<T>& sample);
    /// Removes the first sample at that position.
    virtual bool RemoveSample(const SamplePoint<T>& sample);
    virtual bool RemoveSampleAt(int index);
    virtual void RemoveAllSamples();

    /// Replaces the samples by `count` (times `rounds`) accepted ones, normalises, and answers how many there
    /// are: fewer when the generator runs dry or nothing is accepted. An error without a generator.
    virtual int GenerateSamples(int count, int rounds);
    virtual int GenerateSamples(int count) { return GenerateSamples(count, 1); }

    /// Scales the weights to a sum of 1. False when they are already, and, with an error, without a
    /// generator.
    virtual bool Normalize();
    bool IsNormalized() const { return mIsNormalized; }
    /// 1 without a generator.
    float SampleWeightsSum() const { return mSampler ? mWeightSum : 1; }

protected:
    static void ConvertFloatData(const float* coordinates, T& position);

private:
    bool HasSampler() const;
    void AddWeight(float weight);

    bool mEnabled = true;
    std::unique_ptr<ASampleGenerator> mSampler;
    AutoPtr<Selector> mDistribution;
    AutoPtr<Selector> mBoundary;
    AutoPtr<Modifier> mFilter;
    AutoPtr<Modifier> mTransform;
    _ArrayList<SamplePoint<T>, NoLifetime> mSamples;
    bool mIsNormalized = false;
    float mWeightSum = 0;
};

// Exported by name: the vectors are not, and their instantiations would be hidden with them.
extern template class VYR_DEVICES_API SamplePoint<float>;
extern template class VYR_DEVICES_API SamplePoint<vec2<float>>;
extern template class VYR_DEVICES_API SamplePoint<vec3<float>>;
extern template class VYR_DEVICES_API SamplePointSet<float>;
extern template class VYR_DEVICES_API SamplePointSet<vec2<float>>;
extern template class VYR_DEVICES_API SamplePointSet<vec3<float>>;

} // namespace Vyr::Devices
