#include "vyr/buffers/MappedBuffer.h"
#include "vyr/proctex/texturers/MeshTexturer.h"

#include <algorithm>

namespace Vyr::Devices {

/// Which projections each face and vertex takes, and where a vertex keeps them.
struct ASeamTexturer::Plan {
    std::vector<vec3<float>> positions; ///< In mapping space.
    std::vector<Projections> ofFace;
    std::vector<Projections> ofVertex;
    std::vector<int> firstCopy; ///< For each vertex, the output vertex at which its copies begin.
    std::vector<int> copySources;

    /// The output vertex with a vertex's projection of that rank. The lowest stays in the vertex itself.
    int Slot(int vertex, int rank) const { return rank == 0 ? vertex : firstCopy[vertex] + rank - 1; }
};

void ASeamTexturer::ApplyTexture() {
    Plan plan;
    plan.positions = TransformInput();
    if (plan.positions.empty() || !ClassifyFaces(plan)) {
        return;
    }
    PlanCopies(plan);
    if (!AllocateOutput(plan.copySources)) {
        return;
    }
    WriteCoordinates(plan);

    // Once the input indices name the copies, they no longer suit the input vertices.
    if (!plan.copySources.empty() && RedirectCorners(plan) && IndexOutput() == Mesh()->IndexBuffer()) {
        Mesh()->VertexBuffer(VertexOutput());
    }
}

bool ASeamTexturer::ClassifyFaces(Plan& plan) const {
    const MappedIndices indices(Mesh()->IndexBuffer());
    if (Mesh()->IndexBuffer() && !indices) {
        return false;
    }
    const std::size_t vertexCount = plan.positions.size();
    const auto vertexAt = [&](std::size_t corner) -> std::size_t {
        return indices ? indices[corner] : corner;
    };
    const float outward = Determinant(MappingTransform()) < 0 ? -1 : 1;

    plan.ofFace.resize((indices ? indices.Count() : vertexCount) / 3);
    plan.ofVertex.resize(vertexCount);
    for (std::size_t face = 0; face < plan.ofFace.size(); ++face) {
        const std::size_t corners[] = {vertexAt(3 * face), vertexAt(3 * face + 1), vertexAt(3 * face + 2)};
        if (std::ranges::max(corners) >= vertexCount) {
            continue; // A face that names no vertex is left as it is.
        }
        const vec3<float>&a = plan.positions[corners[0]], &b = plan.positions[corners[1]],
              &c = plan.positions[corners[2]];
        plan.ofFace[face] = Classify({a + b + c, Cross(b - a, c - a) * outward});
        for (const std::size_t vertex : corners) {
            plan.ofVertex[vertex] |= plan.ofFace[face];
        }
    }
    return true;
}

void ASeamTexturer::PlanCopies(Plan& plan) const {
    const int vertexCount = static_cast<int>(plan.positions.size());
    plan.firstCopy.resize(vertexCount);
    for (int vertex = 0; vertex < vertexCount; ++vertex) {
        Projections& projections = plan.ofVertex[vertex];
        plan.firstCopy[vertex] = vertexCount + static_cast<int>(plan.copySources.size());
        plan.copySources.insert(plan.copySources.end(), std::max(SlotCount(projections) - 1, 0), vertex);
        projections = Needed(projections);
    }
}

bool ASeamTexturer::RedirectCorners(const Plan& plan) const {
    const MappedIndices indices(IndexOutput(), EAccessFlags::ReadWrite);
    if (!indices) {
        return false;
    }
    for (std::size_t corner = 0; corner < 3 * plan.ofFace.size(); ++corner) {
        const unsigned projection = plan.ofFace[corner / 3];
        if (projection == 0) {
            continue;
        }
        const int vertex = static_cast<int>(indices[corner]);
        const int slot = plan.Slot(vertex, std::popcount(plan.ofVertex[vertex] & (projection - 1)));
        if (slot <= UINT16_MAX || !indices.IsShort()) {
            indices.Set(corner, slot);
        }
    }
    return true;
}

void ASeamTexturer::WriteCoordinates(const Plan& plan) const {
    const MappedField<float> field(VertexOutput(), TextureUsage());
    if (!field) {
        return;
    }
    const int written = std::min<int>(TextureDimension(), 3);
    for (int vertex = 0; vertex < std::ssize(plan.positions); ++vertex) {
        // A vertex for which no face has asked anything gets the default projection.
        unsigned remaining = plan.ofVertex[vertex];
        for (int rank = 0; remaining != 0 || rank == 0; ++rank) {
            const auto lowest = static_cast<Projections>(remaining & -remaining);
            const vec3<float> uvw = Project(lowest, plan.positions[vertex]);
            std::copy_n(uvw.Data(), written, &field[plan.Slot(vertex, rank)]);
            remaining -= lowest;
        }
    }
}

} // namespace Vyr::Devices
