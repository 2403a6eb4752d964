#include "geometry/MeshFixture.h"
#include "support/RunThreads.h"
#include "vyr/draw/DrawContext.h"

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

// Threads that complete a mesh at once, while another gives it new buffers, each leave it whole.
TEST_F(SimpleMeshThreads, ThreadsCompletingAMeshAtOnceEachLeaveItWhole) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(EPrimitiveType::TriangleList, 3, {0, 1, 2});
    AVertexFormat* const normals = AcquireFormat(mDevice, EVertexFormat::Position | EVertexFormat::Normal);
    RunThreads(4, [&](int thread) {
        for (int i = 0; i < 1000; ++i) {
            if (thread == 0) {
                mesh->VertexBuffer(MakeZigzag(3));
            } else {
                EXPECT_TRUE(mesh->ComputeMissingVertexData(normals, 0));
            }
        }
    });
    ASSERT_TRUE(mesh->ComputeMissingVertexData(normals, 0));
    const MappedField<const vec3<float>> derived(mesh->VertexBuffer(), EVertexFieldUsage::Normal);
    ASSERT_EQ(derived.Count(), 3);
    EXPECT_FLOAT_EQ(std::abs(derived[2].z), 1);
}

// A draw of buffers that its device does not hold bound yet holds them itself, while another thread replaces
// them. A context of a device that draws on one thread only is thread-safe, and its draws read the buffers
// without the mesh's lock: a host that changes what it draws on another thread says so by drawing
// multi-threaded.
TEST_F(SimpleMeshThreads, ADrawKeepsItsBuffersAliveWhileAnotherThreadReplacesThem) {
    const AutoPtr<SimpleMesh> mesh = MakeMesh(EPrimitiveType::TriangleList, 3, {0, 1, 2});
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    context->MultiThread(true);
    ASSERT_FALSE(context->ThreadSafe());
    RunThreads(2, [&](int thread) {
        for (int i = 0; i < 500; ++i) {
            if (thread == 0) {
                // Already on the device, where a draw would go on to use them at once.
                const AutoPtr<AVertexBuffer> vertices = MakeZigzag(3);
                const AutoPtr<AIndexBuffer> indices = NewIndices(mDevice, {0, 1, 2});
                ASSERT_TRUE(vertices->ToDeviceBuffer(mDevice) && indices->ToDeviceBuffer(mDevice));
                mesh->VertexBuffer(vertices);
                mesh->IndexBuffer(indices);
            } else {
                mesh->Draw(*context, 0);
            }
        }
    });
    EXPECT_FALSE(TakeCalls(mDevice, "Draw").empty());
}

// A device learns on the first question whether it records each call that a host makes, and threads that ask
// a new one at once all get its answer.
TEST_F(SimpleMeshThreads, ThreadsAskingANewDeviceAtOnceAgreeWhetherItRecordsEachCall) {
    const struct {
        UString* className;
        bool records;
    } cases[] = {{DeviceNames::Diag(), true}, {DeviceNames::Null(), false}};
    for (const auto& [className, records] : cases) {
        AVirtualDevice* const device = CreateDevice(className);
        RunThreads(3, [&, records = records](int) { EXPECT_EQ(device->MayRecordCalls(), records); });
    }
}

} // namespace
} // namespace Vyr::Test
