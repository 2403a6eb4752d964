#include "vyr/mesh/channels/DualVerticesChannel.h"

#include "mesh/channels/ChannelSupport.h"

#include <algorithm>
#include <cstdlib>

namespace Vyr::Devices {
namespace {

/// A point on a triangle's outline, `t` of the way along a side; a corner has `t` = 0.
struct SidePoint {
    int side;
    float t = 0;
};

/// Follows the zeros of view . dual, which tells how far each vertex faces the viewer.
class SilhouetteTracer {
public:
    SilhouetteTracer(const _ArrayList<vec4<float>>& duals, const vec4<float>& view, const FaceWrapper& faces,
                     const MeshEdgeMatchChannel& matches)
        : mDuals(duals), mView(view), mFaces(faces), mMatches(matches), mHandled(faces.FaceCount()) {}

    /// False when there was no memory to mark the triangles handled.
    bool Ready() const { return mHandled.Length() == mFaces.FaceCount(); }

    /// Calls `emit(start, end)` for each segment in a triangle.
    template <class Emit>
    void IntersectTriangleWithPlane(int face, Emit emit) {
        const float values[] = {ValueAt(3 * face), ValueAt(3 * face + 1), ValueAt(3 * face + 2)};
        const int signs[] = {SignOf(values[0]), SignOf(values[1]), SignOf(values[2])};
        const auto cornerWith = [&](int sign) {
            return static_cast<int>(std::ranges::find(signs, sign) - signs);
        };
        const auto crossing = [&](int side) {
            return SidePoint{side, values[side] / (values[side] - values[NextEdge(side)])};
        };
        const auto emitOriented = [&](bool forwards, SidePoint a, SidePoint b) {
            forwards ? emit(a, b) : emit(b, a);
        };

        const int sum = signs[0] + signs[1] + signs[2];
        const auto zeros = std::ranges::count(signs, 0);
        if (zeros == 3) {
            for (int side = 0; side < 3; ++side) {
                emit(SidePoint{side}, SidePoint{NextEdge(side)});
            }
        } else if (zeros == 2) {
            const int side = NextEdge(cornerWith(sum));
            if (Claim(face) && IsTrueSilhouetteEdge(3 * face + side, sum)) {
                emitOriented(sum > 0, {side}, {NextEdge(side)});
            }
        } else if (zeros == 1 && sum == 0) {
            const int side = NextEdge(cornerWith(0));
            emitOriented(signs[side] < 0, {cornerWith(0)}, crossing(side));
        } else if (zeros == 0 && std::abs(sum) == 1) {
            const int odd = cornerWith(-sum);
            emitOriented(signs[odd] < 0, crossing(PreviousEdge(odd)), crossing(odd));
        }
    }

private:
    static int SignOf(float value) {
        constexpr float kEpsilon = 1e-8f;
        return (value > kEpsilon) - (value < -kEpsilon);
    }

    float ValueAt(int corner) const { return Dot(mView, mDuals[mFaces[corner]]); }

    /// False for a triangle that was handled before.
    bool Claim(int face) {
        const bool free = !mHandled[face];
        mHandled.Set(face);
        return free;
    }

    /// An edge along the zeros counts, once, if the far corners of its two triangles face opposite ways.
    bool IsTrueSilhouetteEdge(int edge, int ownSign) {
        const int partner = mMatches[edge];
        return partner >= 0 && Claim(partner / 3) && SignOf(ValueAt(PreviousEdge(partner))) == -ownSign;
    }

