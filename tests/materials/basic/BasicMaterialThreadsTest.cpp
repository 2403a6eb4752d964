#include "support/RunThreads.h"
#include "support/SystemFixture.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/system/caches/CacheAccess.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

class BasicMaterialThreadsTest : public SystemTest {};

// Effects built on two devices at once share their texts without a race, and threads that ask one instance
// for its key, and read the stored one, each see a whole key.
TEST_F(BasicMaterialThreadsTest, KeysOfOneInstanceAreComputedOneAtATime) {
    AVirtualDevice* devices[] = {CreateDiagDevice(), CreateDiagDevice()};
    std::vector<AutoPtr<EffectInstance>> instances(2);
    RunThreads(2, [&](int i) {
        instances[static_cast<std::size_t>(i)] =
            AcquireEffect(devices[i], VYR_NAME(L"Stock_BasicMaterial"))->NewInstance();
    });
    auto& instance = static_cast<BasicMaterialEffectInstance&>(*instances[0]);
    instance.PNTriangleEnabled(true);
    const SpecializationKey expected = instance.ComputeSpecializationKey(nullptr);
    RunThreads(4, [&](int) {
        for (int i = 0; i < 200; ++i) {
            EXPECT_EQ(instance.ComputeSpecializationKey(nullptr), expected);
            EXPECT_EQ(instance.StoredKey(), expected);
        }
    });
}

} // namespace
} // namespace Vyr::Test
