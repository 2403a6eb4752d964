/*
 * Checks that a voxelizing setting makes its shader stages once, even when several threads ask for
 * them at the same moment. The settings are prepared on one thread, all threads then walk them in
 * the same order, and the results are compared after RunThreads returns.
 */
#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/fragments/ShaderStageSet.h"
#include "vyr/lights/VoxelConeTracingSetting.h"

#include <vector>

namespace Vyr::Test {
namespace {

using namespace Devices;

class VoxelThreads : public SystemTest {};

// Threads that ask voxelizing settings for their stages at once get one set of each, and see it complete.
TEST_F(VoxelThreads, ShareTheVoxelizingStages) {
    constexpr int kThreads = 4, kSettings = 200;
    std::vector<AutoPtr<VoxelConeTracingSetting>> settings;
    for (int i = 0; i < kSettings; ++i) {
        // The stages are not asked for here: the first request for each setting has to come from
        // the racing threads.
        settings.emplace_back(new VoxelConeTracingSetting)->Mode(EVoxelConeTracingMode::Voxelization);
    }
    // Sized in advance, with one row for each thread. Every thread writes only to its own row and
    // its own counter, so the results need no lock.
    std::vector<std::vector<ShaderStageSet*>> sets(kThreads, std::vector<ShaderStageSet*>(kSettings));
    std::vector<int> incomplete(kThreads);
    RunThreads(kThreads, [&](int thread) {
        for (int i = 0; i < kSettings; ++i) {
            ShaderStageSet* set = settings[i]->ApplyShaderStageSet(nullptr);
            sets[thread][i] = set;
            // The condition groups as (set && flag) ? 0 : 1, so a null set counts as incomplete
            // too. This also rules out that the rows below are equal because all of them are null.
            incomplete[thread] += set && set->TestFlag(EStageFlags::UseGeometryShader) ? 0 : 1;
        }
    });
    for (int thread = 0; thread < kThreads; ++thread) {
        EXPECT_EQ(sets[thread], sets[0]);
        EXPECT_EQ(incomplete[thread], 0) << "thread " << thread;
    }
}

} // namespace
} // namespace Vyr::Test
