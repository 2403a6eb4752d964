/*
 * Gives texture functions their shared behaviour: walking the tree to start and end an evaluation,
 * building cache keys and blending two colour slots. Calls go from a function to its sub-textures
 * through the slots, each of which must hold a function.
 */
#include "vyr/proctex/TextureFunction.h"

#include "proctex/TextureMath.h"

#include <algorithm>

namespace Vyr::Devices {

// A parent starts before its children. A function that fills two slots is started twice, and ended
// twice as well.
void ATextureFunction::StartEvaluation(const vec2<int>& size, AVirtualDevice& device) {
    StartEvaluationImp(size, device);
    for (int i = 0; i < SubTextureCount(); ++i) {
        SubTextureFunction(i)->StartEvaluation(size, device);
    }
}

void ATextureFunction::EndEvaluation() {
    EndEvaluationImp();
    for (int i = 0; i < SubTextureCount(); ++i) {
        SubTextureFunction(i)->EndEvaluation();
    }
}

// The plain fallback, one point at a time. An override must give the same colours as `Evaluate`;
// the shorter span sets the count.
void ATextureFunction::EvaluateMany(std::span<const vec3<float>> points,
                                    std::span<vec4<float>> colors) const {
    const std::size_t count = std::min(points.size(), colors.size());
    for (std::size_t i = 0; i < count; ++i) {
        colors[i] = Evaluate(points[i]);
    }
}

// The braces keep the shape of the tree in the key, so that a child's text cannot pass for its
// parent's. On false the key is incomplete and must be thrown away.
bool ATextureFunction::CreateKey(StringBuilder& key) const {
    key.Add(mTransform.Column(0), ',', mTransform.Column(1), ',', mTransform.Column(2), ',',
            mTransform.Column(3));
    key.Add('_', int{RepeatX()}, '_', int{RepeatY()});
    for (int i = 0; i < SubTextureCount(); ++i) {
        key.Add('{');
        const bool hasKey = SubTextureFunction(i)->CreateKey(key);
        key.Add('}');
        if (!hasKey) {
            return false;
        }
    }
    return true;
}

// The edges 0 and 1 are inside. A NaN is outside and so clipped, unless that axis repeats.
bool ATextureFunction::IsClipped(const vec2<float>& uv) const {
    return (!InRange(uv.x, 0, 1) && !RepeatX()) || (!InRange(uv.y, 0, 1) && !RepeatY());
}

ConstantTexture::ConstantTexture(const vec4<float>& color)
    : ATextureFunction(VYR_NAME(L"Constant"), ETextureFunctionType::Texture2D), mColor(color) {}

void ConstantTexture::EvaluateMany(std::span<const vec3<float>> points, std::span<vec4<float>> colors) const {
    std::fill_n(colors.begin(), std::min(points.size(), colors.size()), mColor);
}

// Leaves out the transform, which cannot change a single colour, so that equal constants share a
// key.
bool ConstantTexture::CreateKey(StringBuilder& key) const {
    key.Add(Name(), '_', mColor);
    return true;
}

vec4<float> ATwoColorTexture::Blend(const vec3<float>& point, float factor) const {
    return Lerp(SlotColor(0, point), SlotColor(1, point), factor);
}

// At either end only one slot is evaluated, which spares the other sub-tree.
vec4<float> ATwoColorTexture::BlendClamped(const vec3<float>& point, float factor) const {
    return factor <= 0 ? SlotColor(0, point) : factor >= 1 ? SlotColor(1, point) : Blend(point, factor);
}

vec4<float> ATwoColorTexture::BlendSnapped(const vec3<float>& point, float factor) const {
    return BlendClamped(point, factor < kSnapToColor1 ? 0 : factor >= kSnapToColor2 ? 1 : factor);
}

} // namespace Vyr::Devices
