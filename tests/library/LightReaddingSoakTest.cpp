// Thousands of frames in which a scene's lights are taken away and added again in new orders, drawn by
// fragment-built materials: the effects that the scene needs are compiled once, and the cache and memory stay
// as large as after the first frame of each set of lights.
//
// VYR_SOAK_FRAMES sets the frames; the tests run a short soak, a long one is meant by hand.

#include "library/SoakGrid.h"
#include "support/PictureTest.h"
#include "support/StockEffects.h"
#include "vyr/fragments/GraphicScheme.h"
#include "vyr/lights/LightInstance.h"
#include "vyr/materials/AdvancedMaterial.h"
#include "vyr/materials/BasicMaterialEffect.h"
#include "vyr/materials/MarvaneMaterial.h"
#include "vyr/objects/MemoryMonitor.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/EffectCache.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Vyr::Devices {
namespace {

using Vyr::Test::Image;

int Frames() {
    const char* frames = std::getenv("VYR_SOAK_FRAMES");
    return frames ? std::max(1, std::atoi(frames)) : 300;
}

class LightReaddingSoak : public Vyr::Test::PictureTest {
protected:
    static constexpr int kSide = 2;
    static constexpr int kLights = 4;

    LightReaddingSoak() : PictureTest(32, 32) {
        mContext->LocalViewerEnabled(false);
        const ELightType kinds[kLights] = {ELightType::Directional, ELightType::Point, ELightType::Spot,
                                           ELightType::Point};
        for (int i = 0; i < kLights; ++i) {
            BasicLightValues values;
            values.type = kinds[i];
            // Each light of its own colour, so that a light given another's values shows.
            values.color = values.specularColor = {0.05f + 0.1f * i, 0.3f - 0.05f * i, 0.1f + 0.03f * i};
            values.position = {0.4f * i - 0.6f, 0.5f - 0.3f * i, -1.5f};
            values.direction = Normalize(-values.position);
            values.attenuation = {1, 0, 0};
            values.spotCone = {1.2f, 2.0f};
            mLights.push_back(new LightInstance(values));
        }
        mSquare = MakeQuad();
        const auto basic =
            Vyr::Test::NewStockInstance<BasicMaterialEffectInstance>(mDevice, L"Stock_BasicMaterial");
        basic->DiffuseColor(vec3<float>(0.6f, 0.5f, 0.4f));
        mLooks.push_back(basic);
        MakeMaterials();
    }

    /// New fragment-built materials, drawn after the basic one.
    void MakeMaterials() {
        mAdvanced = std::make_unique<AdvancedMaterial>();
        mAdvanced->DiffuseColor(ColorSource(vec3<float>(0.5f, 0.6f, 0.7f)));
        mAdvanced->SpecularGlossiness(FloatSource(0.5f));
        mLooks.push_back(mAdvanced->ToEffectInstance(*mDevice));
        mMetal = std::make_unique<MarvaneMaterial>();
        mMetal->MaterialType(MarvaneMaterial::Metal);
        mMetal->MetalReflectance(ColorSource(vec3<float>(0.7f, 0.6f, 0.5f)));
        mLooks.push_back(mMetal->ToEffectInstance(*mDevice));
        for (const AutoPtr<EffectInstance>& look : mLooks) {
            EXPECT_NE(look, nullptr);
        }
    }

    /// Takes every light away and adds those of the mask in the order given.
    void Readd(const std::vector<int>& order, unsigned mask) {
        for (LightInstance* light : mLights) {
            mScheme->RemoveInstance(light);
        }
        for (const int i : order) {
            if (mask & (1u << i)) {
                mScheme->AddInstance(mLights[i]);
            }
        }
    }

    Image Frame() {
        mContext->LocalGraphicScheme(mScheme);
        const Image picture = Render([&] {
            for (int i = 0; i < std::ssize(mLooks); ++i) {
                Draw(mSquare, mLooks[i], Vyr::Test::GridCell(i, kSide));
            }
        });
        mContext->LocalGraphicScheme(nullptr);
        return picture;
    }

    int Effects() const { return mDevice->Caches().Effects().Count(); }
    static std::int64_t Memory() {
        return ObjModel::mMemoryMonitor->SystemMemory() + ObjModel::mMemoryMonitor->DeviceMemory();
    }

    std::vector<AutoPtr<LightInstance>> mLights;
    const AutoPtr<GraphicScheme> mScheme = new GraphicScheme;
    AutoPtr<SimpleMesh> mSquare;
    std::unique_ptr<AdvancedMaterial> mAdvanced;
    std::unique_ptr<MarvaneMaterial> mMetal;
    std::vector<AutoPtr<EffectInstance>> mLooks;
};

TEST_F(LightReaddingSoak, EffectsAndMemoryLevelOffAndEveryOrderDrawsTheSamePicture) {
    // All lights, or all but one of them: each such set once, in the order of the list.
    const std::vector<unsigned> masks = {0b1111, 0b1110, 0b1101, 0b1011, 0b0111};
    std::vector<int> order(kLights);
    for (int i = 0; i < kLights; ++i) {
        order[i] = i;
    }
    std::map<unsigned, Image> pictures;
    for (const unsigned mask : masks) {
        Readd(order, mask);
        pictures.emplace(mask, Frame());
    }
    const int effects = Effects();
    const std::int64_t memory = Memory();

    std::mt19937 random(5);
    const int frames = Frames();
    for (int frame = 0; frame < frames && !HasFailure(); ++frame) {
        std::ranges::shuffle(order, random);
        const unsigned mask = masks[random() % masks.size()];
        Readd(order, mask);
        EXPECT_THAT(Frame(), Vyr::Test::SamePixels(pictures.at(mask), 0))
            << "frame " << frame << ", lights " << mask;
        EXPECT_LE(Effects(), effects) << "frame " << frame << ": an order of lights compiled anew";
    }
    EXPECT_EQ(Effects(), effects);
    EXPECT_LE(Memory(), memory + memory / 10 + 4096);
    mContext->LocalGraphicScheme(nullptr);
    mLooks.clear();
    for (const std::string& message : Messages()) {
        EXPECT_EQ(message, "Fragment not found: BRDF_Opaque_Diffuse");
    }
}

} // namespace
} // namespace Vyr::Devices
