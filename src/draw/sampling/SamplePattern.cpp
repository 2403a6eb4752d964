/*
 * Supplies 2D sample patterns from three sources: fixed tables of offsets around zero, a Halton
 * generator run through a sample point set, and points copied from the caller. The static pattern
 * only refers to its table, while the other two hold their own points.
 */
#include "vyr/draw/sampling/SamplePattern.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <bit>

namespace Vyr::Devices {
namespace {

/// The sets of 2, 4, 8 and 16, one after the other: that of n starts at entry n - 2.
// clang-format off
constexpr vec2<float> kStaticOffsets[] = {
    {-0.25f, -0.25f}, {0.25f, 0.25f},

    {0.375f, 0.125f}, {-0.125f, 0.375f}, {-0.375f, -0.125f}, {0.125f, -0.375f},

    {0.3125f,  0.4375f}, {-0.1875f,  0.3125f}, {-0.4375f,  0.1875f}, { 0.1875f,  0.0625f},
    {0.4375f, -0.0625f}, { 0.0625f, -0.1875f}, {-0.3125f, -0.3125f}, {-0.0625f, -0.4375f},

    {0.28125f,  0.46875f}, {0.03125f,  0.40625f}, {-0.40625f,  0.34375f}, {-0.15625f,  0.28125f},
    {0.34375f,  0.21875f}, {0.09375f,  0.15625f}, {-0.46875f,  0.09375f}, {-0.21875f,  0.03125f},
    {0.21875f, -0.03125f}, {0.46875f, -0.09375f}, {-0.09375f, -0.15625f}, {-0.34375f, -0.21875f},
    {0.15625f, -0.28125f}, {0.40625f, -0.34375f}, {-0.03125f, -0.40625f}, {-0.28125f, -0.46875f},
};
// clang-format on

constexpr int kSmallestSet = 2;
constexpr int kLargestSet = 16;

} // namespace

void StaticSamplePattern2D::Set(EJitterMode type, int count) {
    mType = type;
    // Emptied first, so that a wrong type leaves no offsets behind.
    mOffsets = {};
    if (type != EJitterMode::Static) {
        ObjModel::Warning(L"Invalid static sample type");
        return;
    }
    // Rounds down to a set that exists: 11 gives 8, whose offsets start at entry 6, while 1 gives
    // 2 and 100 gives 16.
    const unsigned size = std::bit_floor<unsigned>(std::clamp(count, kSmallestSet, kLargestSet));
    mOffsets = std::span(kStaticOffsets).subspan(size - kSmallestSet, size);
}

// The set takes ownership of the sampler.
RandomSamplePattern2D::RandomSamplePattern2D() : mSet(new SamplePointSet<vec2<float>>) {
    mSet->Sampler(new (std::nothrow) Objects::HaltonSampler2);
}

RandomSamplePattern2D& RandomSamplePattern2D::operator=(const RandomSamplePattern2D& other) {
    // A clone, so that generating in one pattern leaves the other's samples and sampler alone.
    mSet = other.mSet->Clone();
    return *this;
}

void RandomSamplePattern2D::Generate(int count) {
    mSet->Sampler()->SetSeeds(0);
    mSet->GenerateSamples(count);
}

// Replaces the old points; a null array leaves the pattern empty.
void CustomSamplePattern2D::SetPoints(const vec2<float>* points, int count) {
    mPoints.Clear();
    for (int i = 0; points && i < count; ++i) {
        mPoints.Add(points[i]);
    }
}

} // namespace Vyr::Devices
