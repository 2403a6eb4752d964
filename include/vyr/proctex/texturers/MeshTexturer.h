#pragma once

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/mesh/MeshData.h"
#include "vyr/objects/math/Matrix.h"

#include <vector>

namespace Vyr::Devices {

enum class AxisDirection : int { PositiveX, NegativeX, PositiveY, NegativeY, PositiveZ, NegativeZ };

/// 0, 1 or 2 for x, y or z.
constexpr int AxisOf(AxisDirection direction) {
    return static_cast<int>(direction) / 2;
}

constexpr bool IsNegative(AxisDirection direction) {
    return static_cast<int>(direction) % 2 != 0;
}

/// Gives a triangle mesh texture coordinates by taking its positions into a mapping space and projecting them
/// onto a shape there. A host calls `Initialize`, makes its settings, calls `ApplyTexture` and takes the
/// outputs. Whatever cannot be done is left undone without a message. One thread at a time.
class VYR_DEVICES_API AMeshTexturer {
public:
    virtual ~AMeshTexturer() = default;

    /// Takes a triangle list or strip, whose `indices` may be null, and drops the earlier outputs. A strip is
    /// turned into a list. Anything else leaves the texturer without a mesh.
    void Initialize(AVertexBuffer* vertices, AIndexBuffer* indices, EPrimitiveType type);

    virtual void ApplyTexture() = 0;

    /// Whether `ApplyTexture` may add vertices, as it does where faces that share one need different
    /// coordinates.
    virtual bool ClonesVertices() const { return mMesh && mMesh->IndexBuffer(); }

    /// The set of texture coordinates that is written; ignored from 16 on.
    unsigned TextureChannel() const { return mChannel; }
    void TextureChannel(unsigned channel);

    /// The floats per vertex, 2 at first. `ApplyTexture` needs 1 to 4.
    unsigned char TextureDimension() const { return mDimension; }
    virtual void TextureDimension(unsigned char dimension) { mDimension = dimension; }

    /// Takes the mesh's positions into mapping space. It does not update a domain.
    mat4<float> MappingTransform() const { return mTransform; }
    virtual void MappingTransform(const mat4<float>& transform) { mTransform = transform; }

    /// For the output buffers that have to be made.
    void BufferCreationParameters(EResourceUsage usage, EAccessFlags access, EBufferState state);

    /// When set, the input buffers are never written. Otherwise the coordinates go into the input vertices if
    /// there is room for them, and the input indices are redirected to added vertices, after which
    /// `VertexOutput` serves as the input. A 16-bit index that cannot reach its added vertex stays as it is.
    bool AllocateOnChanges() const { return mAllocateOnChanges; }
    void AllocateOnChanges(bool allocate) { mAllocateOnChanges = allocate; }

    /// Null before `ApplyTexture`; either may be an input buffer.
    AVertexBuffer* VertexOutput() const { return mVertexOutput; }
    AIndexBuffer* IndexOutput() const { return mIndexOutput; }
    EPrimitiveType OutputType() const { return EPrimitiveType::TriangleList; }

protected:
    /// A box of mapping space that stands for the unit cube. An axis without extent is only shifted.
    struct Domain {
        vec3<float> minimum{0.0f}, maximum{1.0f}, inverseExtent{1.0f};

        Domain() = default;
        Domain(const vec3<float>& minimum, const vec3<float>& maximum);

        vec3<float> Normalize(const vec3<float>& q) const { return (q - minimum) * inverseExtent; }
    };

    /// The directions of mapping space along which u and v of a flat projection run.
    struct PlaneDirections {
        AxisDirection u, v;
    };

    AMeshTexturer() = default;
    AMeshTexturer(const AMeshTexturer&) = default;
    AMeshTexturer& operator=(const AMeshTexturer&) = default;

    /// Null without a mesh.
    MeshData* Mesh() const { return mMesh; }
    EVertexFieldUsage TextureUsage() const { return TexCoordUsage(static_cast<int>(mChannel)); }

    /// Makes the outputs ready, with the input's vertices followed by a copy of each of `copySources`. On
    /// failure there are no outputs.
    bool AllocateOutput(const std::vector<int>& copySources);

    /// Every input position in mapping space; empty when they cannot be read.
    std::vector<vec3<float>> TransformInput() const;
    /// Divided by w unless that is 0.
    vec4<float> TransformHomogeneous(const vec3<float>& point) const;
    vec3<float> TransformPoint(const vec3<float>& point) const { return TransformHomogeneous(point).xyz(); }
    /// Treats the normal as any direction, which differs from the true normal under an uneven scale.
    vec3<float> TransformNormal(const vec3<float>& normal, bool normalize) const;

    bool GetBoundingBoxAfterTransform(vec3<float>& minimum, vec3<float>& maximum) const;
    /// That box, or the unit cube when there is none.
    Domain BoundingDomain() const;

    /// Zeroes the coordinates beyond the texture dimension.
    vec3<float> LimitToDimension(const vec3<float>& uvw) const;

    static vec3<float> AxisToVector(AxisDirection direction);

private:
    AutoPtr<AVertexBuffer> AcquireVertexOutput(int vertexCount) const;
    AutoPtr<AIndexBuffer> CopyIndices(int vertexCount) const;

    AutoPtr<MeshData> mMesh;
    unsigned mChannel = 0;
    unsigned char mDimension = 2;
    mat4<float> mTransform;
    EResourceUsage mUsage = EResourceUsage::Default;
    EAccessFlags mAccess = EAccessFlags::ReadWrite;
    EBufferState mState = EBufferState::System;
    bool mAllocateOnChanges = false;
    AutoPtr<AVertexBuffer> mVertexOutput;
    AutoPtr<AIndexBuffer> mIndexOutput;
};

/// Base of the texturers whose shape has seams. Each face is assigned one of a few projections, and in an
/// indexed mesh a vertex is copied for each further projection that its faces need.
class VYR_DEVICES_API ASeamTexturer : public AMeshTexturer {
public:
    void ApplyTexture() override;

protected:
    /// One projection as a single bit, or none for the default one; also the union of such bits.
    using Projections = std::uint8_t;

    struct Face {
        vec3<float> cornerSum; ///< Three times the centroid.
        vec3<float> normal;    ///< Not normalised; outward also under a transform that mirrors.
    };

    /// The projection for a face in mapping space.
    virtual Projections Classify(const Face& face) const = 0;
    virtual vec3<float> Project(Projections projection, const vec3<float>& q) const = 0;

    /// The projections that a vertex must hold to serve all those that its faces want.
    virtual Projections Needed(Projections wanted) const { return wanted; }
    /// How many vertices it becomes; at least as many as it needs projections.
    virtual int SlotCount(Projections wanted) const { return std::popcount(wanted); }

private:
    struct Plan;

    bool ClassifyFaces(Plan& plan) const;
    void PlanCopies(Plan& plan) const;
    bool RedirectCorners(const Plan& plan) const;
    void WriteCoordinates(const Plan& plan) const;
};

} // namespace Vyr::Devices
