/*
 * Replaces a mesh's instance buffer on one thread while another draws it, to show that a draw
 * finds either the old buffer or the new one and is not skipped in between.
 */
#include "geometry/MeshFixture.h"
#include "support/RunThreads.h"
#include "vyr/buffers/InstanceBuffer.h"
#include "vyr/draw/DrawContext.h"
#include "vyr/geometry/InstancedMesh.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

using InstancedMeshThreads = MeshTest;

TEST_F(InstancedMeshThreads, NoDrawIsLostWhileTheInstancesAreReplaced) {
    constexpr int kRounds = 200;
    // Each buffer holds two records, so a draw is logged with the same text whichever one it
    // catches, and the final check can demand one such call per round.
    const auto newInstances = [&] {
        return new BaseInstanceBuffer(NewStream(mDevice, NewMatrixFormat(), Translations({{0, 0}, {1, 0}})));
    };
    const AutoPtr<InstancedMesh> mesh =
        new InstancedMesh(EPrimitiveType::PointList, MakeZigzag(3), nullptr, newInstances());
    const AutoPtr<ADrawContext> context = new ADrawContext(mDevice);
    RunThreads(2, [&](int thread) {
        for (int round = 0; round < kRounds; ++round) {
            if (thread == 0) {
                mesh->InstanceBuffer(newInstances());
            } else {
                mesh->Draw(*context, 0);
            }
        }
    });
    EXPECT_EQ(TakeCalls(mDevice, "Draw"), std::vector<std::string>(kRounds, "DrawInstanced(1, 2, 0, 3, 0)"));
}

} // namespace
} // namespace Vyr::Test
