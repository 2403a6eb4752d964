// The edge data of enhanced meshes. Their tessellation takes its shader stage set from the cache, and so
// reaches up to the fragments.

#include "mesh/utilities/EdgeData.h"

#include "vyr/draw/RenderItem.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/fragments/ShaderStageSetCache.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/caches/CachesOf.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/MappableRaster.h"
#include "vyr/textures/Texture.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <span>
#include <vector>

namespace Vyr::Utilities {

using namespace Devices;

namespace {

using Texel = vec3<float>;

/// 0 for a format that cannot carry the data unchanged.
std::size_t TexelBytes(EFormat format) {
    switch (format) {
        case EFORMAT_R32G32B32_FLOAT: return sizeof(vec3<float>);
        case EFORMAT_R32G32B32A32_FLOAT: return sizeof(vec4<float>);
        default: return 0;
    }
}

/// The substitute for three floats may be three integers, which a shader cannot read as the data.
EFormat TexelFormat(const ADeviceCaps& caps) {
    const EFormat format = caps.GetCompatibleFormat(EFORMAT_R32G32B32_FLOAT, ERasterUsage::Texture);
    return TexelBytes(format) > 0
               ? format
               : caps.GetCompatibleFormat(EFORMAT_R32G32B32A32_FLOAT, ERasterUsage::Texture);
}

// The count in x includes the header texel itself: two normals and one triangle give (4, 2, 1).
Texel Header(std::size_t normals, std::size_t triangles) {
    return {static_cast<float>(1 + normals + triangles), static_cast<float>(normals),
            static_cast<float>(triangles)};
}

// Answers an empty list when the format is not one of the two in TexelBytes, or when the raster
// cannot be had or mapped. The merger treats that like an item without edge data.
std::vector<Texel> ReadBack(ASimpleTexture& texture) {
    const std::size_t texelBytes = TexelBytes(texture.Format());
    const std::unique_ptr<AMappableRaster, CallDelete> raster(texelBytes > 0 ? texture.FaceRaster(0)
                                                                             : nullptr);
    if (!raster) {
        return {};
    }
    // Declared after the raster, so that it goes out of scope before the raster is disposed of.
    const MappedRaster mapped(*raster, EAccessFlags::Read);
    std::vector<Texel> texels(mapped ? static_cast<std::size_t>(texture.Width()) : 0);
    for (std::size_t i = 0; i < texels.size(); ++i) {
        // Steps by the texture's texel size but copies only three floats. With four-float texels,
        // texel 2 starts at byte 32 and its fourth component is skipped.
        std::memcpy(&texels[i], mapped.Row(0) + i * texelBytes, sizeof(Texel));
    }
    return texels;
}

/// Joins the edge data of meshes that are drawn one after the other.
class EdgeDataMerger {
public:
    /// Takes exactly one texel per triangle, whatever the data's own header says, to keep later meshes
    /// aligned.
    void Append(std::span<const Texel> data, int triangleCount) {
        // Each Take moves data on, so the order of these three calls is the layout of the texture:
        // header, normals, triangles. Empty data gives a zero header, and with it no normals and
        // no triangles.
        const Texel header = data.empty() ? Texel(0.0f) : Take(data, 1).front();
        const std::span normals = Take(data, header.y);
        const std::span triangles = Take(data, std::min(header.z, static_cast<float>(triangleCount)));

        // A reference names two of the item's own normals, or none.
        const auto rebase = [base = static_cast<float>(mNormals.size()),
                             last = static_cast<float>(normals.size())](float k) {
            // References count from 1, and k stands for normals k and k + 1. With four normals
            // merged before and two in this item, 1 becomes 5, while 2 would need a third normal
            // and becomes 0.
            return k > 0 && k + 1 <= last ? k + base : 0.0f;
        };
        // The size to reach is fixed before anything is appended. Since no more than triangleCount
        // texels were taken, the resize below can only add zero texels, which say that a
        // triangle's edges have no normals.
        const std::size_t end = mTriangles.size() + static_cast<std::size_t>(std::max(triangleCount, 0));
        for (const Texel& edges : triangles) {
            mTriangles.emplace_back(rebase(edges.x), rebase(edges.y), rebase(edges.z));
        }
        mTriangles.resize(end, Texel(0.0f));
        // The item's normals go in last, because rebase needs the number of normals that came
        // before them.
        mNormals.insert(mNormals.end(), normals.begin(), normals.end());
    }

