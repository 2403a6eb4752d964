// A texture instance may stand for a procedural texture that it builds on demand, and so reaches up to
// proctex.

#include "vyr/textures/TextureInstance.h"

#include "vyr/proctex/ProceduralTexture.h"
#include "vyr/states/DeviceState.h"
#include "vyr/system/caches/CacheAccess.h"
#include "vyr/textures/LODTexture.h"

namespace Vyr::Devices {
namespace {

mat4<float> Translate(const vec3<float>& offset) {
    return Translation(vec4<float>(offset, 0.0f));
}

/// The transform that applies `steps` in the order given.
mat4<float> Compose(std::initializer_list<mat4<float>> steps) {
    // The product starts from a default matrix, which has to be the identity. Each step is
    // multiplied on from the left, so {A, B} yields B * A, which applies A first.
    mat4<float> result;
    for (const mat4<float>& step : steps) {
        result = Multiply(step, result);
    }
    return result;
}

} // namespace

TextureInstance::TextureInstance() = default;
TextureInstance::TextureInstance(IBaseRaster* texture) : mTexture(texture) {}
TextureInstance::TextureInstance(const TextureInstance& other) = default;
TextureInstance& TextureInstance::operator=(const TextureInstance& other) = default;
TextureInstance::~TextureInstance() = default;

TextureInstance* TextureInstance::CreateFromRaster(IBaseRaster* raster) {
    return new TextureInstance(raster);
}

TextureInstance* TextureInstance::Clone() const {
    return new TextureInstance(*this);
}

bool TextureInstance::ValueEquals(const TextureInstance* other) const {
    // Textures and samplers are compared by identity, so two textures with equal pixels still
    // differ. The dirty flag is left out, as it is not part of the value.
    return other && SamplerState() == other->SamplerState() && mInvert == other->mInvert &&
           TheTexture() == other->TheTexture() && mMapping == other->mMapping &&
           mSemantic == other->mSemantic && mArrayIndex == other->mArrayIndex &&
           mShaderType == other->mShaderType && mBrightness == other->mBrightness &&
           mTransform == other->mTransform;
}

UString* TextureInstance::Name() const {
    return mTexture ? mTexture->Name() : nullptr;
}

void TextureInstance::TheTexture(IBaseRaster* texture) {
    // The comparison has to precede the assignment. The |= keeps a flag that an earlier change has
    // set, even if the same texture is assigned again.
    mIsDirty |= texture != mTexture;
    mTexture = texture;
}

IBaseRaster* TextureInstance::TheTextureByLOD(int lod) const {
    const LODTexture* levels = mTexture ? mTexture->AsLODTexture() : nullptr;
    return levels ? levels->TextureByLOD(lod) : mTexture.Get();
}

void TextureInstance::SamplerState(ASamplerState* state) {
    mIsDirty |= state != mSamplerState;
    mSamplerState = state;
}

void TextureInstance::Transform(const mat4<float>& transform) {
    mTransform = transform;
    // Unlike the texture and sampler setters, this one marks the instance dirty even if the value
    // is unchanged.
    mIsDirty = true;
}

AutoPtr<ASimpleTexture> TextureInstance::TextureToMeasure(AVirtualDevice& device) const {
    const LODTexture* levels = mTexture ? mTexture->AsLODTexture() : nullptr;
    if (mTexture && !levels) {
        // Gives null for a raster that is not an ASimpleTexture, which the caller treats as not
        // measurable.
        return InterfaceCast<ASimpleTexture>(mTexture.Get());
    }

    AutoPtr<ASimpleTexture> texture;
    // A set of detail levels has no single surface to measure, so the file it names is acquired as
    // an ordinary texture. Without a file name, or without a texture, attached procedural data is
    // built instead.
    if (levels && !levels->GetFileName().IsEmpty()) {
        AcquireTexture(texture, &device, Intern(levels->GetFileName()), EResizeMethod::KeepSize, -1, 0,
                       TextureAttribute::kFullMipChain);
    } else if (const ProceduralTextureData* data = ProceduralTextureData::AttachedTo(*this)) {
        // The builder needs somewhere to put its mapping, but an average color does not depend on
        // it.
        mat4<float> mapping;
        texture = BuildProceduralTexture(device, *data, mapping);
    }
    return texture;
}

vec4<float> TextureInstance::GetTextureAverageColor(AVirtualDevice& device, bool srgb) const {
    const vec4<float> notComputed(ASimpleTexture::kNotComputed);
    const AutoPtr<ASimpleTexture> texture = TextureToMeasure(device);
    const vec4<float> average = texture ? texture->AverageColor(device, srgb) : notComputed;
    if (average == notComputed) {
        // White is neutral when multiplied into a material color. Brightness and inversion are not
        // applied to it.
        return vec4<float>(1.0f);
    }
    const vec3<float> color = average.xyz() * mBrightness;
    // Brightness comes before inversion: an average of 0.25 with brightness 2 gives 0.5, and
    // inverted 1 - 0.5 = 0.5. Alpha is passed through unchanged.
    return {mInvert ? 1.0f - color : color, average.w};
}

mat4<float> BuildTextureTransform(const vec3<float>& translation, const vec3<float>& rotation,
                                  const vec3<float>& scale) {
    // Scaling comes last, so it also scales the translation: without rotation, x = 1 moved by 2
    // and scaled by 3 ends at 9.
    return Compose({Translate(translation), EulerRotation(rotation), Scale(scale)});
}

mat4<float> BuildTextureTransform(const vec2<float>& offset, const vec3<float>& rotation,
                                  const vec2<float>& scale, const vec3<float>& pivot) {
    // The pivot is moved to the origin for scaling and rotation, then back. The offset is
    // subtracted before scaling: with pivot 0.5, offset 0.25, scale 2 and no rotation, 0.5 becomes
    // 0, then -0.25, then -0.5, and ends at 0. With offset 0 the pivot stays in place.
    return Compose({Translate(-pivot), Translate({-offset, 0.0f}), Scale({scale, 1.0f}),
                    EulerRotation(rotation), Translate(pivot)});
}

} // namespace Vyr::Devices
