#pragma once

#include "vyr/effects/builtin/BuiltInEffect.h"

namespace Vyr::Devices {

/// "Stock_Silhouette": draws, as lines, the edges at which a mesh turns away from the viewer.
///
/// It needs Direct3D 10 or later, and the caller has to supply triangles with adjacency. An edge without a
/// neighbour names the triangle's own third vertex in the neighbour's place.
class VYR_DEVICES_API SilhouetteEffect : public ABuiltInEffect, public NetObjectCountImpl<SilhouetteEffect> {
public:
    VYR_OBJECT(SilhouetteEffect, ABuiltInEffect, L"Vyr.Devices.SilhouetteEffect")

    /// The parameters, in the order of their indices; each is also its own semantic.
    static constexpr std::array kParameters = {
        Param(L"DiffuseColor", EParameterType::Color, {1, 1, 1}).Sends(L"DiffuseColor"),
        Param(L"DrawEdge", false).Sends(L"DrawEdge"),
        Param(L"PatternTexture", EParameterType::Texture2)
            .Empty()
            .SendsTexture(L"PatternTexture", L"PatternSampler", L"PatternTransform")
            .When("PATTERN"),
    };

    explicit SilhouetteEffect(AVirtualDevice& device);
    /// A copy compiles variants of its own.
    SilhouetteEffect(const SilhouetteEffect& other) : SilhouetteEffect(*other.VirtualDevice()) {}

    IRenderEffect* CloneEffect(AVirtualDevice& device) override;

private:
    ABuiltInEffectInstance* MakeInstance(unsigned id) override;
};

class VYR_DEVICES_API SilhouetteEffectInstance : public ABuiltInEffectInstance,
                                                 public NetObjectCountImpl<SilhouetteEffectInstance> {
public:
    VYR_OBJECT(SilhouetteEffectInstance, ABuiltInEffectInstance, L"SilhouetteEffectInstance")

    SilhouetteEffectInstance(IRenderEffect& effect, unsigned id) : ABuiltInEffectInstance(effect, id) {}
    SilhouetteEffectInstance* Clone() const override;

    SpecializationKey ComputeSpecializationKey(const ADrawContext* context) const override;
    using ABuiltInEffectInstance::IsTransparent;
    /// Whether there is a pattern.
    bool IsTransparent(const ADrawContext& context, const vec4<float>* color) const override;

    vec3<float> DiffuseColor() const;
    void DiffuseColor(const vec3<float>& color);
    /// Also draws the edges that have no neighbour.
    bool DrawEdge() const;
    void DrawEdge(bool draw);
    /// Its alpha stipples each edge; u is the distance along the edge in model units, before the texture's
    /// transform. It does not count among the instance's `TextureCount`.
    TextureInstance* PatternMap() const;
    void PatternMap(TextureInstance* pattern);
};

} // namespace Vyr::Devices
