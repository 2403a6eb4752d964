#pragma once

#include "vyr/objects/Interfaces.h"

#include <cstdint>

namespace Vyr::Objects {

/// A small, fast generator of pseudo-random numbers that gives the same sequence on every platform:
/// Marsaglia's pair of 16-bit multiply-with-carry generators, with a period near 2^60.
class VYR_OBJECTS_API RandomGeneratorDMC16 {
public:
    explicit RandomGeneratorDMC16(std::uint32_t seed = 0) { Seed(seed); }

    /// Restarts the sequence. Every seed is valid, and neighbouring seeds give unrelated sequences.
    void Seed(std::uint32_t seed);

    std::uint32_t RandomBits();
    /// Uniform in [0, 1).
    double Random();

private:
    std::uint32_t mHigh = 0;
    std::uint32_t mLow = 0;
};

/// A repeatable sequence of points in the unit interval or square, each coordinate in [0, 1).
///
/// Generators that lay out a whole pattern need the total count and run dry after that many samples; the
/// others ignore it and never do. Each is known to the class factory by its class name.
class VYR_OBJECTS_API ASampleGenerator : public IPlugInObject {
public:
    /// The number of coordinates of a sample.
    virtual int Dimension() const = 0;

    /// Writes the next sample's coordinates; false, and nothing written, when there are no more.
    virtual bool NextSample(float* sample) = 0;

    /// Returns to the first sample.
    virtual void Reset();

    /// Chooses one of the generator's sequences and returns to its first sample.
    void SetSeeds(const int* seeds, int count);
    void SetSeeds(int seed) { SetSeeds(&seed, 1); }

    int TotalSampleCount() const { return mTotalSampleCount; }
    void TotalSampleCount(int count) { mTotalSampleCount = count; }

    ASampleGenerator* Clone() const override = 0;
    UString* SuperClass() const override;

protected:
    explicit ASampleGenerator(const wchar_t* name);

    std::uint32_t Seed() const { return mSeed; }
    /// Numbers the samples from 0.
    std::uint32_t TakeIndex() { return mNextIndex++; }
    /// Whether the total count has been handed out.
    bool IsExhausted() const { return static_cast<std::int64_t>(mNextIndex) >= mTotalSampleCount; }
    double Random() { return mRandom.Random(); }

private:
    RandomGeneratorDMC16 mRandom;
    std::uint32_t mSeed = 0;
    std::uint32_t mNextIndex = 0;
    int mTotalSampleCount = 1;
};

/// Gives a generator its dimension and its Clone.
template <class Sampler, int kDimension>
class _SampleGenerator : public ASampleGenerator {
public:
    int Dimension() const override { return kDimension; }
    ASampleGenerator* Clone() const override { return new Sampler(static_cast<const Sampler&>(*this)); }

protected:
    using ASampleGenerator::ASampleGenerator;
};

/// The centres of equal parts of the interval.
class VYR_OBJECTS_API UniformSampler1 : public _SampleGenerator<UniformSampler1, 1> {
public:
    UniformSampler1() : _SampleGenerator(L"UniformSampler1") {}
    bool NextSample(float* sample) override;
};

/// The centres of cells of equal area that cover the square, row by row; a square count gives a regular grid.
class VYR_OBJECTS_API UniformSampler2 : public _SampleGenerator<UniformSampler2, 2> {
public:
    UniformSampler2() : _SampleGenerator(L"UniformSampler2") {}
    bool NextSample(float* sample) override;
};

/// A random point in each part of UniformSampler1.
class VYR_OBJECTS_API JitteredSampler1 : public _SampleGenerator<JitteredSampler1, 1> {
public:
    JitteredSampler1() : _SampleGenerator(L"JitteredSampler1") {}
    bool NextSample(float* sample) override;
};

/// A random point in each cell of UniformSampler2.
class VYR_OBJECTS_API JitteredSampler2 : public _SampleGenerator<JitteredSampler2, 2> {
public:
    JitteredSampler2() : _SampleGenerator(L"JitteredSampler2") {}
    bool NextSample(float* sample) override;
};

/// Independent random points, without end.
class VYR_OBJECTS_API RandomSampler2 : public _SampleGenerator<RandomSampler2, 2> {
public:
    RandomSampler2() : _SampleGenerator(L"RandomSampler2") {}
    bool NextSample(float* sample) override;
};

/// The Hammersley set: sample i of n is ((i + 1/2) / n, the radical inverse of i in base 2).
class VYR_OBJECTS_API HammersleySampler2 : public _SampleGenerator<HammersleySampler2, 2> {
public:
    HammersleySampler2() : _SampleGenerator(L"HammersleySampler2") {}
    bool NextSample(float* sample) override;
};

/// The Halton sequence in bases 2 and 3, without end. It starts at (1/2, 1/3); the seed is the number of
/// points to skip.
class VYR_OBJECTS_API HaltonSampler2 : public _SampleGenerator<HaltonSampler2, 2> {
public:
    HaltonSampler2() : _SampleGenerator(L"HaltonSampler2") {}
    bool NextSample(float* sample) override;
};

} // namespace Vyr::Objects
