#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/Formats.h"
#include "vyr/objects/List.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/system/Types.h"

namespace Vyr::Devices {

class ADrawContext;
class ASamplerState;
class ASimpleTexture;
class AVirtualDevice;
class IBaseRaster;

/// What a texture parameter holds: a raster, the sampler state to read it with and the settings of this use.
class VYR_DEVICES_API TextureInstance : public IClone,
                                        public IValueEquals<TextureInstance>,
                                        public ARefCounted,
                                        public IDisposeResource,
                                        public AAttachable,
                                        public NetObjectCountImpl<TextureInstance> {
public:
    VYR_OBJECT(TextureInstance, ARefCounted, L"TextureInstance")

    TextureInstance();
    explicit TextureInstance(IBaseRaster* texture);
    /// Attachments are not copied.
    TextureInstance(const TextureInstance& other);
    TextureInstance& operator=(const TextureInstance& other);
    ~TextureInstance() override;

    static TextureInstance* CreateFromRaster(IBaseRaster* raster);
    /// Takes the sampler state from the cache of the context's device.
    static TextureInstance* CreateFromRaster(ADrawContext& context, IBaseRaster* raster,
                                             ETextureFilter filter, ETextureAddress address);

    TextureInstance* Clone() const override;
    /// Compares the raster and the sampler state by identity, the settings by value.
    bool ValueEquals(const TextureInstance* other) const override;
    void DisposeResource() override {}
    /// The raster's name, or null.
    virtual UString* Name() const;

    IBaseRaster* TheTexture() const { return mTexture.Get(); }
    void TheTexture(IBaseRaster* texture);
    /// The raster itself, or for a `LODTexture` its level nearest to `lod`.
    IBaseRaster* TheTextureByLOD(int lod) const;
    ASamplerState* SamplerState() const { return mSamplerState.Get(); }
    void SamplerState(ASamplerState* state);
    /// Applied to texture coordinates.
    const mat4<float>& Transform() const { return mTransform; }
    void Transform(const mat4<float>& transform);

    const vec3<float>& Brightness() const { return mBrightness; }
    void Brightness(const vec3<float>& brightness) { mBrightness = brightness; }
    bool Invert() const { return mInvert; }
    void Invert(bool invert) { mInvert = invert; }
    UString* Mapping() const { return mMapping; }
    void Mapping(UString* mapping) { mMapping = mapping; }
    UString* Semantic() const { return mSemantic; }
    void Semantic(UString* semantic) { mSemantic = semantic; }
    /// For the host's own use.
    int ArrayIndex() const { return mArrayIndex; }
    void ArrayIndex(int index) { mArrayIndex = index; }
    EShaderType ShaderType() const { return mShaderType; }
    void ShaderType(EShaderType stage) { mShaderType = stage; }

    /// Set by a new raster, sampler state or transform.
    bool IsDirty() const { return mIsDirty; }
    void ClearDirty() { mIsDirty = false; }

    /// The average colour of what the instance shows, after brightness and inversion; white when there is
    /// nothing that can be measured.
    vec4<float> GetTextureAverageColor(AVirtualDevice& device, bool srgb) const;

private:
    AutoPtr<ASimpleTexture> TextureToMeasure(AVirtualDevice& device) const;

    AutoPtr<ASamplerState> mSamplerState;
    mat4<float> mTransform;
    vec3<float> mBrightness{1.0f, 1.0f, 1.0f};
    bool mInvert = false;
    AutoPtr<IBaseRaster> mTexture;
    UString* mMapping = nullptr;
    UString* mSemantic = nullptr;
    int mArrayIndex = 0;
    EShaderType mShaderType = EShaderType::Unknown;
    bool mIsDirty = true;
};

using TextureInstanceArray = _ArrayList<TextureInstance*, RefCountedLifetime>;

/// Lists the texture instances of an effect instance.
class VYR_DEVICES_API ITextures {
public:
    virtual ~ITextures() = default;
    virtual int TextureCount() const = 0;
    virtual TextureInstance* Texture(int index) const = 0;
};

/// Translates, then rotates by Euler angles in radians, then scales.
VYR_DEVICES_API mat4<float> BuildTextureTransform(const vec3<float>& translation, const vec3<float>& rotation,
                                                  const vec3<float>& scale);
/// Subtracts the offset, then scales and rotates about the pivot.
VYR_DEVICES_API mat4<float> BuildTextureTransform(const vec2<float>& offset, const vec3<float>& rotation,
                                                  const vec2<float>& scale, const vec3<float>& pivot);

} // namespace Vyr::Devices