    // Writes one header for the whole, then all normals, then all triangles. Merging 2 normals and
    // 1 triangle with 4 normals and 2 triangles gives the header (10, 6, 3).
    _ArrayList<Texel> Texels() const {
        _ArrayList<Texel> texels(static_cast<int>(1 + mNormals.size() + mTriangles.size()));
        texels.Add(Header(mNormals.size(), mTriangles.size()));
        for (const std::vector<Texel>* block : {&mNormals, &mTriangles}) {
            std::ranges::for_each(*block, [&](const Texel& texel) { texels.Add(texel); });
        }
        return texels;
    }

private:
    // Splits up to wanted texels off the front of data and leaves the rest in it. The wish comes
    // from a texture, so zero, a negative number or NaN takes nothing, and too large a number
    // takes what is there. The comparison is in double, since a float could round a large size up
    // past the end.
    static std::span<const Texel> Take(std::span<const Texel>& data, float wanted) {
        const auto count = wanted > 0 ? static_cast<std::size_t>(std::min<double>(wanted, data.size())) : 0;
        return std::exchange(data, data.subspan(count)).first(count);
    }

    std::vector<Texel> mNormals;
    std::vector<Texel> mTriangles;
};

} // namespace

KString AddressText(const void* object) {
    // Sixteen digits and the terminating null.
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(object));
    return ToWide(digits);
}

void AttachEdgeData(AVirtualDevice& device, IRenderGeom& geometry, const KString& name,
                    const _ArrayList<Texel>& texels) {
    UString* const id = EnhancedMeshHelper::MeshEdgeDataAttachmentID();
    // Comes before every early return, so that a geometry whose new data cannot be attached is
    // left with none rather than with its old data.
    geometry.RemoveAttachment(id);

    const EFormat format = TexelFormat(*device.Caps());
    const std::size_t texelBytes = TexelBytes(format);
    if (texels.IsEmpty() || texelBytes == 0 ||
        texels.Count() > device.Caps()->TextureSizeLimits(ETextureType::Texture2D).x) {
        return;
    }
    // The bytes start as zero. In a four-float format only the first twelve of each sixteen are
    // written below, and the fourth component stays 0.
    std::vector<std::byte> row(texelBytes * static_cast<std::size_t>(texels.Count()));
    for (int i = 0; i < texels.Count(); ++i) {
        std::memcpy(&row[static_cast<std::size_t>(i) * texelBytes], &texels[i], sizeof(Texel));
    }

    // The name holds an address, which a geometry that is gone may have had too.
    TextureCache& cache = device.Caches().Textures();
    const TextureAttribute attribute{.width = texels.Count(), .format = format};
    AutoPtr<ASimpleTexture> texture;
    cache.Acquire(name, attribute, nullptr, EResizeMethod::KeepSize, texture, nullptr, nullptr,
                  ETextureCacheFlags::None);
    // A texture found under this name may hold the texels of another mesh. It has to leave the
    // cache before the second Acquire, which brings the new row.
    if (texture) {
        cache.RemoveByName(texture->Name());
    }
    cache.Acquire(name, attribute, row.data(), EResizeMethod::KeepSize, texture);
    if (texture) {
        // The attachment keeps its own reference, so the texture outlives the local pointer. The
        // id is free because of the removal at the top.
        geometry.AddRefCountedAttachment(id, texture);
    }
}

Threads::Mutex EnhancedMeshHelper::mSyncRoot;

