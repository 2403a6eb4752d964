#pragma once

// An enhanced mesh is a triangle mesh with extra normals along its feature edges, which PN-triangle
// tessellation uses in place of the vertex normals.

#include "vyr/foundation/Object.h"
#include "vyr/geometry/SimpleMesh.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/Threads.h"
#include "vyr/objects/math/Polyline.h"

namespace Vyr::Devices {
class ASimpleTexture;
class AVirtualDevice;
class IRenderItem;
class ListOfRenderables;
class ShaderStageSet;
} // namespace Vyr::Devices

namespace Vyr::Utilities {

/// The sections of an enhanced-mesh file, in the order in which it must have them. Any may be absent.
struct SEnhancedMeshFile {
    Objects::Point3DList positions;         ///< "vertex_data": elements such as "(1, 2, 3)".
    Objects::Point3DList normals;           ///< "normal_data"
    _ArrayList<unsigned> indices;           ///< "index_data": a triangle list.
    Objects::Point3DList edgeNormals;       ///< "edgenormal_data"
    _ArrayList<unsigned> edgeFlags;         ///< "edgeflags_data": 1 where an edge takes the next two normals.
    _ArrayList<unsigned> edgeNormalIndices; ///< "edgeflagsindex_data": the first of each edge's two normals.
    Objects::Point2DList textureCoordinates; ///< "texture_data"
    Objects::Point3DList tangents;           ///< "tangent_data"
    Objects::Point3DList binormals;          ///< "binormal_data"
};

/// Loads enhanced meshes and manages their edge data: one row of three-float texels, attached to the
/// geometry. Texel 0 holds the numbers of texels, normals and triangles; the normals follow; then comes a
/// texel per triangle, in which each edge has 0 or the position of the first of its two normals.
class VYR_DEVICES_API EnhancedMeshHelper {
public:
    struct SMeshFileProperties {
        SMeshFileProperties() = default;
        explicit SMeshFileProperties(const wchar_t* name) : fileName(name) {}

        KString fileName;
        AutoPtr<Devices::SimpleMesh> mesh; ///< Null until it is loaded.
    };

    virtual ~EnhancedMeshHelper() = default;

    /// Replaces `texels` by the edge data. There are three entries per triangle: edge flags or, with
    /// `indexMode`, edge-normal indices. An edge whose normals do not exist gets none.
    virtual void ConvertMeshEdgeDataToTextureData(const vec3<float>* normals, unsigned normalCount,
                                                  const unsigned* entries, unsigned entryCount,
                                                  bool indexMode, _ArrayList<vec3<float>>& texels);

    /// Gives each entry the mesh of its file. An entry stays as it is, without a message, when its file has
    /// no positions or an index beyond them. Sections that are too short are padded with zeros. A mesh whose
    /// edge data does not fit one row of a texture gets none.
    void LoadEnhancedMesh(Devices::AVirtualDevice& device, _ArrayList<SMeshFileProperties>& files,
                          bool interleaved);

    /// False when the file cannot be read or has no positions. A malformed element ends its section.
    static bool ReadEnhancedMeshFile(const wchar_t* fileName, SEnhancedMeshFile& content);

    static bool HasEnhancedMeshAttachment(const Devices::IRenderItem* item);
    /// Null for a geometry that is null or has no edge data.
    static Devices::ASimpleTexture* EnhancedMeshDataTexture(const Devices::IRenderGeom* geometry);

    /// Gives a geometry that draws the items' triangles, in their order, the edge data of them all. May be
    /// called from any thread.
    static void ConsolidateEnhancedMeshAttachment(Devices::AVirtualDevice& device,
                                                  Devices::IRenderGeom& consolidated,
                                                  const Devices::ListOfRenderables& items);

    /// The shared stage set that switches PN-triangle tessellation on.
    static Devices::ShaderStageSet* CreateEnhancedMeshTessellationShaderStage();

    static UString* MeshEdgeDataAttachmentID() { return VYR_NAME(L"EnhancedMeshEdgeNormalsFlagsTexture"); }
    static UString* EnhancedMeshTessellationShaderStageSetID() {
        return VYR_NAME(L"EnhancedMeshPNTriangleTessellation");
    }

private:
    static Threads::Mutex mSyncRoot;
};

} // namespace Vyr::Utilities
