/*
 * Measures reading a 4096 x 2048 sky with EXRHandler, against the OpenEXR library for one format
 * and stb_image for the other. SkyFiles writes both files once, on the first call of Get, and the
 * benchmarks then share them. Each pass opens and decodes its file anew, so file access is part of
 * the time.
 */
#include "OneCore.h"
#include "Row.h"
#include "vyr/objects/OS.h"
#include "vyr/textures/images/EXRHandler.h"

#include <ImfFrameBuffer.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <vector>

namespace Vyr::Bench {
namespace {

using Devices::EXRHandler;

constexpr int kWidth = 4096;
constexpr int kHeight = 2048;

/// A sky of smooth gradients and a little noise, as an OpenEXR and as a Radiance file.
struct SkyFiles {
    static const SkyFiles& Get() {
        // Built on the first call, which each benchmark makes ahead of its timed loop; destroyed
        // at normal exit, which removes the files.
        static const SkyFiles files;
        return files;
    }

    SkyFiles() {
        // Seeded by default, so the noise repeats from run to run.
        std::minstd_rand random;
        std::uniform_real_distribution<float> noise(0.99f, 1.01f);
        std::vector<float> pixels;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                for (float tint : {0.4f, 0.7f, 1.0f}) {
                    // The exponent runs from -2 to 2, so the tint is scaled by about 0.14 to 7.4
                    // and many values exceed 1.
                    pixels.push_back(tint * std::exp(2.0f * std::sin(x * 0.003f) * std::cos(y * 0.002f)) *
                                     noise(random));
                }
            }
        }
        EXRHandler writer;
        writer.setFromBuffer(pixels.data(), kWidth, kHeight, false);
        writer.WriteToFile(exr.wstring().c_str(), false, 0.0f);
        stbi_write_hdr(radiance.c_str(), kWidth, kHeight, 3, pixels.data());
    }

    ~SkyFiles() {
        std::filesystem::remove(exr);
        std::filesystem::remove(radiance);
    }

    // The process number keeps two benchmarks running at once from sharing files. The stem must
    // stay declared above the two paths, which are initialized from it.
    const std::string stem =
        std::filesystem::temp_directory_path() / ("vyr-sky-" + std::to_string(OS::ProcessID()));
    const std::filesystem::path exr = stem + ".exr";
    const std::filesystem::path radiance = stem + ".hdr";
};

void ReadWithHandler(benchmark::State& state, const std::filesystem::path& file) {
    for (auto _ : state) {
        if (!EXRHandler().ReadFromFile(file.wstring().c_str())) {
            state.SkipWithError("cannot read the file");
        }
    }
}

void OurEXR(benchmark::State& state) {
    ReadWithHandler(state, SkyFiles::Get().exr);
}

// Into the same float RGBA, on the thread pool that the handler has set up.
void OpenEXR(benchmark::State& state) {
    const SkyFiles& files = SkyFiles::Get();
    for (auto _ : state) {
        Imf::InputFile input(files.exr.c_str());
        // Left uninitialized, so no time goes into clearing 128 MiB that the read overwrites.
        const auto pixels = std::make_unique_for_overwrite<float[]>(std::size_t{4} * kWidth * kHeight);
        Imf::FrameBuffer frameBuffer;
        float* first = pixels.get();
        for (const char* name : {"R", "G", "B", "A"}) {
            // Channels interleave: each starts one float after the last, pixels are 16 bytes apart
            // and rows 16 x 4096 = 65,536. The closing 1.0 fills a channel that the file lacks.
            frameBuffer.insert(name,
                               {Imf::FLOAT, reinterpret_cast<char*>(first++), 16, 16 * kWidth, 1, 1, 1.0});
        }
        input.setFrameBuffer(frameBuffer);
        // Both scan lines are inclusive, hence kHeight - 1.
        input.readPixels(0, kHeight - 1);
    }
}

void OurRadiance(benchmark::State& state) {
    ReadWithHandler(state, SkyFiles::Get().radiance);
}

void StbImage(benchmark::State& state) {
    const SkyFiles& files = SkyFiles::Get();
    for (auto _ : state) {
        int width, height, channels;
        // The 4 asks for RGBA, though the file was written with three channels.
        stbi_image_free(stbi_loadf(files.radiance.c_str(), &width, &height, &channels, 4));
    }
}

const Row kEXR("textures.exr", 1.15, OurEXR, OpenEXR);
const Row kRadiance("textures.hdr", 0.8, OurRadiance, StbImage);
const Row kRadianceOnOneCore("textures.hdr_one_core", 0.8, OnOneCore<OurRadiance>, StbImage);

} // namespace
} // namespace Vyr::Bench
