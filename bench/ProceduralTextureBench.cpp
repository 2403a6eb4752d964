/*
 * Times baking a noise texture through our procedural texture system against filling an array of
 * the same size with stb's Perlin noise on one thread. Both cover 1024 by 1024 texels and 32 noise
 * cells each way, with four bytes per texel. The two rows share the reference and differ in
 * whether our side may use more than one thread.
 */
#include "OneCore.h"
#include "Row.h"
#include "RunningSystem.h"
#include "vyr/proctex/ProceduralTexture.h"
#include "vyr/proctex/functions/NoiseTexture.h"
#include "vyr/textures/Texture.h"

#define STB_PERLIN_IMPLEMENTATION
#include <stb/stb_perlin.h>

#include <vector>

namespace Vyr::Bench {
namespace {

using namespace Devices;

constexpr int kSize = 1024;
constexpr float kCellsAcross = 32;

void Bake(benchmark::State& state) {
    const RunningSystem system(DeviceNames::Null());
    ProceduralTextureData data(new NoiseTexture, {kSize, kSize, 1}, 0, false, EFORMAT_R8G8B8A8_UNORM);
    data.SetTextureDomain({}, {kCellsAcross, kCellsAcross, 1});
    data.Mipmaps(1);
    for (auto _ : state) {
        // Nobody keeps the texture, so the next round does not find it in the cache.
        mat4<float> mapping;
        if (!BuildProceduralTexture(system.Device(), data, mapping)) {
            // Reporting the error does not leave the loop, so the break has to.
            state.SkipWithError("the bake failed");
            break;
        }
    }
}

void StbPerlin(benchmark::State& state) {
    // 32 / 1024 is 1/32 of a cell per texel. The half added to x and y below samples the texel
    // centres.
    constexpr float kStep = kCellsAcross / kSize;
    std::vector<std::uint32_t> texels(kSize * kSize);
    for (auto _ : state) {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const float noise = stb_perlin_noise3((x + 0.5f) * kStep, (y + 0.5f) * kStep, 0.5f, 0, 0, 0);
                // Maps noise from -1..1 to 0..255: noise 0 gives 127. The clamp matters because a
                // grey above 255 would carry into the next channel in the multiplication below.
                const auto grey = static_cast<std::uint32_t>(Clamp((noise + 1) / 2, 0, 1) * 255);
                // The multiplication copies the byte into three channels under a full alpha: 127
                // becomes 0xFF7F7F7F.
                texels[y * kSize + x] = 0xFF000000u | grey * 0x010101u;
            }
        }
        benchmark::DoNotOptimize(texels.data());
        benchmark::ClobberMemory();
    }
}

const Row kBake("proctex.bake", 0.4, Bake, StbPerlin);
const Row kBakeOnOneCore("proctex.bake_one_core", 1.5, OnOneCore<Bake>, StbPerlin);

} // namespace
} // namespace Vyr::Bench
