/*
 * Finds the vertex fields that a required format has and a mesh lacks, adds them to the vertices
 * and computes their values. A MissingFields set runs through all of it: HasRequiredDataImp fills
 * it from the two formats, AddInputs widens it by what the computation needs, Fields turns it into
 * the list for AddFields, and the steps in ComputeMissingData test its bits. HasRequiredData stops
 * after the first stage and changes nothing. The steps must run in dependency order, which differs
 * between lines and triangles.
 */
#include "foundation/Scratch.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/foundation/Primitives.h"
#include "vyr/geometry/MeshSupplement.h"
#include "vyr/objects/math/Box.h"

#include <optional>

namespace Vyr::Devices {
namespace {

using enum EVertexFieldUsage;

constexpr float kBindingTolerance = 1e-5f;

/// Two floats, unless the required format asks for something else.
EVertexFieldType TexCoordType(const AVertexFormat& requiredFormat, int set) {
    // The required format need not name the set, since AddInputs can bring in texture coordinates
    // that only the tangents need.
    const int field = requiredFormat.IndexOf(TexCoordUsage(set));
    return field >= 0 ? requiredFormat.Field(field).FieldType() : EVertexFieldType::Float2;
}

} // namespace

// A set of fields to add. Add skips those the mesh already has, so existing data is not computed
// again, and a usage unknown to BitOf adds no bit.
struct MeshSupplement::MissingFields {
    bool Has(EVertexFormat fields) const { return HasAny(bits, fields); }

    void Add(EVertexFieldUsage usage, const AVertexFormat& meshFormat) {
        if (!meshFormat.Contains(usage)) {
            bits |= BitOf(usage);
        }
    }

    /// Adds the fields from which the missing ones are computed.
    void AddInputs(const AVertexFormat& meshFormat, bool lines, bool triangles) {
        // The order of these tests matters, because each can set a bit that a later one looks at.
        // For triangles with nothing but positions, a missing binormal brings in tangent and
        // normal here, and the tangent then brings in the texture coordinates. If the mesh has
        // tangents, no texture coordinates are needed.
        if (Has(EVertexFormat::Binormal)) {
            Add(Tangent, meshFormat);
            Add(Normal, meshFormat);
        }
        if (triangles && Has(EVertexFormat::Tangent)) {
            Add(Normal, meshFormat);
            Add(TexCoord, meshFormat);
        }
        if (lines && Has(EVertexFormat::Normal)) {
            Add(Tangent, meshFormat);
        }
    }

    /// In the order in which they join a vertex.
    ScratchVector<VertexField> Fields(const AVertexFormat& requiredFormat, bool separateStreams) const {
        ScratchVector<VertexField> fields;
        const auto append = [&](EVertexFieldUsage usage, EVertexFieldType type) {
            if (Has(BitOf(usage))) {
                fields.emplace_back(usage, type);
            }
        };
        append(Normal, EVertexFieldType::Float3);
        for (int set = 0; set < MAX_TEXCOORD_SETS; ++set) {
            append(TexCoordUsage(set),
                   separateStreams ? EVertexFieldType::Float2 : TexCoordType(requiredFormat, set));
        }
        append(Tangent, EVertexFieldType::Float3);
        append(Binormal, EVertexFieldType::Float3);
        append(DrawOrderZ, EVertexFieldType::Float1);
        append(EdgeNormalIndex, EVertexFieldType::Float1);
        return fields;
    }

    /// None for a field that cannot be computed.
    static EVertexFormat BitOf(EVertexFieldUsage usage) {
        switch (BaseUsage(usage)) {
            case Normal: return EVertexFormat::Normal;
            case TexCoord: return TexCoordBit(UsageSet(usage));
            case Tangent: return EVertexFormat::Tangent;
            case Binormal: return EVertexFormat::Binormal;
            case DrawOrderZ: return EVertexFormat::DrawOrderZ;
            case EdgeNormalIndex: return EVertexFormat::EdgeNormalIndex;
            default: return EVertexFormat::None;
        }
    }

