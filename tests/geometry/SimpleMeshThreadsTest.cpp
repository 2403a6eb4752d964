#include "geometry/MeshFixture.h"
#include "support/RunThreads.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

using SimpleMeshThreads = MeshTest;

TEST_F(SimpleMeshThreads, ABufferOutlivesItsReplacementWhileItIsInUse) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(EPrimitiveType::PointList, 2);
    RunThreads(3, [&](int thread) {
        for (int i = 0; i < 200; ++i) {
            if (thread == 0) {
                mesh->VertexBuffer(MakeVertices(EVertexFormat::Position, std::vector<float>(6)));
            } else {
                EXPECT_EQ(mesh->VertexCount(), 2);
                EXPECT_GT(mesh->SizeInMemory(EMemoryScope::All), 0u);
            }
        }
    });
}

} // namespace
} // namespace Vyr::Test
