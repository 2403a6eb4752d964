#include "vyr/mesh/FaceWrapper.h"
#include "vyr/mesh/MeshSupplement.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/math/Vector.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices {
namespace {

using enum EVertexFieldUsage;
using Vector = vec3<float>;
using Corners = std::array<Vector, 3>;
using Triangle = std::array<int, 3>;

/// Maps the stream of one field for writing, and any other stream that is asked for only for reading.
template <class T>
class FieldEditor {
public:
    FieldEditor(AVertexBuffer* buffer, EVertexFieldUsage usage)
        : mBuffer(buffer),
          mStreamIndex(buffer ? buffer->StreamIndex(usage) : -1),
          mStream(buffer, mStreamIndex, EAccessFlags::ReadWrite),
          mOthers(buffer),
          mOutput(mStream.Field<T>(usage)) {}

    FieldView<T> Output() const { return mOutput; }

    /// Empty unless there is an output, and an input for each of its vertices.
    template <class Input = Vector>
    FieldView<const Input> Read(EVertexFieldUsage usage) {
        if (!mOutput) {
            return {};
        }
        const bool sameStream = mBuffer->StreamIndex(usage) == mStreamIndex;
        const auto input = sameStream ? mStream.Field<const Input>(usage) : mOthers.Field<const Input>(usage);
        return input.Count() >= mOutput.Count() ? input : FieldView<const Input>();
    }

private:
    AVertexBuffer* mBuffer;
    int mStreamIndex;
    MappedStream mStream;
    MappedVertices mOthers;
    FieldView<T> mOutput;
};

/// The vertices in drawing order. Whether the caller means lines or triangles, the type says only list or
/// strip.
class Elements {
public:
    Elements(AIndexBuffer* indices, EPrimitiveType type, int vertexCount)
        : mFaces(indices),
          mType(type),
          mCount(indices ? indices->ElementCount() : vertexCount),
          mVertexCount(vertexCount) {}

    bool IsList() const { return mType == EPrimitiveType::LineList || mType == EPrimitiveType::TriangleList; }
    bool IsStrip() const {
        return mType == EPrimitiveType::LineStrip || mType == EPrimitiveType::TriangleStrip;
    }
    explicit operator bool() const { return mFaces && (IsList() || IsStrip()); }

    int Count() const { return mCount; }
    int operator[](int element) const { return mFaces[element]; }

    /// Whether all these elements name a vertex.
    bool Exist(std::initializer_list<int> elements) const {
        return std::ranges::all_of(
            elements, [&](int element) { return mFaces[element] >= 0 && mFaces[element] < mVertexCount; });
    }