// Lays out a header, the normals and then one texel per triangle, with one reference for each of
// its three edges. Entries that do not fill a triangle are dropped: seven entries make two
// triangles. If the capacity cannot be had, texels stays empty, which AttachEdgeData takes as
// nothing to attach.
void EnhancedMeshHelper::ConvertMeshEdgeDataToTextureData(const Texel* normals, unsigned normalCount,
                                                          const unsigned* entries, unsigned entryCount,
                                                          bool indexMode, _ArrayList<Texel>& texels) {
    const unsigned triangleCount = entryCount / 3;
    texels.Clear();
    if (!texels.SetCapacity(static_cast<int>(1 + normalCount + triangleCount))) {
        return;
    }
    texels.Add(Header(normalCount, triangleCount));
    std::for_each(normals, normals + normalCount, [&](const Texel& normal) { texels.Add(normal); });

    std::uint64_t nextPair = 0;
    // In index mode an entry is the zero-based index of the first of an edge's two normals.
    // Otherwise it is a flag, and each flag of 1 uses up the next two normals. The result is that
    // index plus 1, with 0 for no normals. Flags 1, 0, 1 with four normals give 1, 0, 3; one more
    // flag of 1 would find no pair left and give 0.
    const auto reference = [&](unsigned entry) {
        if (!indexMode && entry != 1) {
            return 0.0f;
        }
        // Held in 64 bits so that adding 2 cannot wrap. An index of -1 arrives as 4294967295,
        // fails the comparison and gives 0.
        const std::uint64_t first = indexMode ? entry : std::exchange(nextPair, nextPair + 2);
        return first + 2 <= normalCount ? static_cast<float>(first + 1) : 0.0f;
    };
    for (const unsigned* edges = entries; edges != entries + 3 * triangleCount; edges += 3) {
        // The braces matter: they evaluate the three calls from left to right, and in flag mode
        // each call may move nextPair on.
        texels.Add({reference(edges[0]), reference(edges[1]), reference(edges[2])});
    }
}

bool EnhancedMeshHelper::HasEnhancedMeshAttachment(const IRenderItem* item) {
    return item && EnhancedMeshDataTexture(item->RenderGeometry());
}

// Null for a null geometry, for one without the attachment, and for an attached object that is no
// ASimpleTexture. The pointer is borrowed from the attachment, so it must not be used after that
// is removed.
ASimpleTexture* EnhancedMeshHelper::EnhancedMeshDataTexture(const IRenderGeom* geometry) {
    return geometry ? dynamic_cast<ASimpleTexture*>(
                          geometry->GetAttachmentRefCountedData(MeshEdgeDataAttachmentID()))
                    : nullptr;
}

void EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(AVirtualDevice& device, IRenderGeom& consolidated,
                                                           const ListOfRenderables& items) {
    const Threads::Lock lock(mSyncRoot);
    // Without edge data in any item, the consolidated geometry is not touched at all.
    if (std::ranges::none_of(items, HasEnhancedMeshAttachment)) {
        return;
    }
    EdgeDataMerger merger;
    for (const IRenderItem* item : items) {
        if (const IRenderGeom* geometry = item ? item->RenderGeometry() : nullptr) {
            ASimpleTexture* texture = EnhancedMeshDataTexture(geometry);
            // An item without a texture is still appended, with empty data. Its triangles then
            // take up zero texels, and those of later items keep their place.
            merger.Append(texture ? ReadBack(*texture) : std::vector<Texel>(), geometry->PrimitiveCount());
        }
    }
    const _ArrayList<Texel> texels = merger.Texels();
    AttachEdgeData(
        device, consolidated,
        KString().Add(L"consolidatedMeshEdgeData_", texels.Count(), L'_', AddressText(&consolidated)),
        texels);
}

ShaderStageSet* EnhancedMeshHelper::CreateEnhancedMeshTessellationShaderStage() {
    using enum EStageFlags;
    ACacheManager* caches = CachesOf(nullptr);
    ShaderStageSet* stages =
        caches ? caches->ShaderStageSets().Acquire(EnhancedMeshTessellationShaderStageSetID()) : nullptr;
    if (stages) {
        // The set comes from the cache under a fixed ID, so its flags are put in order on every
        // call, whatever state it was in.
        stages->SetFlags(UseVertexShader | UseGeometryShader | UsePositionShader, false);
        stages->SetFlags(UseTessellationShader, true);
        stages->SetupDefaultInstances();
    }
    return stages;
}

} // namespace Vyr::Utilities
