/*
 * Projects vertex positions straight onto a plane: the transformed position, scaled by the domain,
 * is the texture coordinate. No seams arise, so the output has as many vertices as the input.
 */
#include "vyr/proctex/texturers/MeshTexturePlane.h"

#include "vyr/buffers/MappedBuffer.h"

#include <algorithm>

namespace Vyr::Devices {

void MeshTexturePlane::GetDomain(vec3<float>& minimum, vec3<float>& maximum) const {
    minimum = mDomain.minimum;
    maximum = mDomain.maximum;
}

void MeshTexturePlane::ApplyTexture() {
    if (!Mesh() || !Mesh()->VertexBuffer()->GetSubBuffer(EVertexFieldUsage::Position) ||
        !AllocateOutput({})) {
        return;
    }
    MappedVertices output(VertexOutput(), EAccessFlags::ReadWrite);
    // Positions can be read from the output because AllocateOutput has cloned the input or
    // returned that very buffer.
    const auto positions = output.Field<const vec3<float>>(EVertexFieldUsage::Position);
    const auto coordinates = output.Field<float>(TextureUsage());
    for (int vertex = 0; vertex < std::min(positions.Count(), coordinates.Count()); ++vertex) {
        const vec4<float> q = TransformHomogeneous(positions[vertex]);
        const vec4<float> values(mDomain.Normalize(q.xyz()), q.w);
        // Writes one to four floats; AllocateOutput fails for other dimensions.
        std::copy_n(values.Data(), TextureDimension(), &coordinates[vertex]);
    }
}

} // namespace Vyr::Devices
