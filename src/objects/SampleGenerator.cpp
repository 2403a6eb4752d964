#include "vyr/objects/SampleGenerator.h"

#include "vyr/objects/UString.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Objects {
namespace {

/// The finaliser of MurmurHash3: every bit of the input reaches every bit of the result.
std::uint32_t Scramble(std::uint32_t bits) {
    bits = (bits ^ (bits >> 16)) * 0x85EBCA6Bu;
    bits = (bits ^ (bits >> 13)) * 0xC2B2AE35u;
    return bits ^ (bits >> 16);
}

/// Rounds a coordinate without letting it reach 1.
float ToCoordinate(double value) {
    constexpr float kBelowOne = 0x1.fffffep-1f;
    return Min(static_cast<float>(value), kBelowOne);
}

bool Emit(float* sample, double x) {
    sample[0] = ToCoordinate(x);
    return true;
}

bool Emit(float* sample, const vec2<double>& point) {
    sample[0] = ToCoordinate(point.x);
    sample[1] = ToCoordinate(point.y);
    return true;
}

/// Mirrors the digits of `index` about the radix point.
double RadicalInverse(std::uint64_t index, unsigned base) {
    double inverse = 0;
    for (double weight = 1.0 / base; index != 0; index /= base, weight /= base) {
        inverse += static_cast<double>(index % base) * weight;
    }
    return inverse;
}

/// The point at `within` (0..1 each way) of one of `count` cells of equal area. The cells are dealt to about
/// sqrt(count) rows as evenly as they go, and a row is as high as its share of them.
vec2<double> PointInCell(std::int64_t cell, std::int64_t count, const vec2<double>& within) {
    const std::int64_t rows = std::llround(std::sqrt(static_cast<double>(count)));
    const auto firstCellOf = [&](std::int64_t row) { return (row * count + rows - 1) / rows; };
    const std::int64_t row = cell * rows / count;
    const std::int64_t first = firstCellOf(row);
    const auto cellsInRow = static_cast<double>(firstCellOf(row + 1) - first);
    return {(static_cast<double>(cell - first) + within.x) / cellsInRow,
            (static_cast<double>(first) + within.y * cellsInRow) / static_cast<double>(count)};
}

} // namespace

void RandomGeneratorDMC16::Seed(std::uint32_t seed) {
    // Each half is stuck at zero and at one value above 2^30; the states chosen here avoid both.
    constexpr std::uint32_t kLow30Bits = 0x3FFFFFFFu;
    constexpr std::uint32_t kGoldenRatio = 0x9E3779B9u;
    mHigh = (Scramble(seed + kGoldenRatio) & kLow30Bits) | 1u;
    mLow = (Scramble(seed + 2 * kGoldenRatio) & kLow30Bits) | 1u;
}

std::uint32_t RandomGeneratorDMC16::RandomBits() {
    // Marsaglia's pair of 16-bit multiply-with-carry generators.
    constexpr std::uint32_t kHighMultiplier = 36969, kLowMultiplier = 18000;
    mHigh = kHighMultiplier * (mHigh & 0xFFFFu) + (mHigh >> 16);
    mLow = kLowMultiplier * (mLow & 0xFFFFu) + (mLow >> 16);
    return (mHigh << 16) + mLow;
}

double RandomGeneratorDMC16::Random() {
    return RandomBits() * 0x1p-32;
}

ASampleGenerator::ASampleGenerator(const wchar_t* name) : IPlugInObject(Intern(name)) {}

UString* ASampleGenerator::SuperClass() const {
    return VYR_NAME(L"ASampleGenerator");
}

void ASampleGenerator::Reset() {
    mNextIndex = 0;
    mRandom.Seed(mSeed);
}

void ASampleGenerator::SetSeeds(const int* seeds, int count) {
    // Scramble keeps zero, so a single seed is taken as it is.
    mSeed = 0;
    for (int i = 0; seeds && i < count; ++i) {
        mSeed = Scramble(mSeed) + static_cast<std::uint32_t>(seeds[i]);
    }
    Reset();
}

bool UniformSampler1::NextSample(float* sample) {
    return !IsExhausted() && Emit(sample, (TakeIndex() + 0.5) / TotalSampleCount());
}

bool UniformSampler2::NextSample(float* sample) {
    return !IsExhausted() && Emit(sample, PointInCell(TakeIndex(), TotalSampleCount(), {0.5, 0.5}));
}

bool JitteredSampler1::NextSample(float* sample) {
    return !IsExhausted() && Emit(sample, (TakeIndex() + Random()) / TotalSampleCount());
}

bool JitteredSampler2::NextSample(float* sample) {
    return !IsExhausted() && Emit(sample, PointInCell(TakeIndex(), TotalSampleCount(), {Random(), Random()}));
}

bool RandomSampler2::NextSample(float* sample) {
    return Emit(sample, {Random(), Random()});
}

bool HammersleySampler2::NextSample(float* sample) {
    if (IsExhausted()) {
        return false;
    }
    const std::uint32_t index = TakeIndex();
    return Emit(sample, {(index + 0.5) / TotalSampleCount(), RadicalInverse(index, 2)});
}

bool HaltonSampler2::NextSample(float* sample) {
    const std::uint64_t index = std::uint64_t{Seed()} + TakeIndex() + 1;
    return Emit(sample, {RadicalInverse(index, 2), RadicalInverse(index, 3)});
}

} // namespace Vyr::Objects
