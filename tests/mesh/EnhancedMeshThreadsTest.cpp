/*
 * Eight threads each consolidate the same one-item list into the same empty mesh 200 times, so
 * that the first attachment is contended and the later calls meet one that is already there. The
 * checks come after the joins and look at the target mesh alone.
 */
#include "mesh/MeshFixture.h"
#include "vyr/draw/RenderItem.h"
#include "vyr/mesh/EnhancedMeshHelper.h"
#include "vyr/system/caches/TextureCache.h"
#include "vyr/textures/Texture.h"

#include <thread>

namespace Vyr::Devices {
namespace {

using Utilities::EnhancedMeshHelper;

class EnhancedMeshThreads : public MeshTest {};

// Threads that consolidate into one geometry at once leave it one texture, and every other to the cache.
TEST_F(EnhancedMeshThreads, ConsolidateIntoOneGeometry) {
    const AutoPtr<AVirtualDevice> device = CreateDiagDevice();
    // A host's data: two normals and no triangles.
    const Vector texels[] = {{3, 2, 0}, {1, 0, 0}, {0, 1, 0}};
    AutoPtr<ASimpleTexture> texture;
    device->Caches().Textures().Acquire(KString(L"hostEdgeData"),
                                        {.width = std::ssize(texels), .format = EFORMAT_R32G32B32_FLOAT},
                                        texels, EResizeMethod::KeepSize, texture);
    ASSERT_NE(texture, nullptr);
    const AutoPtr<SimpleMesh> host = new SimpleMesh;
    host->AddRefCountedAttachment(EnhancedMeshHelper::MeshEdgeDataAttachmentID(), texture);
    ListOfRenderables items;
    items.Add(new RenderItem);
    items[0]->RenderGeometry(host);

    const AutoPtr<SimpleMesh> merged = new SimpleMesh;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        // The lambda holds references to locals of the test, so the joins must come before any
        // assertion that can return early. Destroying a thread that is still joinable would also
        // end the process.
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                EnhancedMeshHelper::ConsolidateEnhancedMeshAttachment(*device, *merged, items);
            }
        });
    }
    std::ranges::for_each(threads, [](std::thread& thread) { thread.join(); });
    EXPECT_EQ(merged->Attachments().Count(), 1);
    const ASimpleTexture* kept = EnhancedMeshHelper::EnhancedMeshDataTexture(merged);
    ASSERT_NE(kept, nullptr);
    // The one source has three texels, so a texture that grew with repeated rounds would be wider
    // than 3.
    EXPECT_EQ(kept->Width(), 3);
}

} // namespace
} // namespace Vyr::Devices
