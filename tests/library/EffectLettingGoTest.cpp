// Effects generated from fragments are let go of when memory is short and nothing has drawn them for long,
// and come back as they were when they are drawn again.

#include "support/PictureTest.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Scope.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <functional>
#include <memory>
#include <vector>

namespace Vyr::Devices {
namespace {

using Vyr::Test::Image;

class EffectLettingGo : public Vyr::Test::PictureTest {
protected:
    static constexpr int kVariants = 6;

    EffectLettingGo() : PictureTest(16, 16) {
        mMaterial->DiffuseColor(ColorSource(vec3<float>(0.5f, 0.6f, 0.7f)));
        mMaterial->SpecularGlossiness(FloatSource(0.5f));
        // Schemes of one to six point lights: each compiles its own variant of the material.
        for (int lights = 1; lights <= kVariants; ++lights) {
            const AutoPtr<GraphicScheme> scheme = new GraphicScheme;
            for (int i = 0; i < lights; ++i) {
                BasicLightValues values;
                values.type = ELightType::Point;
                values.color = values.specularColor = {0.1f, 0.15f, 0.2f};
                values.position = {0.3f * i - 0.8f, 0.4f, -1.5f};
                values.attenuation = {1, 0, 0};
                scheme->AddInstance(AutoPtr<LightInstance>(new LightInstance(values)));
            }
            mSchemes.push_back(scheme);
        }
        mQuad = MakeQuad();
    }

    Image DrawUnder(GraphicScheme* scheme, EffectInstance* look) {
        mContext->LocalGraphicScheme(scheme);
        const Image picture = Render([&] { Draw(mQuad, look); });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    }

    /// Ends frames, each with its crawl of the caches, until the age limit of the short-memory crawl has
    /// passed for what was drawn before.
    void Idle() {
        const int frames = mDevice->Caches().Effects().AgeLimit() + 2;
        for (int frame = 0; frame < frames; ++frame) {
            Render([] {});
        }
    }

    /// The memory monitor's limits, the configured ones too, at so many bytes until the scope ends.
    static ScopeExit<std::function<void()>> LimitMemory(std::uint64_t bytes) {
        const std::uint64_t system = ObjModel::mSysMemoryLimit, device = ObjModel::mDeviceMemoryLimit;
        const auto set = [](std::uint64_t systemBytes, std::uint64_t deviceBytes) {
            ObjModel::CPUMemoryLimit(systemBytes);
            ObjModel::GPUMemoryLimit(deviceBytes);
            ObjModel::mMemoryMonitor->SystemMemoryLimit(systemBytes);
            ObjModel::mMemoryMonitor->DeviceMemoryLimit(deviceBytes);
        };
        set(bytes, bytes);
        return ScopeExit<std::function<void()>>([=] { set(system, device); });
    }

    static int LiveEffects() { return NetObjectCountImpl<ARenderEffect>::NetObjectCount(); }

    std::unique_ptr<AdvancedMaterial> mMaterial = std::make_unique<AdvancedMaterial>();
    std::vector<AutoPtr<GraphicScheme>> mSchemes;
    AutoPtr<SimpleMesh> mQuad;
};

// Variants drawn once each and then left go while memory is short, while the one that a look still draws with
// stays; drawn again, a variant gives its picture of before. Once the look and the material are gone, what
// is left is what one variant keeps: the material's effect, which the cache keeps for the next material of
// its key, and the variant that it drew last.
TEST_F(EffectLettingGo, IdleVariantsGoWhileMemoryIsShortAndComeBackAlike) {
    EffectCache& effects = mDevice->Caches().Effects();
    AutoPtr<EffectInstance> look = mMaterial->ToEffectInstance(*mDevice);
    ASSERT_NE(look, nullptr);
    std::vector<Image> pictures{DrawUnder(mSchemes[0], look)};
    const int oneCached = effects.Count(), oneLive = LiveEffects();
    for (int variant = 1; variant < kVariants; ++variant) {
        pictures.push_back(DrawUnder(mSchemes[variant], look));
    }
    ASSERT_EQ(effects.GeneratedCount(), kVariants);
    const int allCached = effects.Count(), allLive = LiveEffects();
    ASSERT_GT(allCached, oneCached);

    Idle();
    EXPECT_EQ(effects.Count(), allCached) << "let go of while memory was ample";
    EXPECT_EQ(LiveEffects(), allLive);

    const auto limit = LimitMemory(64);
    Idle();
    EXPECT_EQ(effects.GeneratedCount(), 1) << "the look keeps the variant that it drew last";
    EXPECT_EQ(effects.Count(), oneCached);
    EXPECT_EQ(LiveEffects(), oneLive) << "the effects that were let go of are not freed";
    EXPECT_THAT(DrawUnder(mSchemes.back(), look), Vyr::Test::SamePixels(pictures.back(), 0));
    for (const int variant : {0, kVariants / 2}) {
        EXPECT_THAT(DrawUnder(mSchemes[variant], look), Vyr::Test::SamePixels(pictures[variant], 0))
            << "variant " << variant;
    }
    EXPECT_GE(effects.GeneratedCount(), 3) << "the variants let go of were not compiled again";

    look = nullptr;
    mMaterial.reset();
    Idle();
    EXPECT_EQ(effects.GeneratedCount(), 1);
    EXPECT_EQ(effects.Count(), oneCached);
    EXPECT_EQ(LiveEffects(), oneLive);

    effects.ClearCacheAndFactory();
    EXPECT_EQ(std::pair(effects.Count(), effects.GeneratedCount()), std::pair(0, 0));
}

} // namespace
} // namespace Vyr::Devices
