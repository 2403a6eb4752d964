#pragma once

#include "vyr/mesh/channels/MeshChannel.h"
#include "vyr/objects/math/Vector.h"

#include <vector>

namespace Vyr::Devices {

class IndexBufferBuilder;
class IRenderCamera;
class MeshEdgeMatchChannel;

/// The edges that a line drawing of the mesh shows: creases, hard edges and borders. `BuildChannel` only
/// creates it; the caller then runs `ConstructData`.
class VYR_DEVICES_API MeshEdgeDetectionChannel : public AMeshChannel,
                                                 public NetObjectCountImpl<MeshEdgeDetectionChannel> {
public:
    VYR_OBJECT(MeshEdgeDetectionChannel, AMeshChannel, L"MeshEdgeDetectionChannel")

    /// As an angle, switches its test off.
    static constexpr float NO_ANGLE = -1.0f;

    MeshEdgeDetectionChannel();
    MeshEdgeDetectionChannel(const MeshEdgeDetectionChannel& other);
    MeshEdgeDetectionChannel& operator=(const MeshEdgeDetectionChannel& other);
    ~MeshEdgeDetectionChannel() override;

    static UString* ChannelName() { return InterfaceID(); }

    /// False without the edge-match channel or the positions.
    /// @param creaseAngle       Degrees between face normals above which an edge is a crease.
    /// @param hardAngle         Degrees between vertex normals above which it is hard; unused if
    /// `creaseOnly`.
    /// @param convexOnly        Keeps only the creases that are ridges.
    /// @param counterClockwise  The winding of front faces.
    bool ConstructData(MeshData* mesh, bool creaseOnly, bool includeBorders, float creaseAngle,
                       float hardAngle, bool convexOnly, bool counterClockwise);
    void Clear();
    std::uint64_t ChannelSize() const override;
    void DebugOutput(std::FILE* stream) const;

    int NumCandidateEdges() const { return static_cast<int>(mCandidates.size()); }
    int NumFaces() const { return static_cast<int>(mFaceNormals.size()); }

    /// Appends every edge as a line. False when there is none.
    bool GetLineBuffer(IndexBufferBuilder& lines) const;
    /// Appends the borders, and the edges that lie on the silhouette which the camera sees of the mesh under
    /// the world matrix. False when there is no edge at all.
    bool GetViewLineBuffer(MeshData* mesh, IRenderCamera* camera, IndexBufferBuilder& lines,
                           const SharedMatrix* world = nullptr);

private:
    struct CandidateEdge {
        int start;
        int end;
        int face;
        int neighbor; ///< -1 on a border.
    };

    bool saveCreaseAngleEdge(int face, int neighbor, const vec3<float>& towardsThirdCorner) const;
    bool saveHardAngleEdge(const vec3<float>& normal, const vec3<float>& neighborNormal) const;
    bool IsOnSilhouette(const CandidateEdge& edge, const vec3<float>& view,
                        const MeshEdgeMatchChannel& matches) const;

    std::vector<CandidateEdge> mCandidates;
    std::vector<vec3<float>> mFaceNormals;
    int mCapacity = 0;
    bool mConvexOnly = false;
    std::optional<float> mCreaseCosine;
    std::optional<float> mHardCosine;
    AutoPtr<IRenderCamera> mCamera; ///< That of the last view.
};

} // namespace Vyr::Devices