    EVertexFormat bits = EVertexFormat::None;
};

bool MeshSupplement::HasRequiredData(const AVertexFormat* meshFormat, const AVertexFormat* requiredFormat) {
    MissingFields missing;
    return HasRequiredDataImp(meshFormat, requiredFormat, missing);
}

// True means that there is something to add and the mesh can supply it. A mesh that lacks nothing
// gives false, just as a null format does. Required fields that cannot be computed are passed
// over, so they may still be absent after a true result.
bool MeshSupplement::HasRequiredDataImp(const AVertexFormat* meshFormat, const AVertexFormat* requiredFormat,
                                        MissingFields& missing) {
    if (!meshFormat || !requiredFormat) {
        return false;
    }
    for (const VertexField& field : requiredFormat->Fields()) {
        if (MissingFields::BitOf(field.FieldUsage()) != EVertexFormat::None) {
            missing.Add(field.FieldUsage(), *meshFormat);
        }
    }
    // These are worked out from positions, so without them the answer is false even if other
    // missing fields could be filled.
    if (missing.Has(EVertexFormat::Normal | EVertexFormat::Tangent | EVertexFormat::AllTexCoords)) {
        return meshFormat->Contains(Position);
    }
    return missing.bits != EVertexFormat::None;
}

bool MeshSupplement::ComputeMissingData(AVertexBuffer** vertices, const AVertexFormat* requiredFormat,
                                        AIndexBuffer* indices, EPrimitiveType type, bool separateStreams,
                                        bool skipBindings) {
    MissingFields missing;
    if (!vertices || !*vertices ||
        !HasRequiredDataImp((*vertices)->VertexFormat(), requiredFormat, missing)) {
        return false;
    }
    const AVertexFormat& meshFormat = *(*vertices)->VertexFormat();
    // The tests and steps below work with the result of Topology, not with the type passed in.
    type = Topology(type);
    const bool lines = IsLines(type);
    const bool triangles = IsTriangles(type);
    missing.AddInputs(meshFormat, lines, triangles);
    const bool normals = missing.Has(EVertexFormat::Normal);
    const bool tangents = missing.Has(EVertexFormat::Tangent);

    separateStreams = separateStreams || meshFormat.StreamCount() > 1;
    const std::optional fields =
        OrOutOfMemory([&] { return std::optional(missing.Fields(*requiredFormat, separateStreams)); });
    AVertexBuffer* const target = fields ? AddFields(**vertices, *fields, true, separateStreams) : nullptr;
    // Nothing after this point returns false, so on failure the caller's pointer still holds the
    // buffer that was passed in.
    if (!target) {
        return false;
    }

    // Bindings are detected on the new buffer before the steps that compute normals and tangents.
    // Normals can be compared only if the mesh brought its own: when they are missing, the field
    // has just been added and holds no computed values yet.
    if (triangles && (normals || tangents) && !mBoundVertices && !skipBindings) {
        DetectPositionBindings(target, kBindingTolerance);
        if (!normals) {
            DetectVertexBindings(target, Normal, kBindingTolerance);
        }
    }
    // Texture coordinates come before the tangents, which for triangles are derived from them and
    // from the normals.
    if (missing.Has(EVertexFormat::AllTexCoords)) {
        CreatePlanarUVs(*target, *requiredFormat, missing.bits);
    }
    if (triangles && normals) {
        CreateTriangleNormals(target, indices, type);
    }
    if (triangles && tangents) {
        CreateTriangleTangents(target, indices, type, 0);
    }
    // Lines go the other way round from triangles: their normals are computed from the tangents,
    // so the tangents come first.
    if (lines && tangents) {
        CreateLineTangents(target, indices, type);
    }
    if (lines && normals) {
        CreateLineNormals(target, indices, type);
    }
    // Binormals need both tangent and normal, so they wait until both branches above are done.
    if ((lines || triangles) && missing.Has(EVertexFormat::Binormal)) {
        CreateBitangents(target, false);
    }
    if (missing.Has(EVertexFormat::DrawOrderZ)) {
        CreateDrawOrderZ(target);
    }
    if (missing.Has(EVertexFormat::EdgeNormalIndex)) {
        CreateEdgeNormalIndices(target);
    }
    *vertices = target;
    return true;
}

/// Projects along y, unless the mesh is flat along x or z and not along y.
void MeshSupplement::CreatePlanarUVs(AVertexBuffer& vertices, const AVertexFormat& requiredFormat,
                                     EVertexFormat sets) const {
    constexpr float kFlat = 1e-4f;
    Box3 box;
    vertices.ComputeBoundingBox(box);
    const vec3<float> size = box.Size();
    vec3<float> uAxis(size.x, 0.0f, 0.0f);
    vec3<float> vAxis(0.0f, 0.0f, size.z);
    // The flat axis gives way to y. A wall of size 4 by 3 by 0 keeps u along x with length 4 and
    // gets v along y with length 3. If x and z are both flat, x is the one replaced.
    if (size.y > kFlat && (size.x < kFlat || size.z < kFlat)) {
        (size.x < kFlat ? uAxis : vAxis) = {0.0f, size.y, 0.0f};
    }
    for (int set = 0; set < MAX_TEXCOORD_SETS; ++set) {
        if (HasAny(sets, TexCoordBit(set)) && TexCoordType(requiredFormat, set) == EVertexFieldType::Float2) {
            CreatePlanarUV(&vertices, uAxis, vAxis, box.min, set);
        }
    }
}

} // namespace Vyr::Devices
