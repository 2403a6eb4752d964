#include "geometry/MeshFixture.h"
#include "support/RunThreads.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/draw/ImmediateDrawHandler.h"
#include "vyr/geometry/DynamicInstancedMesh.h"
#include "vyr/geometry/MultiMesh.h"
#include "vyr/objects/Threads.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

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

/// A host's own kind of mesh, which holds the mesh's lock while it works on it.
template <class Mesh>
struct HostMesh : Mesh {
    using Mesh::Mesh;
    using Mesh::SyncRoot;
};

// While a host's mesh holds its lock, another thread that reads or changes the mesh waits until it lets go,
// and changes nothing meanwhile.
TEST_F(SimpleMeshThreads, AMeshsLockKeepsOtherThreadsWaiting) {
    using enum EPrimitiveType;
    const AutoPtr<HostMesh<SimpleMesh>> mesh =
        new HostMesh<SimpleMesh>(TriangleList, MakeZigzag(3), NewIndices(mDevice, {0, 1, 2}));
    const auto records = [&] {
        return new BaseInstanceBuffer(NewStream(mDevice, NewMatrixFormat(), Translations({{0, 0}})));
    };
    const AutoPtr<HostMesh<InstancedMesh>> instanced =
        new HostMesh<InstancedMesh>(TriangleList, MakeZigzag(3), nullptr, records());
    const AutoPtr<HostMesh<DynamicInstancedMesh>> dynamic =
        new HostMesh<DynamicInstancedMesh>(TriangleList, MakeZigzag(3), nullptr, records());
    AVertexFormat* const normals = AcquireFormat(mDevice, EVertexFormat::Position | EVertexFormat::Normal);
    const auto lockOf = [](const auto& held) -> Threads::Mutex& { return held->SyncRoot(); };
    const struct {
        const char* name;
        Threads::Mutex& lock;
        std::function<void()> call;
        std::function<bool()> untouched = [] { return true; };
    } calls[] = {
        {"VertexBuffer", lockOf(mesh), [&] { mesh->VertexBuffer(MakeZigzag(3)); }},
        {"IndexBuffer", lockOf(mesh),
         [&] {
             mesh->IndexBuffer(NewIndices(mDevice, {2, 1, 0}));
         }},
        {"SafeVertexBuffer", lockOf(mesh), [&] { mesh->SafeVertexBuffer(); }},
        {"SafeIndexBuffer", lockOf(mesh), [&] { mesh->SafeIndexBuffer(); }},
        {"ComputeMissingVertexData", lockOf(mesh), [&] { mesh->ComputeMissingVertexData(normals, 0); }},
        {"SizeInMemory", lockOf(mesh), [&] { mesh->SizeInMemory(EMemoryScope::All); }},
        {"StampSubResource", lockOf(mesh), [&] { mesh->StampSubResource(0, 7); }},
        {"instanced InstanceBuffer", lockOf(instanced), [&] { instanced->InstanceBuffer(records()); },
         [&, before = instanced->InstanceBuffer()] { return instanced->InstanceBuffer() == before; }},
        {"instanced UpdateFormat", lockOf(instanced), [&] { instanced->UpdateFormat(); }},
        {"instanced ComputeMissingVertexData", lockOf(instanced),
         [&] { instanced->ComputeMissingVertexData(normals, 0); }},
        {"instanced SizeInMemory", lockOf(instanced), [&] { instanced->SizeInMemory(EMemoryScope::All); }},
        {"dynamic InstanceBuffer", lockOf(dynamic), [&] { dynamic->InstanceBuffer(records()); }},
    };
    for (const auto& [name, lock, call, untouched] : calls) {
        std::atomic<bool> done = false;
        std::jthread other;
        {
            const Threads::Lock held(lock);
            other = std::jthread([&, &call = call] {
                call();
                done = true;
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            EXPECT_FALSE(done) << name;
            EXPECT_TRUE(untouched()) << name;
        }
        other.join();
        EXPECT_TRUE(done) << name;
    }
}

// A host's immediate draw may hand work on the mesh to another thread and wait for it.
TEST_F(SimpleMeshThreads, AMeshIsFreeToOtherThreadsWhileAHandlerDrawsIt) {
    struct Handler : IImmediateDrawHandler {
        EImmediateDrawType Type() const override { return EImmediateDrawType::Simple; }
        bool Draw(ADrawContext&, IRenderGeom* geometry, void*) override {
            reader = std::jthread([&, geometry] {
                static_cast<SimpleMesh*>(geometry)->SafeVertexBuffer();
                done = true;
            });
            for (int wait = 0; wait < 2000 && !done; ++wait) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            return true;
        }
        void End(ADrawContext&, void*) override {}

        std::atomic<bool> done = false;
        std::jthread reader;
    } handler;
    IImmediateDrawHandler* const systemHandler = Sys::ImmediateDrawHandler();
    Sys::ImmediateDrawHandler(&handler);
    const AutoPtr<SimpleMesh> mesh = MakeMesh(EPrimitiveType::PointList, 2);
    const AutoPtr<MultiMesh> multi = new MultiMesh(mDevice);
    multi->AddVertexStream(MakeZigzag(2), nullptr);
    multi->AddSubGeom(nullptr, EPrimitiveType::PointList, nullptr);
    const AutoPtr<GeomInstance> instance =
        multi->AcquireGeomInstance(nullptr, AcquireFormat(mDevice, EVertexFormat::Position), 0);
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    for (SimpleMesh* drawn : std::initializer_list<SimpleMesh*>{mesh, instance}) {
        drawn->VertexBuffer()->State(drawn->VertexBuffer()->State() | EResourceState::TooSmallForDevice);
        handler.done = false;
        drawn->Draw(*context, 0);
        EXPECT_TRUE(handler.done) << (drawn == mesh ? "simple" : "instance");
        handler.reader.join();
    }
    Sys::ImmediateDrawHandler(systemHandler);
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
