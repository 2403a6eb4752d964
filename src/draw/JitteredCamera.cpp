/*
 * Shifts the projection by a fraction of a pixel, taken from a sample pattern, each time the
 * camera is activated. `SetJitterMode` chooses the pattern that the variant holds, and the other
 * methods reach it through `ActivePattern`, which is null without jitter. `Activate` turns the
 * current sample's offset into a clip-space shift and writes it to a separate matrix, so that the
 * camera's own projection stays unshifted.
 */
#include "vyr/draw/JitteredCamera.h"

#include "vyr/draw/DrawContext.h"
#include "vyr/objects/ObjModel.h"

namespace Vyr::Devices {

JitteredCamera* JitteredCamera::Clone() const {
    return new JitteredCamera(*this);
}

// Each valid mode destroys the previous pattern, and with it whatever a pointer from
// `ActivePattern` led to. An unknown mode only warns and keeps the pattern.
void JitteredCamera::SetJitterMode(EJitterMode mode, int count, const vec2<float>* points) {
    switch (mode) {
        case EJitterMode::None: mPattern = std::monostate(); return;
        case EJitterMode::Static: return mPattern.emplace<StaticSamplePattern2D>().Set(mode, count);
        case EJitterMode::Random: return mPattern.emplace<RandomSamplePattern2D>().Generate(count);
        case EJitterMode::Custom: return mPattern.emplace<CustomSamplePattern2D>().SetPoints(points, count);
    }
    ObjModel::Warning(L"Invallid Sample mode");
}

const ISamplePattern2D* JitteredCamera::ActivePattern() const {
    struct AsPattern {
        const ISamplePattern2D* operator()(std::monostate) const { return nullptr; }
        const ISamplePattern2D* operator()(const ISamplePattern2D& pattern) const { return &pattern; }
    };
    return std::visit(AsPattern(), mPattern);
}

EJitterMode JitteredCamera::JitterMode() const {
    return ActivePattern() ? ActivePattern()->JitterMode() : EJitterMode::None;
}

int JitteredCamera::SampleCount() const {
    return ActivePattern() ? ActivePattern()->SampleCount() : 1;
}

vec2<float> JitteredCamera::SampleOffset() const {
    const int count = SampleCount();
    if (!ActivePattern() || count == 0) {
        return {0, 0};
    }
    // The remainder takes the sign of the index: with 4 samples, index 5 gives 1, but -1 gives -1,
    // which becomes 3.
    const int remainder = mCurrentSampleIndex % count;
    return ActivePattern()->SampleOffset(remainder < 0 ? remainder + count : remainder);
}

void JitteredCamera::Activate(ADrawContext& context) {
    context.ViewMatrix(ViewMatrix());
    // A size of zero sends a camera without a pattern down the plain path, which also keeps the
    // division below from a zero viewport.
    const vec2<int> viewport = ActivePattern() ? context.ViewportSize() : vec2<int>(0, 0);
    if (viewport.x < 1 || viewport.y < 1) {
        context.ProjMatrix(ProjectionMatrix());
        return;
    }
    // A translation in clip space moves by so much times w, and so the same on the screen at every depth.
    const vec2<float> shift = SampleOffset() * 2.0f / vec2<float>(viewport);
    SharedMatrix& jittered = *mJitteredProjection;
    jittered.Set(ProjectionMatrix() ? *ProjectionMatrix() : ADevMatrix::Identity());
    // Vectors are rows here, so each row's fourth element is its share of w. An offset of 0.5
    // pixels on a width of 800 shifts x by 0.5 * 2 / 800 = 0.00125 of w.
    for (float* row = jittered.m; row != std::end(jittered.m); row += 4) {
        row[0] += row[3] * shift.x;
        row[1] += row[3] * shift.y;
    }
    context.ProjMatrix(&jittered);
}

} // namespace Vyr::Devices
