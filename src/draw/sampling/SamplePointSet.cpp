/*
 * Fills a list of weighted sample points by drawing coordinates from a generator and passing them
 * through optional stages. GenerateSamples drives the loop, AcceptSample runs the stages and
 * AddSample stores what survives. Changes to single samples go through AddWeight, which keeps the
 * weight sum current and marks the set as not normalized, until Normalize scales the weights
 * again. Both GenerateSamples and Normalize need a sampler, which the set owns.
 */
#include "vyr/draw/sampling/SamplePointSet.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace Vyr::Devices {
namespace {

// Serves both as the distance below which coordinates are equal and as the weight sum that counts
// as zero.
constexpr float kTolerance = 1e-6f;

template <class Object>
Object* CloneOrNull(const Object* object) {
    return object ? object->Clone() : nullptr;
}

} // namespace

// Compares positions only, not weights. Single floats must match exactly, vectors to within the
// tolerance in each component.
template <class T>
bool SamplePoint<T>::ValueEqual(const SamplePoint& other) const {
    if constexpr (std::is_same_v<T, float>) {
        return mPosition == other.mPosition;
    } else {
        return All(Componentwise(mPosition, other.mPosition,
                                 [](float a, float b) { return std::abs(a - b) < kTolerance; }));
    }
}

// Members get their defaults first, since the assignment works on an object that is already built.
template <class T>
SamplePointSet<T>::SamplePointSet(const SamplePointSet& other) : SamplePointSet() {
    *this = other;
}

template <class T>
SamplePointSet<T>& SamplePointSet<T>::operator=(const SamplePointSet& other) {
    if (this != &other) {
        mEnabled = other.mEnabled;
        // The sampler has a single owner, so it is cloned; the four stages below are taken over as
        // they are, and only Clone makes copies of them.
        mSampler.reset(CloneOrNull(other.Sampler()));
        mDistribution = other.mDistribution;
        mBoundary = other.mBoundary;
        mFilter = other.mFilter;
        mTransform = other.mTransform;
        mSamples = other.mSamples;
        mIsNormalized = other.mIsNormalized;
        mWeightSum = other.mWeightSum;
    }
    return *this;
}

// Starts from a plain copy, which still uses this set's stages, and then replaces each stage with
// a clone of its own.
template <class T>
SamplePointSet<T>* SamplePointSet<T>::Clone() const {
    auto* const clone = new SamplePointSet(*this);
    clone->Distribution(CloneOrNull(Distribution()));
    clone->Boundary(CloneOrNull(Boundary()));
    clone->Filter(CloneOrNull(Filter()));
    clone->Transfrom(CloneOrNull(Transfrom()));
    return clone;
}

template <class T>
void SamplePointSet<T>::Sampler(ASampleGenerator* sampler) {
    // Resetting to the sampler already held would delete it and keep a dangling pointer.
    if (sampler != Sampler()) {
        mSampler.reset(sampler);
    }
}

template <class T>
bool SamplePointSet<T>::HasSampler() const {
    if (!mSampler) {
        ObjModel::Error(L"no sampler in generate samples");
    }
    return mSampler != nullptr;
}

// Takes a negative weight when a sample leaves.
template <class T>
void SamplePointSet<T>::AddWeight(float weight) {
    mWeightSum += weight;
    mIsNormalized = false;
}

// With a sum of 3, replacing a weight of 1 by one of 2 gives 4. An index out of range changes
// nothing.
template <class T>
void SamplePointSet<T>::SetSample(int index, const SamplePoint<T>& sample) {
    if (index >= 0 && index < mSamples.Count()) {
        AddWeight(-mSamples[index].Weight());
        AddWeight(sample.Weight());
        mSamples[index] = sample;
    }
}

template <class T>
void SamplePointSet<T>::AddSample(const SamplePoint<T>& sample) {
    const SamplePoint<T> copy = sample; // It may be one of the list's, which growing moves.
    // The weight counts only if the list took the sample.
    if (mSamples.Add(copy)) {
        AddWeight(copy.Weight());
    }
}

