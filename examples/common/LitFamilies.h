#pragma once

#include "vyr/draw/DrawContext.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/lights/LightProperties.h"
#include "vyr/lights/PhotometricLight.h"

#include <array>

namespace Vyr::Examples {

constexpr int kFamiliesWidth = 960;
constexpr int kFamiliesHeight = 420;

/// One patch of the floor for each family of materials, from left to right: the basic material, the advanced
/// material, a metal and wood. A tile floats above the middle and casts the spot light's shadow.
class LitFamilies {
public:
    static constexpr int kFamilies = 4;
    static constexpr const char* kNames[kFamilies] = {"basic", "advanced", "metal", "wood"};
    /// Patch i covers x from kPatchX[i] - kPatchHalf to kPatchX[i] + kPatchHalf and z from -kPatchHalf to
    /// kPatchHalf, just above the floor at y = 0.
    static constexpr float kPatchX[kFamilies] = {-1.5f, -0.5f, 0.5f, 1.5f};
    static constexpr float kPatchHalf = 0.42f;
    static constexpr float kPatchLift = 0.004f;
    /// The floating tile, at y = kTileHeight.
    static constexpr float kTileHeight = 0.9f;
    /// Where the shadow map holds the tile: the shadow is cast from this height.
    static constexpr float kCasterHeight = kTileHeight - 0.02f;
    static constexpr vec2<float> kTileMin{-0.35f, -0.25f}, kTileMax{0.35f, 0.25f};

    /// The lights that the scene can hold: a spot light that casts shadows and a point light.
    static Devices::BasicLightValues Spot();
    static Devices::BasicLightValues Bulb();

    /// A downlight whose IES profile narrows its beam to a warm pool on the floor in front of the basic and
    /// the advanced patch, at kDownlightAt; none when the profile cannot be read.
    static Objects::AutoPtr<Devices::PhotometricLight> Downlight(Devices::AVirtualDevice& device,
                                                                 const wchar_t* profileFile);
    static constexpr vec3<float> kDownlightAt{-1.0f, 1.3f, -0.55f};

    LitFamilies(Devices::AVirtualDevice& device, bool spot, bool bulb);

    /// Only the patch of one family, or all of the scene.
    void OnlyFamily(int family) { mOnly = family; }
    void ShowTile(bool show) { mShowTile = show; }
    /// Whether the spot light casts the tile's shadow; it does at first.
    void Shadow(bool on) { mShadow = on; }
    /// A photometric light beside the others, or none; its lighting mode must have its web texture.
    void Photometric(Devices::PhotometricLight* light) { mPhotometric = light; }

    /// Draws the spot light's shadow map, then the scene from the camera into what the device has bound.
    void Draw(Devices::ADrawContext& context);

    /// The camera looks from kEye at kTarget, with a vertical field of view of kFov.
    static constexpr vec3<float> kEye{0, 3.0f, -2.6f}, kTarget{0, 0, 0.05f};
    static constexpr float kFov = 0.62f;
    static Devices::ADevMatrix View();
    static Devices::ADevMatrix Projection();

    Devices::GraphicScheme& Scheme() { return *mScheme; }

private:
    void DrawShadowMap(Devices::ADrawContext& context, Devices::BasicLightValues& spot);
    void DrawMesh(Devices::ADrawContext& context, Devices::SimpleMesh* mesh, Devices::EffectInstance* look);

    Devices::AVirtualDevice& mDevice;
    bool mSpot, mBulb;
    int mOnly = -1;
    bool mShowTile = true;
    bool mShadow = true;
    Objects::AutoPtr<Devices::GraphicScheme> mScheme;
    Objects::AutoPtr<Devices::PhotometricLight> mPhotometric;
    Objects::AutoPtr<Devices::SimpleMesh> mFloor, mTile, mCaster;
    std::array<Objects::AutoPtr<Devices::SimpleMesh>, kFamilies> mPatches;
    Objects::AutoPtr<Devices::EffectInstance> mFloorLook, mTileLook, mDepthLook;
    std::array<Objects::AutoPtr<Devices::EffectInstance>, kFamilies> mLooks;
};

} // namespace Vyr::Examples