    template <class Visit>
    void ForEachTriangle(Visit visit) const {
        for (int i = 0; i + 2 < mCount; i += IsList() ? 3 : 1) {
            if (Exist({i, i + 1, i + 2})) {
                const int swap = IsStrip() ? i % 2 : 0;
                visit(Triangle{mFaces[i + swap], mFaces[i + 1 - swap], mFaces[i + 2]});
            }
        }
    }

private:
    FaceWrapper mFaces;
    EPrimitiveType mType;
    int mCount;
    int mVertexCount;
};

template <class T>
void Fill(FieldView<T> field, const T& value) {
    for (T& element : field) {
        element = value;
    }
}

Corners CornersOf(const Triangle& triangle, FieldView<const Vector> positions) {
    return {positions[triangle[0]], positions[triangle[1]], positions[triangle[2]]};
}

Corners UnitEdges(const Corners& p) {
    return {Normalize(p[1] - p[0]), Normalize(p[2] - p[1]), Normalize(p[0] - p[2])};
}

/// Weighting by angle makes the sum independent of how a surface is cut (Thürmer and Wüthrich, 1998).
void AddByCornerAngle(const Triangle& triangle, const Corners& unitEdges, const Vector& value,
                      FieldView<Vector> sums) {
    for (int corner = 0; corner < 3; ++corner) {
        const float cosine = -Dot(unitEdges[corner], unitEdges[PreviousEdge(corner)]);
        sums[triangle[corner]] += value * std::acos(Clamp(cosine, -1.0f, 1.0f));
    }
}

/// Gives all vertices of each chain the sum of their values, unless its squared length is below the minimum.
void SumOverChains(const MeshSupplement& supplement, FieldView<Vector> values, float minimumSquaredLength) {
    const MeshBoundVertex* bound = supplement.BoundVertex();
    const MeshBinding* binding = supplement.VertexBinding(Normal);
    if (!bound || !binding || binding->Trivial() || !values.InRange((*bound)[bound->Count() - 1])) {
        return;
    }
    BitArray visited(bound->Count());
    if (visited.Length() != bound->Count()) {
        ObjModel::HandleOutOfMemory();
        return;
    }
    for (int first = 0; first < bound->Count(); ++first) {
        if (visited[first]) {
            continue;
        }
        Vector sum(0.0f);
        binding->ForEachInChain(first, [&](int member) {
            visited.Set(member);
            sum += values[(*bound)[member]];
        });
        if (!(LengthSquared(sum) < minimumSquaredLength)) {
            binding->ForEachInChain(first, [&](int member) { values[(*bound)[member]] = sum; });
        }
    }
}

/// Averages tangents and makes them unit vectors at right angles to the normals. A squared length within
/// `slack` of 0 or 1 is left as it is.
void FinishTangents(const MeshSupplement& supplement, FieldView<Vector> tangents,
                    FieldView<const Vector> normals, float slack) {
    // Mirrored coordinates give tangents that cancel; each side then keeps its own.
    constexpr float kCancelled = 1e-8f;
    SumOverChains(supplement, tangents, kCancelled);
    for (int vertex = 0; vertex < tangents.Count(); ++vertex) {
        const Vector tangent = tangents[vertex] - normals[vertex] * Dot(normals[vertex], tangents[vertex]);
        const float squared = LengthSquared(tangent);
        tangents[vertex] = squared < slack || std::abs(squared - 1) < slack ? tangent : Normalize(tangent);
    }
}

/// The unit direction in a triangle along which a scalar grows fastest; zero for a triangle without area.
Vector GetFaceScalarTangent(const std::array<float, 3>& s, const Corners& p) {
    const float a = s[1] - s[2];
    const float b = s[2] - s[0];
    const Vector level = a == 0 && b == 0 ? p[0] - p[1] : (p[0] - p[2]) * a + (p[1] - p[2]) * b;
    const Vector tangent = Normalize(Cross(Normalize(Cross(p[1] - p[0], p[2] - p[0])), level));
    const auto [growth, along] =
        std::abs(a) > std::abs(b) ? std::pair(a, p[1] - p[2]) : std::pair(b, p[2] - p[0]);
    return Sign(growth) == Sign(Dot(tangent, along)) ? tangent : -tangent;
}

void CreateSegmentTangents(const Elements& line, FieldView<const Vector> positions,
                           FieldView<Vector> tangents) {
    for (int i = 0; i + 1 < line.Count(); i += 2) {
        if (line.Exist({i, i + 1})) {
            tangents[line[i]] = tangents[line[i + 1]] =
                Normalize(positions[line[i + 1]] - positions[line[i]]);
        }
    }
}

void CreateStripTangents(const Elements& line, FieldView<const Vector> positions,
                         FieldView<Vector> tangents) {
    const int last = line.Count() - 1;
    const bool closed =
        line.Count() > 3 && line.Exist({0, last}) && positions[line[0]] == positions[line[last]];
    for (int i = 0; i <= last; ++i) {
        const int before = i > 0 ? i - 1 : closed ? last - 1 : 0;
        const int after = i < last ? i + 1 : closed ? 1 : last;
        if (!line.Exist({before, i, after})) {
            continue;
        }
        const Vector arriving = Normalize(positions[line[i]] - positions[line[before]]);
        const Vector leaving = Normalize(positions[line[after]] - positions[line[i]]);
        if (LengthSquared(arriving) != 0 || LengthSquared(leaving) != 0) {
            tangents[line[i]] = Normalize(arriving + leaving);
        }
    }
}

Vector StripPlaneNormal(const Elements& line, FieldView<const Vector> positions) {
    Vector sum(0.0f);
    for (int i = 2; i < line.Count(); ++i) {
        if (line.Exist({i - 2, i - 1, i})) {
            const Corners p = CornersOf({line[i - 2], line[i - 1], line[i]}, positions);
            sum += Cross(p[1] - p[0], p[2] - p[1]);
        }
    }
    return LengthSquared(sum) != 0 ? Normalize(sum) : Vector(0.0f, 1.0f, 0.0f);
}

/// Turns a direction by a right angle about the axis along which it reaches least.
Vector Perpendicular(const Vector& v) {
    const float x = std::abs(v.x);
    const float y = std::abs(v.y);
    if (std::abs(v.z) < std::min(x, y)) {
        return {-v.y, v.x, 0.0f};
    }
    return x <= y ? Vector(0.0f, -v.z, v.y) : Vector(v.z, 0.0f, -v.x);
}

void ProjectOnAxes(FieldView<const Vector> positions, FieldView<vec2<float>> coordinates, const Vector& uAxis,
                   const Vector& vAxis, const Vector& origin) {
    const auto reciprocal = [](const Vector& axis) {
        return LengthSquared(axis) > 0 ? axis / LengthSquared(axis) : axis;
    };
    const Vector u = reciprocal(uAxis);
    const Vector v = reciprocal(vAxis);
    for (int vertex = 0; vertex < std::min(positions.Count(), coordinates.Count()); ++vertex) {
        coordinates[vertex] = {Dot(positions[vertex] - origin, u), Dot(positions[vertex] - origin, v)};
    }
}

bool IsTexCoordSet(int set) {
    return set >= 0 && set < MAX_TEXCOORD_SETS;
}

} // namespace