template <class T>
bool SamplePointSet<T>::AcceptSample(const SamplePoint<T>& sample) {
    // Stages may change the sample, so they work on a copy. The order matters: the boundary and
    // the distribution see the position as generated, and the transform moves it only after all
    // tests. The first refusal ends the chain.
    SamplePoint<T> candidate = sample;
    const bool accepted = (!mBoundary || mBoundary->IsSampleAccepted(candidate)) &&
                          (!mDistribution || mDistribution->IsSampleAccepted(candidate)) &&
                          (!mFilter || mFilter->ModifySample(candidate)) &&
                          (!mTransform || mTransform->ModifySample(candidate));
    if (accepted) {
        AddSample(candidate);
    }
    return accepted;
}

template <class T>
bool SamplePointSet<T>::RemoveSample(const SamplePoint<T>& sample) {
    const auto found =
        std::ranges::find_if(mSamples, [&](const SamplePoint<T>& held) { return held.ValueEqual(sample); });
    // If nothing matches, the index equals the count, which RemoveSampleAt refuses with false. Of
    // several matches only the first goes.
    return RemoveSampleAt(static_cast<int>(found - mSamples.begin()));
}

template <class T>
bool SamplePointSet<T>::RemoveSampleAt(int index) {
    if (index < 0 || index >= mSamples.Count()) {
        return false;
    }
    AddWeight(-mSamples[index].Weight());
    mSamples.RemoveAt(index);
    return true;
}

template <class T>
void SamplePointSet<T>::RemoveAllSamples() {
    mSamples.Clear();
    mWeightSum = 0;
    mIsNormalized = false;
}

template <class T>
void SamplePointSet<T>::ConvertFloatData(const float* coordinates, T& position) {
    // Copies as many floats as T holds, one to three of the four that the generator may fill.
    std::memcpy(static_cast<void*>(&position), coordinates, sizeof position);
}

template <class T>
int SamplePointSet<T>::GenerateSamples(int count, int rounds) {
    if (!HasSampler()) {
        return 0;
    }
    // Multiplied in 64 bits and then capped: 100000 times 100000 would overflow an int. A count or
    // number of rounds below 1 leaves the set empty.
    const int total =
        count > 0 && rounds > 0 ? std::min<std::int64_t>(std::int64_t{count} * rounds, INT_MAX) : 0;
    RemoveAllSamples();
    mSampler->TotalSampleCount(total);
    mSampler->Reset();

    float coordinates[4] = {};
    // Rejected samples do not count towards the total, so the loop goes on until enough are
    // accepted. The limit on rejections in a row ends it when the stages accept nothing.
    for (int counted = 0, rejections = 0; counted < total && rejections < kMaxRejections;) {
        // A generator that has run dry uses up the count.
        bool counts = !mSampler->NextSample(coordinates);
        if (!counts) {
            T position;
            ConvertFloatData(coordinates, position);
            counts = AcceptSample(position);
        }
        counted += counts;
        rejections = counts ? 0 : rejections + 1;
    }
    Normalize();
    return mSamples.Count();
}

// Scales the weights to a sum of 1: weights 1, 1, 2 become 0.25, 0.25, 0.5. False when there was
// nothing to do or no sampler.
template <class T>
bool SamplePointSet<T>::Normalize() {
    if (!HasSampler() || mIsNormalized) {
        return false;
    }
    // Added up afresh, so that rounding errors from many additions and removals in mWeightSum do
    // not enter.
    float sum = 0;
    for (const SamplePoint<T>& sample : mSamples) {
        sum += sample.Weight();
    }
    // A sum near zero would blow the weights up, so they are then left as they are.
    const float factor = std::abs(sum) < kTolerance ? 1 : 1 / sum;
    for (SamplePoint<T>& sample : mSamples) {
        sample.Weight(sample.Weight() * factor);
    }
    mWeightSum = 1;
    mIsNormalized = true;
    return true;
}

// The template bodies are in a source file, so only the types instantiated here can be linked
// against.
template class SamplePoint<float>;
template class SamplePoint<vec2<float>>;
template class SamplePoint<vec3<float>>;
template class SamplePointSet<float>;
template class SamplePointSet<vec2<float>>;
template class SamplePointSet<vec3<float>>;

} // namespace Vyr::Devices
