#include "vyr/mesh/channels/EdgeDetectionChannel.h"

#include "mesh/channels/ChannelSupport.h"
#include "vyr/buffers/IndexBufferBuilder.h"
#include "vyr/draw/RenderCamera.h"
#include "vyr/objects/math/DevMatrix.h"

#include <cmath>
#include <numbers>

namespace Vyr::Devices {
namespace {

using Vector = vec3<float>;

std::optional<float> CosineOf(float degrees) {
    if (degrees == MeshEdgeDetectionChannel::NO_ANGLE) {
        return std::nullopt;
    }
    return static_cast<float>(std::cos(degrees * std::numbers::pi / 180));
}

} // namespace

MeshEdgeDetectionChannel::MeshEdgeDetectionChannel() = default;
MeshEdgeDetectionChannel::MeshEdgeDetectionChannel(const MeshEdgeDetectionChannel&) = default;
MeshEdgeDetectionChannel& MeshEdgeDetectionChannel::operator=(const MeshEdgeDetectionChannel&) = default;
MeshEdgeDetectionChannel::~MeshEdgeDetectionChannel() = default;

bool MeshEdgeDetectionChannel::ConstructData(MeshData* mesh, bool creaseOnly, bool includeBorders,
                                             float creaseAngle, float hardAngle, bool convexOnly,
                                             bool counterClockwise) {
    Clear();
    mConvexOnly = convexOnly;
    mCreaseCosine = CosineOf(creaseAngle);
    mHardCosine = creaseOnly ? std::nullopt : CosineOf(hardAngle);
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    if (!matches) {
        return false;
    }
    MappedVertices vertices(mesh->VertexBuffer());
    const auto positions = vertices.Field<const Vector>(EVertexFieldUsage::Position);
    const auto normals = vertices.Field<const Vector>(EVertexFieldUsage::Normal);
    const FaceWrapper faces(mesh->FaceBuffer());
    if (!faces.Covers(3 * mesh->NumFaces(), positions.Count())) {
        return false;
    }
    const bool hasNormals = normals.Count() >= positions.Count();
    const auto positionAt = [&](int corner) { return positions[faces[corner]]; };

    mCapacity = matches->NumUniqueEdges();
    mFaceNormals.reserve(static_cast<std::size_t>(mesh->NumFaces()));
    for (int face = 0; face < mesh->NumFaces(); ++face) {
        const Vector first = positionAt(3 * face + 1) - positionAt(3 * face);
        const Vector second = positionAt(3 * face + 2) - positionAt(3 * face + 1);
        mFaceNormals.push_back(Normalize(counterClockwise ? Cross(first, second) : Cross(second, first)));

        // A pair is judged from its later half, when the normals of both its triangles exist.
        for (int edge = 3 * face; edge < 3 * face + 3; ++edge) {
            const int partner = (*matches)[edge];
            const auto isFeature = [&] {
                return saveCreaseAngleEdge(face, partner / 3,
                                           positionAt(PreviousEdge(edge)) - positionAt(edge)) ||
                       (hasNormals &&
                        saveHardAngleEdge(normals[faces[edge]], normals[faces[NextEdge(partner)]]));
            };
            if (partner < 0 ? includeBorders : partner <= edge && isFeature()) {
                mCandidates.push_back(
                    {faces[edge], faces[NextEdge(edge)], face, partner < 0 ? -1 : partner / 3});
            }
        }
    }
    mCandidates.shrink_to_fit();
    return true;
}

void MeshEdgeDetectionChannel::Clear() {
    mCandidates = std::vector<CandidateEdge>();
    mFaceNormals = std::vector<Vector>();
    mCapacity = 0;
}

std::uint64_t MeshEdgeDetectionChannel::ChannelSize() const {
    constexpr std::uint64_t kFixedSize = 80;
    return kFixedSize + sizeof(CandidateEdge) * static_cast<std::uint64_t>(mCapacity) +
           sizeof(Vector) * mFaceNormals.size();
}

bool MeshEdgeDetectionChannel::saveCreaseAngleEdge(int face, int neighbor,
                                                   const Vector& towardsThirdCorner) const {
    return mCreaseCosine && neighbor < face &&
           Dot(mFaceNormals[neighbor], mFaceNormals[face]) < *mCreaseCosine &&
           (!mConvexOnly || Dot(towardsThirdCorner, mFaceNormals[neighbor]) <= 0);
}

bool MeshEdgeDetectionChannel::saveHardAngleEdge(const Vector& normal, const Vector& neighborNormal) const {
    return mHardCosine && Dot(normal, neighborNormal) < *mHardCosine;
}

bool MeshEdgeDetectionChannel::GetLineBuffer(IndexBufferBuilder& lines) const {
    for (const CandidateEdge& edge : mCandidates) {
        lines.AddIndex(edge.start);
        lines.AddIndex(edge.end);
    }
    return !mCandidates.empty();
}

bool MeshEdgeDetectionChannel::GetViewLineBuffer(MeshData* mesh, IRenderCamera* camera,
                                                 IndexBufferBuilder& lines, const SharedMatrix* world) {
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    if (mCandidates.empty() || !camera || !matches || mesh->NumFaces() != NumFaces()) {
        return false;
    }
    mCamera = camera;
    Vector eye(camera->Position());
    Vector direction = Normalize(Vector(camera->Direction()));
    if (world && !world->IsIdentity()) {
        ADevMatrix toModel;
        toModel.SetInverse(*world);
        const vec4<float> moved = toModel.TransformProjected(vec4<float>(eye.x, eye.y, eye.z, 1.0f));
        eye = {moved.x, moved.y, moved.z};
        direction = toModel.TransformVector(direction);
    }

    const MappedField<const Vector> positions(mesh->VertexBuffer(), EVertexFieldUsage::Position);
    const bool perspective = camera->IsPerspective();
    for (const CandidateEdge& edge : mCandidates) {
        if (!positions.InRange(edge.start)) {
            continue;
        }
        const Vector view = perspective ? Normalize(positions[edge.start] - eye) : direction;
        if (edge.neighbor < 0 || IsOnSilhouette(edge, view, *matches)) {
            lines.AddIndex(edge.start);
            lines.AddIndex(edge.end);
        }
    }
    return true;
}

bool MeshEdgeDetectionChannel::IsOnSilhouette(const CandidateEdge& edge, const Vector& view,
                                              const MeshEdgeMatchChannel& matches) const {
    const float own = Dot(mFaceNormals[edge.face], view);
    const float other = Dot(mFaceNormals[edge.neighbor], view);
    if ((own >= 0) != (other <= 0) || own == other) {
        return false;
    }
    if (LengthSquared(mFaceNormals[edge.face]) != 0 && LengthSquared(mFaceNormals[edge.neighbor]) != 0) {
        return true;
    }

    // A triangle without area faces nowhere, so its other neighbours decide.
    const auto [flat, across] =
        own == 0 ? std::pair(edge.face, edge.neighbor) : std::pair(edge.neighbor, edge.face);
    for (int side = 3 * flat; side < 3 * flat + 3; ++side) {
        const int partner = matches[side];
        if (partner >= 0 && partner / 3 != across && Dot(mFaceNormals[partner / 3], view) > 0) {
            return true;
        }
    }
    return false;
}

} // namespace Vyr::Devices
