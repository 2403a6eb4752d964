/*
 * Weighs samples by their distance from the centre of a reconstruction kernel. Each filter takes a
 * signed offset, works on its absolute value or square, and returns 0 outside its support; inside,
 * the weight goes through Adjust. Fixed-size filters refuse a new kernel size with a warning,
 * while variable ones read mKernelSize on each evaluation. The curves are not all scaled to the
 * same area or peak, so weights of different filters can't be compared directly.
 */
#include "vyr/textures/ReconstructionFilter.h"

#include "vyr/objects/ObjModel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vyr::Devices {
namespace {

constexpr float kSharpQuadraticEnd = 1.3778f;

float Square(float x) {
    return x * x;
}

// Evaluates the polynomial by Horner's scheme, highest power first.
float Cubic(float x, float c3, float c2, float c1, float c0) {
    return ((c3 * x + c2) * x + c1) * x + c0;
}

float SharpQuadratic(float x) {
    constexpr float kInflection = 0.4848f;
    if (x >= kSharpQuadraticEnd) {
        return 0;
    }
    // The two parabolas meet at the inflection, both near 0.648, and the second reaches 0 at the
    // end of the support.
    return x <= kInflection ? 1 - 1.4971014f * Square(x) : Square(kSharpQuadraticEnd - x) / 1.2303754f;
}

/// Six times the Mitchell-Netravali cubic with C = (1 - B) / 2, for x from 0 to 2.
float MitchellNetravali(float x, float b) {
    const float c = (1 - b) / 2;
    // The peak is 6 - 2b, so the weight at 0 is about 5.33 for b = 1/3. Both pieces agree at 1,
    // and the outer one falls to 0 at 2.
    return x < 1 ? Cubic(x, 12 - 9 * b - 6 * c, -18 + 12 * b + 6 * c, 0, 6 - 2 * b)
                 : Cubic(x, -b - 6 * c, 6 * b + 30 * c, -12 * b - 48 * c, 8 * b + 24 * c);
}

} // namespace

void AFilter1::Name(UString*) {
    ObjModel::Error(L"can't set name");
}

UString* AFilter1::SuperClass() const {
    return VYR_NAME(L"Filter1");
}

void AFixedSizeFilter1::KernelSize(float) {
    ObjModel::Warning(L"kernel size not settable");
}

AVariableSizeFilter1::AVariableSizeFilter1(UString* name, float kernelSize)
    : AFilter1(name), mKernelSize(kernelSize) {
    DescribeSetting(VYR_NAME(L"Sharpness"), kernelSize);
}

PointFilter1::PointFilter1() : AFixedSizeFilter1(VYR_NAME(L"PointFilter"), 0) {}

float PointFilter1::EvalWeight(float offset) const {
    // The small tolerance lets an offset that rounding has moved slightly off 0 still count as a
    // hit.
    return std::abs(offset) < 0.0001f ? Adjust(1) : 0;
}

BoxFilter1::BoxFilter1() : AVariableSizeFilter1(VYR_NAME(L"BoxFilter"), 0.5f) {}

float BoxFilter1::EvalWeight(float offset) const {
    return std::abs(offset) > mKernelSize ? 0 : Adjust(1);
}

LinearFilter1::LinearFilter1() : AVariableSizeFilter1(VYR_NAME(L"TentFilter"), 1) {}

float LinearFilter1::EvalWeight(float offset) const {
    const float x = std::abs(offset);
    return x > mKernelSize ? 0 : Adjust((mKernelSize - x) / mKernelSize);
}

QuadraticFilter1::QuadraticFilter1() : AFixedSizeFilter1(VYR_NAME(L"QuadraticFilter"), 1.5f) {}

float QuadraticFilter1::EvalWeight(float offset) const {
    const float x = std::abs(offset);
    // The pieces join at 0.5, where both give 0.5, and the outer one ends at 0 for 1.5.
    return x > 1.5f ? 0 : Adjust(x < 0.5f ? 0.75f - Square(x) : 0.5f * Square(x - 1.5f));
}

