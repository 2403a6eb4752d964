#pragma once

#include "vyr/proctex/texturers/MeshTexturer.h"

namespace Vyr::Devices {

/// Takes the position in mapping space, relative to a domain, as the coordinates. It never adds vertices. A
/// fourth coordinate is 1, or 0 where the mapping transform gives w = 0.
class VYR_DEVICES_API MeshTexturePlane : public AMeshTexturer {
public:
    /// The box that becomes the unit cube.
    void SetDomain(const vec3<float>& minimum, const vec3<float>& maximum) { mDomain = {minimum, maximum}; }
    void GetDomain(vec3<float>& minimum, vec3<float>& maximum) const;
    /// The mesh's box in mapping space, or the unit cube without a mesh.
    void InitializeDomainToBoundingBox() { mDomain = BoundingDomain(); }

    /// All three coordinates of a point of the mesh's space.
    vec3<float> ProjectPoint(const vec3<float>& point) const {
        return mDomain.Normalize(TransformPoint(point));
    }

    bool ClonesVertices() const override { return false; }
    void ApplyTexture() override;

private:
    Domain mDomain;
};

} // namespace Vyr::Devices