void MeshSupplement::CreateTriangleNormals(AVertexBuffer* vertices, AIndexBuffer* indices,
                                           EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Normal);
    const auto normals = editor.Output();
    const auto positions = editor.Read(Position);
    const Elements elements(indices, type, normals.Count());
    if (!positions || !elements) {
        return;
    }
    Fill(normals, Vector(0.0f));
    elements.ForEachTriangle([&](const Triangle& triangle) {
        const Corners edges = UnitEdges(CornersOf(triangle, positions));
        const Vector normal = Normalize(Cross(edges[0], edges[1]));
        if (LengthSquared(normal) > 0 && LengthSquared(edges[2]) > 0) {
            AddByCornerAngle(triangle, edges, normal, normals);
        }
    });
    SumOverChains(*this, normals, 0);
    for (Vector& normal : normals) {
        normal = Normalize(normal);
    }
}

void MeshSupplement::CreateTriangleTangents(AVertexBuffer* vertices, AIndexBuffer* indices,
                                            EPrimitiveType type, int set) const {
    if (!IsTexCoordSet(set)) {
        return;
    }
    FieldEditor<Vector> editor(vertices, Tangent);
    const auto tangents = editor.Output();
    const auto positions = editor.Read(Position);
    const auto normals = editor.Read(Normal);
    const auto u = editor.Read<float>(TexCoordUsage(set));
    const Elements elements(indices, type, tangents.Count());
    if (!positions || !normals || !u || !elements) {
        return;
    }
    Fill(tangents, Vector(0.0f));
    elements.ForEachTriangle([&](const Triangle& triangle) {
        const Corners corners = CornersOf(triangle, positions);
        const Vector tangent =
            GetFaceScalarTangent({u[triangle[0]], u[triangle[1]], u[triangle[2]]}, corners);
        if (LengthSquared(tangent) > 0) {
            AddByCornerAngle(triangle, UnitEdges(corners), tangent, tangents);
        }
    });
    constexpr float kSlack = 1e-5f;
    FinishTangents(*this, tangents, normals, kSlack);
}

void MeshSupplement::CombineTriangleTangents(AVertexBuffer* vertices) const {
    FieldEditor<Vector> editor(vertices, Tangent);
    if (const auto normals = editor.Read(Normal)) {
        FinishTangents(*this, editor.Output(), normals, 0);
    }
}

void MeshSupplement::CreateBitangents(AVertexBuffer* vertices, bool normalize) const {
    FieldEditor<Vector> editor(vertices, Binormal);
    const auto binormals = editor.Output();
    const auto normals = editor.Read(Normal);
    const auto tangents = editor.Read(Tangent);
    for (int vertex = 0; normals && tangents && vertex < binormals.Count(); ++vertex) {
        const Vector binormal = Cross(normals[vertex], tangents[vertex]);
        binormals[vertex] = normalize ? Normalize(binormal) : binormal;
    }
}

void MeshSupplement::CreateLineTangents(AVertexBuffer* vertices, AIndexBuffer* indices,
                                        EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Tangent);
    const auto positions = editor.Read(Position);
    const Elements line(indices, type, editor.Output().Count());
    if (positions && line) {
        Fill(editor.Output(), Vector(0.0f));
        (line.IsList() ? CreateSegmentTangents : CreateStripTangents)(line, positions, editor.Output());
    }
}

void MeshSupplement::CreateLineNormals(AVertexBuffer* vertices, AIndexBuffer* indices,
                                       EPrimitiveType type) const {
    FieldEditor<Vector> editor(vertices, Normal);
    const auto normals = editor.Output();
    const auto positions = editor.Read(Position);
    const auto tangents = editor.Read(Tangent);
    const Elements line(indices, type, normals.Count());
    if (!positions || !tangents || !line) {
        return;
    }
    Fill(normals, Vector(0.0f));
    const Vector plane = line.IsStrip() ? StripPlaneNormal(line, positions) : Vector(0.0f);
    for (int i = 0; i < line.Count(); ++i) {
        if (line.Exist({i})) {
            const Vector& tangent = tangents[line[i]];
            normals[line[i]] =
                Normalize(line.IsStrip() ? plane - tangent * Dot(plane, tangent) : Perpendicular(tangent));
        }
    }
}

void MeshSupplement::CreatePlanarUV(AVertexBuffer* target, const Vector& uAxis, const Vector& vAxis,
                                    const Vector& origin, int set, AVertexBuffer* source) const {
    const AVertexFormat* format = target && IsTexCoordSet(set) ? target->VertexFormat() : nullptr;
    const int field = format ? format->IndexOf(TexCoordUsage(set)) : -1;
    if (field < 0 || format->Field(field).FieldType() != EVertexFieldType::Float2) {
        return;
    }
    FieldEditor<vec2<float>> editor(target, TexCoordUsage(set));
    if (source && source != target) {
        ProjectOnAxes(MappedField<const Vector>(source, Position), editor.Output(), uAxis, vAxis, origin);
    } else {
        ProjectOnAxes(editor.Read(Position), editor.Output(), uAxis, vAxis, origin);
    }
}

void MeshSupplement::CreateDrawOrderZ(AVertexBuffer* vertices) const {
    Fill<float>(MappedField<float>(vertices, DrawOrderZ), 1.0f);
}

void MeshSupplement::CreateEdgeNormalIndices(AVertexBuffer* vertices) const {
    Fill<float>(MappedField<float>(vertices, EdgeNormalIndex), -1.0f);
}

} // namespace Vyr::Devices