    const _ArrayList<vec4<float>>& mDuals;
    vec4<float> mView;
    const FaceWrapper& mFaces;
    const MeshEdgeMatchChannel& mMatches;
    BitArray mHandled;
};

/// Calls `emit(faces, face, point)` with the start and the end of each segment. False when memory runs out.
template <class Emit>
bool Trace(const _ArrayList<vec4<float>>& duals, const vec4<float>& view, const MeshData* mesh, Emit emit) {
    const MeshEdgeMatchChannel* matches = CurrentEdgeMatches(mesh);
    if (!matches || mesh->PrimitiveType() != EPrimitiveType::TriangleList) {
        return true;
    }
    const FaceWrapper faces(mesh->FaceBuffer());
    if (faces.FaceCount() != mesh->NumFaces() || !faces.Covers(3 * faces.FaceCount(), duals.Count())) {
        return true;
    }
    SilhouetteTracer tracer(duals, view, faces, *matches);
    if (!tracer.Ready()) {
        return false;
    }
    for (int face = 0; face < mesh->NumFaces(); ++face) {
        tracer.IntersectTriangleWithPlane(face, [&](SidePoint start, SidePoint end) {
            emit(faces, face, start);
            emit(faces, face, end);
        });
    }
    return true;
}

Objects::BaryPoint IntersectSegmentOnMesh(SidePoint point) {
    switch (point.side) {
        case 0: return {1 - point.t, point.t};
        case 1: return {0, 1 - point.t};
        default: return {point.t, 0};
    }
}

vec4<float> AsDirection(const vec3<float>& v) {
    return {v.x, v.y, v.z, 0.0f};
}

vec4<float> AsPoint(const vec3<float>& v) {
    return {v.x, v.y, v.z, 1.0f};
}

} // namespace

bool MeshDualVerticesChannel::ConstructData(MeshData* mesh) {
    Clear();
    MappedVertices vertices(mesh ? mesh->VertexBuffer() : nullptr);
    const auto positions = vertices.Field<const vec3<float>>(EVertexFieldUsage::Position);
    const auto normals = vertices.Field<const vec3<float>>(EVertexFieldUsage::Normal);
    if (!positions || normals.Count() < positions.Count() || !mDuals.SetCapacity(positions.Count())) {
        return false;
    }
    for (int vertex = 0; vertex < positions.Count(); ++vertex) {
        const vec3<float>& normal = normals[vertex];
        mDuals.Add({normal.x, normal.y, normal.z, -Dot(normal, positions[vertex])});
    }
    return mBuilt = true;
}

std::uint64_t MeshDualVerticesChannel::ChannelSize() const {
    return sizeof(vec4<float>) * static_cast<std::uint64_t>(mDuals.Count());
}

void MeshDualVerticesChannel::GetOrthoSilhouette(const vec3<float>& direction,
                                                 _ArrayList<vec3<float>>& points, MeshData* mesh) const {
    IntersectDualWithPlane(AsDirection(direction), points, mesh);
}

void MeshDualVerticesChannel::GetPerspSilhouette(const vec3<float>& eye, _ArrayList<vec3<float>>& points,
                                                 MeshData* mesh) const {
    IntersectDualWithPlane(AsPoint(eye), points, mesh);
}

void MeshDualVerticesChannel::GetOrthoSilhouetteOnMesh(const vec3<float>& direction,
                                                       _ArrayList<MeshCoord>& points, MeshData* mesh) const {
    IntersectDualWithPlane(AsDirection(direction), points, mesh);
}

void MeshDualVerticesChannel::GetPerspSilhouetteOnMesh(const vec3<float>& eye, _ArrayList<MeshCoord>& points,
                                                       MeshData* mesh) const {
    IntersectDualWithPlane(AsPoint(eye), points, mesh);
}

void MeshDualVerticesChannel::IntersectDualWithPlane(const vec4<float>& view, _ArrayList<vec3<float>>& points,
                                                     MeshData* mesh) const {
    points.Clear();
    const MappedField<const vec3<float>> positions(mesh ? mesh->VertexBuffer() : nullptr,
                                                   EVertexFieldUsage::Position);
    if (positions.Count() < mDuals.Count()) {
        return;
    }
    bool kept = true;
    if (!Trace(mDuals, view, mesh,
               [&](const FaceWrapper& faces, int face, SidePoint point) {
                   const int edge = 3 * face + point.side;
                   kept = kept && points.Add(positions[faces[edge]] * (1 - point.t) +
                                             positions[faces[NextEdge(edge)]] * point.t);
               }) ||
        !kept) {
        points.Clear();
    }
}

void MeshDualVerticesChannel::IntersectDualWithPlane(const vec4<float>& view, _ArrayList<MeshCoord>& points,
                                                     MeshData* mesh) const {
    points.Clear();
    bool kept = true;
    if (!Trace(mDuals, view, mesh,
               [&](const FaceWrapper&, int face, SidePoint point) {
                   kept = kept && points.Add({face, IntersectSegmentOnMesh(point)});
               }) ||
        !kept) {
        points.Clear();
    }
}

} // namespace Vyr::Devices
