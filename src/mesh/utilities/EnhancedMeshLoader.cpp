/*
 * Turns each listed mesh file into a triangle mesh and attaches its edge normals as a texture.
 * LoadEnhancedMesh has a file parsed, MakeMesh checks the indices and makes the index buffer, and
 * MakeVertices fills a vertex buffer from whichever fields the file has. The edge data is then
 * converted to texels and handed to AttachEdgeData under the mesh's own name. A file that cannot
 * be read or made into a mesh is skipped, its entry's mesh is left as it was, and the loop goes on
 * with the next.
 */
#include "mesh/utilities/EdgeData.h"
#include "vyr/buffers/MappedBuffer.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/BufferCache.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

/// The values that a file has for one vertex field.
struct FieldSource {
    // Tells the field type from the element size, two floats or else three, and views the list as
    // plain floats. The values are borrowed, so the list must outlive this object and stay
    // unchanged.
    template <class T>
    FieldSource(EVertexFieldUsage usage, const _ArrayList<T>& list)
        : field(usage,
                sizeof(T) == sizeof(vec2<float>) ? EVertexFieldType::Float2 : EVertexFieldType::Float3),
          values(reinterpret_cast<const float*>(list.Data())),
          count(list.Count()) {}

    VertexField field;
    const float* values;
    int count;
};

AutoPtr<AVertexBuffer> MakeVertices(ACacheManager& caches, const SEnhancedMeshFile& file, bool interleaved) {
    using enum EVertexFieldUsage;
    std::vector<FieldSource> sources = {{Position, file.positions},
                                        {Normal, file.normals},
                                        {TexCoord, file.textureCoordinates},
                                        {Tangent, file.tangents},
                                        {Binormal, file.binormals}};
    // A field without values is left out of the format, except for normals, which are kept and
    // then filled with zeros. A file with only positions and texture coordinates thus gives
    // position, normal and texture coordinate.
    std::erase_if(sources, [](const FieldSource& source) {
        return source.count == 0 && source.field.FieldUsage() != Normal;
    });

    const AutoPtr<AVertexFormat> wanted = new VertexFormat;
    if (!wanted) {
        return nullptr;
    }
    std::ranges::for_each(sources, [&](const FieldSource& source) { wanted->AddField(source.field); });
    interleaved ? wanted->SetStdOffsets() : wanted->ToMultiStream();
    AVertexFormat* format = caches.VertexFormats().Acquire(wanted.Get());
    if (!format) {
        return nullptr;
    }

    const int vertexCount = file.positions.Count();
    AutoPtr<AVertexBuffer> vertices =
        caches.Buffers().Acquire(format, vertexCount, EResourceUsage::Default, EAccessFlags::None,
                                 EBufferState::System, static_cast<const float* const*>(nullptr));
    for (const FieldSource& source : sources) {
        const MappedField<float> target(vertices, source.field.FieldUsage(), EAccessFlags::Write);
        // Writing every vertex into a shorter mapping would run past its end, so the whole buffer
        // is given up.
        if (target.Count() < vertexCount) {
            return nullptr;
        }
        // The file's values, then zeros for the vertices that it has none for.
        const std::ptrdiff_t words = source.field.SizeInWords();
        // With five positions, three normals leave vertices 3 and 4 to the zeros below, and of
        // eight normals the last three are ignored.
        const int given = std::min(source.count, vertexCount);
        for (int vertex = 0; vertex < given; ++vertex) {
            // Addresses the target anew for each vertex, because in an interleaved buffer the
            // values of one field do not lie side by side.
            std::copy_n(source.values + vertex * words, words, &target[vertex]);
        }
        for (int vertex = given; vertex < vertexCount; ++vertex) {
            std::fill_n(&target[vertex], words, 0.0f);
        }
    }
    return vertices;
}

SimpleMesh* MakeMesh(ACacheManager& caches, const SEnhancedMeshFile& file, bool interleaved) {
    // Stays null for a file without indices, and the mesh is then made without an index buffer.
    AutoPtr<AIndexBuffer> indices;
    if (!file.indices.IsEmpty()) {
        // Four positions allow indices 0 to 3. A negative index has wrapped to a huge unsigned
        // number in the reader, so this one comparison refuses it too.
        if (std::ranges::max(file.indices) >= static_cast<unsigned>(file.positions.Count())) {
            return nullptr;
        }
        indices = caches.Buffers().Acquire(file.indices.Count(), EElementFormat::Index32, false,
                                           file.indices.Data(), EResourceUsage::Default, EAccessFlags::None,
                                           EBufferState::System);
        if (!indices || indices->ElementCount() != file.indices.Count()) {
            return nullptr;
        }
    }
    const AutoPtr<AVertexBuffer> vertices = MakeVertices(caches, file, interleaved);
    if (!vertices || vertices->VertexCount() != file.positions.Count()) {
        return nullptr;
    }
    return new SimpleMesh(EPrimitiveType::TriangleList, vertices, indices);
}

} // namespace

void EnhancedMeshHelper::LoadEnhancedMesh(AVirtualDevice& device, _ArrayList<SMeshFileProperties>& files,
                                          bool interleaved) {
    for (int i = 0; i < files.Count(); ++i) {
        SEnhancedMeshFile file;
        const AutoPtr<SimpleMesh> mesh = ReadEnhancedMeshFile(files[i].fileName.Text(), file)
                                             ? MakeMesh(device.Caches(), file, interleaved)
                                             : nullptr;
        if (!mesh) {
            continue;
        }
        // The index starts again at 0 with each call, so it is the address that keeps the names of
        // live meshes apart. The edge texture gets the same name.
        const KString name = KString().Add(L"meshdata", i, L'_', AddressText(mesh), L"_drevon");
        mesh->Name(Intern(name));

        // Flags take precedence: the indices are used only when a file has no flags.
        const bool indexMode = file.edgeFlags.IsEmpty();
        const _ArrayList<unsigned>& entries = indexMode ? file.edgeNormalIndices : file.edgeFlags;
        // A mesh without edge normals, or without entries that refer to them, is still delivered,
        // just with no edge data.
        if (!file.edgeNormals.IsEmpty() && !entries.IsEmpty()) {
            _ArrayList<vec3<float>> texels;
            ConvertMeshEdgeDataToTextureData(file.edgeNormals.Data(),
                                             static_cast<unsigned>(file.edgeNormals.Count()), entries.Data(),
                                             static_cast<unsigned>(entries.Count()), indexMode, texels);
            AttachEdgeData(device, *mesh, name, texels);
        }
        files[i].mesh = mesh;
    }
}

} // namespace Vyr::Utilities
