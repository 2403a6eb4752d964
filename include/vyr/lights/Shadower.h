#pragma once

#include "vyr/fragments/FragmentInstance.h"
#include "vyr/objects/math/Matrix.h"
#include "vyr/textures/TextureInstance.h"

namespace Vyr::Devices {

class LightInstance;
class ShadeFragment;

/// Darkens one light by its shadow: it puts its fragment between the light's and the material's.
class VYR_DEVICES_API AShadower : public AFragmentInstance, public NetObjectCountImpl<AShadower> {
public:
    VYR_OBJECT(AShadower, AFragmentInstance, L"AShadower")

    AShadower();
    AShadower(const AShadower& other);
    AShadower& operator=(const AShadower& other);
    ~AShadower() override;

    UString* SuperClass() const override { return VYR_NAME(L"Shadower"); }
    /// The parent light's locale.
    ALocale* Locale() const override;

    /// When the scheme receives shadows, feeds the fragment's "irradianceIn" from `root`, which then becomes
    /// the fragment.
    bool ConnectToGraph(AFragment*& root, MaterialInstance* material, AAttachable& scratch,
                        _ArrayList<InParameter*>& connectedInputs, UString** names,
                        const GraphicScheme& scheme) override;

    /// The light that holds this shadower; not held.
    void ParentLight(LightInstance* light) { mParentLight = light; }
    LightInstance* ParentLight() const { return mParentLight; }

    void CreateShadowShader(ShadeFragment* fragment);
    ShadeFragment* CreateShadowShader() const { return mShadowShader; }

    virtual bool PrepareShadows() = 0;

    /// The copy of a shadower whose "shadowColorCombine" is replaced by "altShadowColorCombine", through
    /// which a shadow light feeds "shadowIrradiance"; null when the shadower's graph has no such fragment.
    static AutoPtr<AShadower> CreateAlterShadower(AShadower* shadower);

protected:
    friend class LightInstance;

private:
    LightInstance* mParentLight = nullptr;
    AutoPtr<ShadeFragment, Atomic> mShadowShader;
};

/// The shadow-map technique.
class VYR_DEVICES_API ShadowMapShadower : public AShadower, public NetObjectCountImpl<ShadowMapShadower> {
public:
    VYR_OBJECT(ShadowMapShadower, AShadower, L"ShadowMapShadower")

    ShadowMapShadower() = default;
    ShadowMapShadower(const ShadowMapShadower& other) = default;
    ShadowMapShadower& operator=(const ShadowMapShadower& other) = default;

    ShadowMapShadower* Clone() const override { return new ShadowMapShadower(*this); }
    bool PrepareShadows() override { return false; }

    void ShadowMap(TextureInstance* texture) { mShadowMapTexture = texture; }
    TextureInstance* ShadowMap() const { return mShadowMapTexture; }
    void ShadowMapTransform(const mat4<float>& matrix) { mShadowMapMatrix = matrix; }
    const mat4<float>& ShadowMapTransform() const { return mShadowMapMatrix; }

private:
    AutoPtr<TextureInstance, Atomic> mShadowMapTexture;
    mat4<float> mShadowMapMatrix;
};

/// A shadow-map shadower that image-based lighting adapts to light from the environment.
class VYR_DEVICES_API IBLShadower : public ShadowMapShadower, public NetObjectCountImpl<IBLShadower> {
public:
    VYR_OBJECT(IBLShadower, ShadowMapShadower, L"IBLShadower")

    IBLShadower() = default;
    IBLShadower(const IBLShadower& other) = default;

    /// A clone stays an image-based shadower.
    IBLShadower* Clone() const override { return new IBLShadower(*this); }

    /// Replaces "shadowColorCombine" of a copy of the fragment by "iblShadowColorCombine"; a shadower without
    /// that fragment stays as it is.
    virtual void ChangeColorCombineFragment();
};

} // namespace Vyr::Devices