// The declared size of 1.4 lies just above the 1.3778 where the curve ends, so no weight is cut
// off.
SharpQuadraticFilter1::SharpQuadraticFilter1() : AFixedSizeFilter1(VYR_NAME(L"SharpQuadraticFilter"), 1.4f) {}

float SharpQuadraticFilter1::EvalWeight(float offset) const {
    const float x = std::abs(offset);
    return x >= kSharpQuadraticEnd ? 0 : Adjust(SharpQuadratic(x));
}

CubicFilter1::CubicFilter1() : AFixedSizeFilter1(VYR_NAME(L"CubicFilter"), 2) {}

float CubicFilter1::EvalWeight(float offset) const {
    const float x = std::abs(offset);
    // At 1 both pieces give 1/6, and at 0 the weight is 4/6, so this curve smooths even at a
    // sample's own position.
    return x >= 2 ? 0 : Adjust((x < 1 ? Cubic(x, 3, -6, 0, 4) : Square(2 - x) * (2 - x)) / 6);
}

CatmullRomFilter1::CatmullRomFilter1() : AFixedSizeFilter1(VYR_NAME(L"CatmullRomFilter"), 2) {}

float CatmullRomFilter1::EvalWeight(float offset) const {
    const float x = std::abs(offset);
    // The weight is 1 at 0 and 0 at 1 and 2, so samples keep their own values. Between 1 and 2 it
    // is negative, about -0.06 at 1.5, and sums can leave the range of the input.
    return x >= 2 ? 0 : Adjust(0.5f * (x < 1 ? Cubic(x, 3, -5, 0, 2) : Cubic(x, -1, 5, -8, 4)));
}

MitNetFilter1::MitNetFilter1() : AFixedSizeFilter1(VYR_NAME(L"MitNetFilter"), 2) {
    DescribeSetting(VYR_NAME(L"Sharpness"), mSharpness);
}

float MitNetFilter1::EvalWeight(float offset) const {
    // Without the paper's division by 6: hosts normalise the weights, or rely on this scale.
    const float x = std::abs(offset);
    return x > 2 ? 0 : Adjust(MitchellNetravali(x, mSharpness));
}

GaussVariableFilter1::GaussVariableFilter1() : AVariableSizeFilter1(VYR_NAME(L"GaussianFilter"), 1) {}

float GaussVariableFilter1::EvalWeight(float offset) const {
    // The fall is tied to the kernel size: the weight is 1 at the centre, 0.25 at half the size
    // and 1/256 at the edge, where it drops to 0.
    return std::abs(offset) > mKernelSize ? 0 : Adjust(std::exp2(-2 * Square(2 * offset / mKernelSize)));
}

CookVariableFilter1::CookVariableFilter1() : AVariableSizeFilter1(VYR_NAME(L"CookFilter"), 1.25f) {}

float CookVariableFilter1::EvalWeight(float offset) const {
    // Subtracting the value at the edge brings the curve to exactly 0 there, which lowers the peak
    // to about 0.79 at size 1.25.
    return std::abs(offset) > mKernelSize
               ? 0
               : Adjust(std::exp(-Square(offset)) - std::exp(-Square(mKernelSize)));
}

BlendVariableFilter1::BlendVariableFilter1() : AVariableSizeFilter1(VYR_NAME(L"BlendFilter"), 3) {
    DescribeSetting(VYR_NAME(L"Blend"), mBlend);
}

float BlendVariableFilter1::EvalWeight(float offset) const {
    constexpr float kDiscVolume = 3.7452197f;
    const float x = std::abs(offset);
    if (x > mKernelSize) {
        return 0;
    }
    // Height times disc area stays constant, so a wider kernel gets a lower disc, about 0.13 at
    // size 3. A blend of 0 leaves the sharp quadratic alone, and 1 the flat disc.
    const float discHeight = kDiscVolume / (mKernelSize * std::numbers::pi_v<float> * mKernelSize);
    return Adjust(std::min(1.0f, discHeight * mBlend + SharpQuadratic(x) * (1 - mBlend)));
}

} // namespace Vyr::Devices
