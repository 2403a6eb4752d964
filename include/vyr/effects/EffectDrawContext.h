#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/math/DevMatrix.h"
#include "vyr/objects/math/Plane.h"
#include "vyr/objects/math/Vector.h"
#include "vyr/states/StateTypes.h"

namespace Vyr::Devices {

class ADrawContext;
class AVirtualDevice;
class EffectInstance;
class IEffectScheme;
class IRenderGeom;
class TextureInstance;

/// What effects, their parameters and the effect cache read of a draw: the device, the active item, the
/// matrices, the camera, the viewport, the clipping planes and the drawing properties. The draw context
/// implements it and tells what each answers.
class VYR_DEVICES_API IEffectDrawContext {
public:
    /// @name Device and viewport
    /// @{
    virtual bool HasVirtualDevice() const = 0;
    virtual AVirtualDevice& VirtualDevice() const = 0;
    virtual int FrameStamp() const = 0;
    virtual vec2<int> TargetSize() const = 0;
    /// @}

    /// @name The active item
    /// @{
    virtual IRenderGeom* ActiveGeometry() const = 0;
    virtual const EffectInstance* ActiveEffectInstance() const = 0;
    virtual bool VertexColorDWORD() const = 0;
    virtual int ActiveTextureLOD() const = 0;
    virtual int ActiveShaderLOD() const = 0;
    virtual float ActiveGeomLODForDevice() const = 0;
    /// The active graphic scheme, as effects see it.
    virtual const IEffectScheme& EffectScheme() const = 0;
    /// @}

    /// @name Matrices
    /// @{
    virtual ALocale* WorldLocale() const = 0;
    virtual SharedMatrix* WorldMatrix() const = 0;
    virtual SharedMatrix* WorldTranspose() const = 0;
    virtual SharedMatrix* WorldInverse() const = 0;
    virtual SharedMatrix* WorldAdjoint() const = 0;
    virtual SharedMatrix* WorldNormalMatrix() const = 0;
    virtual SharedMatrix* ViewMatrix() const = 0;
    virtual SharedMatrix* ViewTranspose() const = 0;
    virtual SharedMatrix* ViewInverse() const = 0;
    virtual SharedMatrix* ViewAdjoint() const = 0;
    virtual SharedMatrix* ProjMatrix() const = 0;
    virtual SharedMatrix* WorldViewMatrix() const = 0;
    virtual SharedMatrix* WorldViewTranspose() const = 0;
    virtual SharedMatrix* WorldViewInverse() const = 0;
    virtual SharedMatrix* WorldViewAdjoint() const = 0;
    virtual SharedMatrix* TextureMatrix() const = 0;
    virtual SharedMatrix* TextureMatrixAdjoint() const = 0;
    virtual SharedMatrix* TextureInverseWorldAdjoint() const = 0;
    virtual SharedMatrix* DeviceDependentProjMatrix() const = 0;
    virtual SharedMatrix* DeviceDependentProjTranspose() const = 0;
    virtual SharedMatrix* DeviceDependentProjInverse() const = 0;
    virtual SharedMatrix* DeviceDependentProjAdjoint() const = 0;
    virtual SharedMatrix* DeviceDependentViewProjMatrix() const = 0;
    virtual SharedMatrix* DeviceDependentViewProjTranspose() const = 0;
    virtual SharedMatrix* DeviceDependentViewProjInverse() const = 0;
    virtual SharedMatrix* DeviceDependentViewProjAdjoint() const = 0;
    virtual SharedMatrix* DeviceDependentWorldViewProjMatrix() const = 0;
    virtual SharedMatrix* DeviceDependentWorldViewProjTranspose() const = 0;
    virtual SharedMatrix* DeviceDependentWorldViewProjInverse() const = 0;
    virtual SharedMatrix* DeviceDependentWorldViewProjAdjoint() const = 0;
    /// @}

    /// @name Camera and clipping
    /// @{
    virtual const vec3<float>& ViewPosition() const = 0;
    virtual const vec3<float>& ViewDirection() const = 0;
    virtual const vec3<float>* CameraPosition() const = 0;
    virtual APlaneSetBase* ClippingPlanes() const = 0;
    virtual XPlaneSet<float>* ClippingPlanesInWorldLocale() const = 0;
    /// @}

    /// @name Drawing properties and system values
    /// @{
    virtual const vec4<float>& BackgroundColor() const = 0;
    virtual const vec4<float>& ExtraColorAndAlpha() const = 0;
    virtual bool ExtraOverrideAlpha() const = 0;
    virtual float UnlitScale() const = 0;
    virtual bool AlphaTestEnabled() const = 0;
    virtual ECompare AlphaTestFunction() const = 0;
    virtual float AlphaTestReference() const = 0;
    virtual bool IsLeftHanded() const = 0;
    virtual bool LocalViewerEnabled() const = 0;
    virtual bool FlipBackFacingNormals() const = 0;
    virtual bool TranslucencyEnabled() const = 0;
    virtual bool TransparentPass() const = 0;
    virtual float DrawOrderZ() const = 0;
    virtual int DepthPriority() const = 0;
    virtual float LineWeight() const = 0;
    virtual vec2<float> TileScale() const = 0;
    virtual vec2<float> TileOffset() const = 0;
    virtual double AnimationTime() const = 0;
    virtual TextureInstance* DepthTexture() const = 0;
    virtual TextureInstance* ThicknessMap() const = 0;
    virtual bool MultiThread() const = 0;
    /// @}

protected:
    ~IEffectDrawContext() = default;
};

/// The draw context as effects see it; the same object. It reads no memory, so that calls fold into one.
[[gnu::const]] VYR_DEVICES_API const IEffectDrawContext& EffectView(const ADrawContext& context);

} // namespace Vyr::Devices
