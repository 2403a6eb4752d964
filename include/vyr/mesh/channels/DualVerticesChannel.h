#pragma once

#include "vyr/mesh/channels/MeshChannel.h"
#include "vyr/objects/math/Vector.h"

namespace Vyr::Devices {

/// A point on a mesh.
struct MeshCoord {
    int face = 0;
    Objects::BaryPoint point;
};

/// The tangent plane of each vertex, from which the silhouette of the smooth surface is traced (Hertzmann and
/// Zorin, "Illustrating Smooth Surfaces", 2000).
///
/// A query replaces the list by the start and the end of each segment. It finds none unless the mesh is an
/// indexed triangle list whose edges are matched.
class VYR_DEVICES_API MeshDualVerticesChannel : public ADerivedMeshChannel,
                                                public NetObjectCountImpl<MeshDualVerticesChannel> {
public:
    VYR_OBJECT(MeshDualVerticesChannel, ADerivedMeshChannel, L"MeshDualVerticesChannel")

    void ChannelDependencies(ListOfPUStrings& names) const override { ListNames(names); }
    /// False without positions and normals.
    bool ConstructData(MeshData* mesh) override;
    void Clear() { *this = {}; }
    std::uint64_t ChannelSize() const override;

    /// The silhouettes come out empty when memory runs out.
    void GetOrthoSilhouette(const vec3<float>& direction, _ArrayList<vec3<float>>& points,
                            MeshData* mesh) const;
    void GetPerspSilhouette(const vec3<float>& eye, _ArrayList<vec3<float>>& points, MeshData* mesh) const;
    void GetOrthoSilhouetteOnMesh(const vec3<float>& direction, _ArrayList<MeshCoord>& points,
                                  MeshData* mesh) const;
    void GetPerspSilhouetteOnMesh(const vec3<float>& eye, _ArrayList<MeshCoord>& points,
                                  MeshData* mesh) const;

private:
    void IntersectDualWithPlane(const vec4<float>& view, _ArrayList<vec3<float>>& points,
                                MeshData* mesh) const;
    void IntersectDualWithPlane(const vec4<float>& view, _ArrayList<MeshCoord>& points, MeshData* mesh) const;

    _ArrayList<vec4<float>> mDuals;
};

} // namespace Vyr::Devices
