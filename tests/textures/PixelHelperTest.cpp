/*
 * Checks pixel conversion, average colours, alpha handling, turning, pasting and resampling
 * against small images whose results can be worked out by hand. Many inputs go through AtPageEnd,
 * so a helper that reads even one byte too many faults instead of passing by luck. Resample and
 * Ramp feed single-channel images to the resampler classes directly, and the last test uses those
 * direct results to find out which class ResampleImage picked. Refusals are checked three ways: by
 * the returned flag, by the untouched output and by the messages that MessageLog collects.
 */
#include "textures/TextureFixture.h"
#include "vyr/textures/images/ImageHandlerHelper.h"

#include <sys/mman.h>
#include <unistd.h>

#include <numeric>

namespace Vyr::Test {
namespace {

using namespace Devices;
using namespace Utilities;
using Helper = ImageHandlerHelper;
using testing::Each;
using testing::FloatNear;

ImageDescription Describe(EFormat format, int width, int height, int pitch = 0) {
    // A pitch of 0 stands for tightly packed rows, so 3 pixels of one byte give a pitch of 3.
    // Tests with padded rows pass the pitch themselves.
    return {width, height, 1, format, pitch ? pitch : width * AFormatConvertor::BytesPerPixel(format)};
}

/// A copy of the bytes that ends where a page begins that nobody may read, so that reading past it faults.
class AtPageEnd {
public:
    // Maps two pages and closes the second, then places the bytes so that the last one sits just
    // below the boundary. The bytes must fit in one page, or the copy would start before the
    // mapping. Reads before the first byte are not caught, as they usually stay inside the open
    // page.
    explicit AtPageEnd(const Bytes& bytes) : mPage(static_cast<std::size_t>(sysconf(_SC_PAGESIZE))) {
        mMapping = mmap(nullptr, 2 * mPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        EXPECT_NE(mMapping, MAP_FAILED);
        EXPECT_EQ(mprotect(static_cast<std::uint8_t*>(mMapping) + mPage, mPage, PROT_NONE), 0);
        mData = static_cast<std::uint8_t*>(mMapping) + mPage - bytes.size();
        std::ranges::copy(bytes, mData);
    }
    ~AtPageEnd() { munmap(mMapping, 2 * mPage); }
    // The destructor unmaps the pages, so a copy would unmap them twice.
    AtPageEnd(const AtPageEnd&) = delete;
    AtPageEnd& operator=(const AtPageEnd&) = delete;

    const std::uint8_t* Data() const { return mData; }

private:
    std::size_t mPage;
    void* mMapping;
    std::uint8_t* mData;
};

TEST(PixelHelper, Conversions) {
    // Each converter takes the source size in bytes, not pixels, and returns a new buffer. Wider
    // results are spelled out as little-endian bytes: 0, 0, 0x80, 0x3F is the float 1. In the
    // GrayToRGB16 cases the flag decides the layout: with true, black becomes 0x8000, so the top
    // bit is set whatever the level, while with false white becomes 0xFFDF.
    const struct {
        void* (*convert)(const void*, std::size_t);
        Bytes from, to;
    } cases[] = {
        {Helper::Gray16ToRGB, {0x34, 0x12}, {0x12, 0x12, 0x12, 255}},
        {Helper::R16ToR16G16, {0x34, 0x12}, {0x34, 0x12, 0, 0}},
        {Helper::RGBToRGBA, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 255, 4, 5, 6, 255}},
        {Helper::BGRAToRGBA, {1, 2, 3, 4}, {3, 2, 1, 4}},
        {Helper::BGRAToRGBA32F, {255, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x80, 0x3F, 0, 0, 0, 0}},
        {Helper::RGBToRGB32F, {255}, {0, 0, 0x80, 0x3F}},
        {Helper::GrayToRGB, {9}, {9, 9, 9, 255}},
        {Helper::GrayToR16G16, {9}, {9, 0, 9, 0}},
        {Helper::GrayToR16, {9}, {9, 0}},
        {[](const void* in, std::size_t size) { return Helper::GrayToRGB16(in, size, true); },
         {255, 0},
         {255, 255, 0, 128}},
        {[](const void* in, std::size_t size) { return Helper::GrayToRGB16(in, size, false); },
         {255},
         {0xDF, 0xFF}},
    };
    for (const auto& c : cases) {
        const AtPageEnd from(c.from);
        // The converter hands over its allocation, which VyrDeleter releases at the end of each
        // round. The length of the result is not reported, so the expected bytes decide how much
        // is compared.
        const std::unique_ptr<void, VyrDeleter> result(c.convert(from.Data(), c.from.size()));
        EXPECT_EQ(BytesAt(result.get(), c.to.size()), c.to);
    }
}

TEST(PixelHelper, AverageColors) {
    // One blue and one black pixel, each on a padded row.
    const AtPageEnd pixels({255, 0, 0, 255, 99, 0, 0, 0, 255, 99});
    // The pitch of 5 skips the 99 that ends each row. Were the padding read as pixels, the second
    // row would start one byte early and the mean would shift.
    EXPECT_EQ(Helper::GetAverageColor2D(Describe(EFORMAT_B8G8R8A8, 1, 2, 5), pixels.Data(), false),
              vec4<float>(0, 0, 0.5f, 0));
    // The same bytes read with red first put 255 and 0 in x. Their mean in linear light is 0.5,
    // which is 0.73536 once encoded as sRGB again, not the 0.5 that a plain mean gives.
    EXPECT_NEAR(Helper::GetAverageColor2D(Describe(EFORMAT_R8G8B8X8, 1, 2, 5), pixels.Data(), true).x,
                0.73536f, 1e-4f);
    // A format that cannot be averaged yields a zero vector.
    EXPECT_EQ(Helper::GetAverageColor2D(Describe(EFORMAT_R8_UNORM, 1, 1), pixels.Data(), false),
              vec4<float>());
    // A grey level has no alpha to average.
    EXPECT_EQ(Helper::GetAverageColor2D(Describe(EFORMAT_L8, 1, 2, 5), pixels.Data(), false),
              vec4<float>(0.5f, 0.5f, 0.5f, 0));

    // Linear light is summed in 12 bits, each value rounded down.
    const auto twelveBits = [](int value) {
        // Repeats the expected arithmetic for one pixel: decode to linear, cut to a whole number
        // of 4095ths, encode again. Level 76 is about 295.95 steps and must become 295, which
        // rounding to nearest would miss; level 200 is about 2365.2 and becomes 2365 either way.
        const double linear = SRGBToLinear(value / 255.0);
        const double stored = std::floor(4095 * linear) / 4095;
        return stored <= 0.0031308 ? stored * 12.92 : 1.055 * std::pow(stored, 1 / 2.4) - 0.055;
    };
    for (const std::uint8_t value : {std::uint8_t{76}, std::uint8_t{200}}) {
        EXPECT_NEAR(Helper::GetAverageColor2D(Describe(EFORMAT_L8, 1, 1), &value, true).x, twelveBits(value),
                    2e-6)
            << int{value};
    }

    // 1100 * 1000 is 1,100,000 pixels, just over 2^20 = 1,048,576, so this takes the path that
    // averages row by row.
    const Bytes large(1100 * 1000, 128);
    EXPECT_NEAR(Helper::GetAverageColor2D(Describe(EFORMAT_L8, 1100, 1000), large.data(), true).y,
                128 / 255.0f, 1e-3f);
    // Only in linear light, and only past 2^20 pixels, is each row's mean rounded before they are summed:
    // levels 1 and 0 average to half of the least linear step, or to a whole one.
    Bytes alternating(1100 * 1000);
    // The width of 1100 is even, so each row holds as many ones as zeros and has the same mean.
    // Level 1 is about 1.24 linear steps and is stored as 1.
    for (std::size_t i = 0; i < alternating.size(); i += 2) {
        alternating[i] = 1;
    }
    // Half a step is 0.5 / 4095 in linear light, low enough for the straight part of the sRGB
    // curve, where encoding is a multiplication by 12.92.
    const float halfStep = 12.92f * 0.5f / 4095;
    // Size, whether to average in linear light, and the expected level. 1024 x 1024 is exactly
    // 2^20 pixels and still gives the half step, so the row path starts above that count, not at
    // it.
    const std::tuple<vec2<int>, bool, float> kRounding[] = {{{1100, 1000}, true, 2 * halfStep},
                                                            {{1100, 1000}, false, 0.5f / 255},
                                                            {{1024, 1024}, true, halfStep},
                                                            {{2, 1}, true, halfStep}};
    for (const auto& [size, srgb, expected] : kRounding) {
        EXPECT_NEAR(
            Helper::GetAverageColor2D(Describe(EFORMAT_L8, size.x, size.y), alternating.data(), srgb).x,
            expected, 1e-7f)
            << size.x << " x " << size.y << (srgb ? " in linear light" : "");
    }
}

TEST(PixelHelper, Alpha) {
    const Bytes pixels = {9, 9, 9, 255, 64, 64, 200, 128, 5, 6, 7, 0};
    // Reports the flags for the first count pixels, as transparent (an alpha of 0) and then
    // translucent (an alpha between the ends). The pixels have alphas 255, 128 and 0, so each
    // longer run adds one kind.
    const auto kinds = [&](int count) {
        std::pair<bool, bool> found;
        const AtPageEnd guarded(Bytes(pixels.begin(), pixels.begin() + 4 * count));
        EXPECT_TRUE(Helper::GetAlphaInfor(Describe(EFORMAT_B8G8R8A8, count, 1), guarded.Data(), found.first,
                                          found.second));
        return found;
    };
    EXPECT_EQ(kinds(1), std::pair(false, false));
    EXPECT_EQ(kinds(2), std::pair(false, true));
    EXPECT_EQ(kinds(3), std::pair(true, true));
    // Only four bytes with alpha last are looked at, and only those whose alpha counts are divided by it.
    const std::tuple<EFormat, bool, bool> kFormats[] = {
        {EFORMAT_R8G8B8A8_UNORM, true, true}, {EFORMAT_R8G8B8A8_UINT, true, false},
        {EFORMAT_B8G8R8A8, true, true},       {EFORMAT_R8G8B8X8, false, true},
        {EFORMAT_B8G8R8X8, false, true},      {EFORMAT_R32_FLOAT, false, false}};
    // Each colour becomes colour * 255 / alpha, rounded down and held at 255: 64 at alpha 128 is
    // 127.5 and gives 127, while 200 would be 398 and gives 255. A pixel of alpha 0 is cleared,
    // which also avoids a division by zero.
    const Bytes kDivided = {9, 9, 9, 255, 127, 127, 255, 128, 0, 0, 0, 0};
    for (const auto& [format, measured, divided] : kFormats) {
        bool transparent = false, translucent = false;
        EXPECT_EQ(Helper::GetAlphaInfor(Describe(format, 3, 1), pixels.data(), transparent, translucent),
                  measured)
            << format;
        // The three pixels contain both kinds, so a measured format must raise both flags, and a
        // refused one must leave both false.
        EXPECT_EQ(std::pair(transparent, translucent), std::pair(measured, measured)) << format;
        // The division works in place, so every format starts from a fresh copy.
        Bytes divides = pixels;
        EXPECT_EQ(Helper::GetColorBeforeAlphaPremultiplied(Describe(format, 3, 1), divides.data()), divided)
            << format;
        EXPECT_EQ(divides, divided ? kDivided : pixels) << format;
    }
    // A host's helper may divide directly, but only pixels of four bytes.
    struct HostHelper : Helper {
        using Helper::GetColorBeforeAlphaPremultipliedR8G8B8A8;
    };
    MessageLog log;
    Bytes floats = pixels;
    EXPECT_FALSE(HostHelper::GetColorBeforeAlphaPremultipliedR8G8B8A8(Describe(EFORMAT_R32_FLOAT, 3, 1),
                                                                      floats.data()));
    EXPECT_EQ(floats, pixels);
    EXPECT_THAT(log.Take(),
                ElementsAre("Currently not supported format in GetColorBeforeAlphaPremultipliedR8G8B8A8"));
}

TEST(PixelHelper, TurnsAndPastes) {
    using enum EDataOrientation;
    const Bytes image = {1, 2, 3, 4, 5, 6};
    const AtPageEnd guarded(image);
    // The image is 1 2 3 over 4 5 6. Going from left to right mirrors each row, going from bottom
    // to top swaps the rows, and changing both reverses all six bytes.
    const std::tuple<EDataOrientation, EDataOrientation, Bytes> cases[] = {
        {TopRight, TopRight, image},
        {BottomLeft, BottomRight, {3, 2, 1, 6, 5, 4}},
        {BottomRight, TopRight, {4, 5, 6, 1, 2, 3}},
        {TopRight, BottomLeft, {6, 5, 4, 3, 2, 1}}};
    Bytes out(6);
    for (const auto& [from, to, expected] : cases) {
        EXPECT_TRUE(
            Helper::ConvertDataOrientation(Describe(EFORMAT_L8, 3, 2), guarded.Data(), from, to, out.data()));
        EXPECT_EQ(out, expected);
    }

    // Copies the 2 x 2 block that starts at column 1 of the source into a target 2 wide and 3
    // high, at row y.
    const auto paste = [&](EFormat format, int y) {
        return Helper::Past(guarded.Data(), format, {3, 2}, 3, 1, 0, 2, 2, out.data(), {2, 3}, 2, 0, y);
    };
    out.assign(6, 0);
    EXPECT_TRUE(paste(EFORMAT_A8, 1));
    // Rows 2 and 3 would be needed, but the target ends at row 2. The paste is refused as a whole
    // rather than clipped, as the check of out below shows.
    EXPECT_FALSE(paste(EFORMAT_A8, 2));
    MessageLog log;
    EXPECT_FALSE(paste(EFORMAT_R8_SNORM, 0));
    EXPECT_FALSE(paste(EFORMAT_D16, 0));
    EXPECT_THAT(log.Take(), ElementsAre("Currently not supported", "Raster format not supported",
                                        "Currently not supported"));
    // Still the result of the one accepted paste: the block 2 3 over 5 6 in the lower two rows.
    EXPECT_THAT(out, ElementsAre(0, 0, 2, 3, 5, 6));

    // Floats of 32 bits are copied as they stand; half floats and 16-bit integers are not.
    const float value = 1.5f;
    float pasted = 0;
    for (const auto& [format, pastes] :
         {std::pair(EFORMAT_R32_FLOAT, true), std::pair(EFORMAT_D32_FLOAT, true),
          std::pair(EFORMAT_R16_FLOAT, false), std::pair(EFORMAT_R16_UNORM, false)}) {
        EXPECT_EQ(Helper::Past(&value, format, {1, 1}, 4, 0, 0, 1, 1, &pasted, {1, 1}, 4, 0, 0), pastes)
            << format;
    }
    // The refused formats come last in the loop, so this also shows that they wrote nothing over
    // the value.
    EXPECT_EQ(pasted, 1.5f);
    EXPECT_THAT(log.Take(), ElementsAre("Currently not supported", "Currently not supported"));
}

// Resamples a tightly packed image of one channel. Channel has to be a byte or a 32-bit float,
// since any size other than one byte is announced as Float32.
template <class Channel>
std::vector<Channel> Resample(IImageResampler&& resampler, const std::vector<Channel>& image, vec2<int> from,
                              vec2<int> to) {
    constexpr int kBytes = sizeof(Channel);
    std::vector<Channel> result(to.x * to.y);
    EXPECT_TRUE(resampler.Resample(image.data(), from, from.x * kBytes, kBytes,
                                   kBytes == 1 ? EChannelType::UInt8 : EChannelType::Float32, result.data(),
                                   to, to.x * kBytes));
    return result;
}

// Each pixel holds its own index, so the output of a resampler shows directly which source
// position it came from.
template <class Channel>
std::vector<Channel> Ramp(int count) {
    std::vector<Channel> ramp(count);
    std::iota(ramp.begin(), ramp.end(), Channel{});
    return ramp;
}

TEST(Resamplers, PickPixels) {
    // The byte row reaches both ends, with the middle at 4.5 going up to 5. The float column below
    // instead matches i * 10 / 3 rounded down, 6.67 becoming 6, where ScaleResampler rounds to
    // nearest and takes 7.
    EXPECT_THAT(Resample(NearestNeighborResampler(), Ramp<std::uint8_t>(10), {10, 1}, {3, 1}),
                ElementsAre(0, 5, 9));
    EXPECT_THAT(Resample(NearestNeighborResampler(), Ramp<float>(10), {1, 10}, {1, 3}), ElementsAre(0, 3, 6));
    EXPECT_THAT(Resample(ScaleResampler(), Ramp<float>(10), {10, 1}, {3, 1}), ElementsAre(0, 3, 7));
    // Nine to twenty: sample i takes the source sample nearest i * 9 / 20, so that 0.45 still goes down,
    // and the last is held at the far edge.
    EXPECT_THAT(Resample(ScaleResampler(), Ramp<float>(9), {9, 1}, {20, 1}),
                ElementsAre(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 6, 6, 7, 7, 8, 8, 8));
}

TEST(Resamplers, FiltersReproduceARamp) {
    const std::vector<float> bilinear = Resample(BILINEARResampler(), Ramp<float>(30), {1, 30}, {1, 60});
    const std::vector<float> cubic = Resample(MitchellResampler(), Ramp<float>(30), {30, 1}, {60, 1});
    // Pixels near the ends are left out, because there the filters run past the image and the ramp
    // bends.
    for (int i = 4; i < 55; ++i) {
        EXPECT_NEAR(bilinear[i], i / 2.0f, 1e-4f);
        // Dividing by pixel 20 cancels any constant gain, so only the straightness of the cubic
        // result is checked, not its level.
        EXPECT_NEAR(cubic[i] / cubic[20], i / 20.0f, 1e-4f);
    }
    EXPECT_THAT(Resample(BILINEARResampler(), Bytes(25, 255), {5, 5}, {9, 7}), Each(253));
    // A plane over both axes, which the filter reproduces away from the edges.
    std::vector<float> plane(8 * 8);
    // The column counts ones and the row counts tens, so a mix-up of the axes shows. At twice the
    // size, pixel (5, 6) must be 2.5 + 30 = 32.5.
    for (int i = 0; i < 64; ++i) {
        plane[i] = static_cast<float>(i % 8 + 10 * (i / 8));
    }
    const std::vector<float> larger = Resample(BILINEARResampler(), plane, {8, 8}, {16, 16});
    for (int y = 2; y < 14; ++y) {
        for (int x = 2; x < 14; ++x) {
            EXPECT_NEAR(larger[16 * y + x], x / 2.0f + 10 * y / 2.0f, 1e-4f) << x << ", " << y;
        }
    }
    EXPECT_THAT(Resample(BILINEARResampler(), Bytes{0, 200, 200, 200}, {4, 1}, {9, 1})[1], 99);
}

// The channels of a pixel are filtered one by one, each as an image of its own would be.
TEST(Resamplers, FilterEachChannelOnItsOwn) {
    constexpr int kChannels = 4;
    // One axis grows and the other shrinks, so both directions are filtered in a single call.
    const vec2<int> from(8, 6), to(13, 5);
    const Bytes pixels = RandomBytes(kChannels * from.x * from.y);
    // The argument serves only to deduce the resampler's type; each call makes new objects of it.
    // ASSERT_TRUE leaves just this lambda, so the other resamplers are still checked.
    const auto check = [&]<class Resampler>(Resampler) {
        Bytes result(kChannels * to.x * to.y);
        ASSERT_TRUE(Resampler().Resample(pixels.data(), from, kChannels * from.x, kChannels,
                                         EChannelType::UInt8, result.data(), to, kChannels * to.x));
        for (int channel = 0; channel < kChannels; ++channel) {
            Bytes plane, expected;
            // Picks one channel out of the interleaved pixels. Filtering it alone must match the
            // same channel of the four-channel result byte for byte.
            for (std::size_t i = channel; i < pixels.size(); i += kChannels) {
                plane.push_back(pixels[i]);
            }
            for (std::size_t i = channel; i < result.size(); i += kChannels) {
                expected.push_back(result[i]);
            }
            EXPECT_EQ(Resample(Resampler(), plane, from, to), expected)
                << typeid(Resampler).name() << ", channel " << channel;
        }
    };
    check(MitchellResampler());
    check(BILINEARResampler());
    check(NearestNeighborResampler());
    check(ScaleResampler());
}

TEST(Resamplers, RefuseImagesWithoutPixelsAndChannelsTheyCannotFilter) {
    const Bytes pixels(16, 7);
    Bytes result(16, 0);
    // Source size, target size and channel type. The first four have one side of zero; the last
    // has good sizes but 16-bit channels.
    const std::tuple<vec2<int>, vec2<int>, EChannelType> kRefused[] = {
        {{0, 4}, {4, 4}, EChannelType::UInt8},
        {{4, 0}, {4, 4}, EChannelType::UInt8},
        {{4, 4}, {0, 4}, EChannelType::UInt8},
        {{4, 4}, {4, 0}, EChannelType::Float32},
        {{4, 4}, {2, 2}, EChannelType::UInt16}};
    const auto refuses = [&]<class Resampler>(Resampler) {
        for (const auto& [from, to, type] : kRefused) {
            EXPECT_FALSE(Resampler().Resample(pixels.data(), from, 4, 1, type, result.data(), to, 4))
                << typeid(Resampler).name() << ", " << from.x << " x " << from.y << " to " << to.x << " x "
                << to.y;
        }
    };
    MessageLog log;
    refuses(MitchellResampler());
    refuses(BILINEARResampler());
    refuses(NearestNeighborResampler());
    refuses(ScaleResampler());
    EXPECT_THAT(result, Each(0));
    // Twenty refused calls leave only four messages, so most refusals are silent.
    EXPECT_THAT(log.Take(), ElementsAre("Currently not supported", "Currently not supported",
                                        "Currently not supported", "Currently not supported"));
}

TEST(Resamplers, MitchellKeepsAConstantImageUpToItsEdges) {
    // Covers growing, shrinking, a 2 x 2 source and a reduction to a single pixel. Near an edge
    // part of the kernel falls outside the image, so the constant survives only if the weights
    // that remain still add up to one.
    const std::pair<vec2<int>, vec2<int>> cases[] = {
        {{8, 8}, {31, 20}}, {{40, 32}, {10, 4}}, {{2, 2}, {7, 7}}, {{4, 4}, {1, 1}}};
    for (const auto& [from, to] : cases) {
        EXPECT_THAT(Resample(MitchellResampler(), std::vector(from.x * from.y, 2.0f), from, to),
                    Each(FloatNear(2, 1e-3f)));
        EXPECT_THAT(Resample(MitchellResampler(), Bytes(from.x * from.y, 200), from, to), Each(200));
    }
}

TEST(Resamplers, AreChosenBySizeAndFilter) {
    using enum EImageFilterType;
    const Bytes image = RandomBytes(64 * 64);
    // True only if ResampleImage succeeds and its bytes equal those of the expected class. Random
    // pixels matter here: on a flat image different resamplers could agree and hide a wrong
    // choice. Only the first from * from bytes of the image are used.
    const auto chooses = [&](IImageResampler&& expected, EImageFilterType filter, int from, int to) {
        Bytes result(to * to);
        const vec2<int> fromSize(from), toSize(to);
        return Helper::ResampleImage(image.data(), fromSize, from, EFORMAT_L8, filter, result.data(), toSize,
                                     to) &&
               result == Resample(std::move(expected), image, fromSize, toSize);
    };
    EXPECT_TRUE(chooses(ScaleResampler(), NearestNeighbor, 3, 7));
    EXPECT_TRUE(chooses(NearestNeighborResampler(), NearestNeighbor, 40, 10));
    // The same reduction to a quarter is filtered below when it goes from 64 to 16, so the ratio
    // alone does not decide.
    EXPECT_TRUE(chooses(ScaleResampler(), Bilinear, 40, 10));
    // For Mitchell, moderate changes go to ScaleResampler: 64 to 32 is a factor of 0.5 and 40 to
    // 59 is 1.475. The limits themselves, 0.38 and 1.5, are already filtered.
    EXPECT_TRUE(chooses(ScaleResampler(), Mitchell, 64, 32));
    EXPECT_TRUE(chooses(BILINEARResampler(), Bilinear, 64, 16));
    EXPECT_TRUE(chooses(MitchellResampler(), Mitchell, 64, 16));
    EXPECT_TRUE(chooses(MitchellResampler(), Mitchell, 8, 100));
    EXPECT_TRUE(chooses(MitchellResampler(), Mitchell, 4, 100)) << "the smallest source that is filtered";
    EXPECT_TRUE(chooses(MitchellResampler(), Mitchell, 40, 60)) << "enlarged by exactly a half";
    EXPECT_TRUE(chooses(MitchellResampler(), Mitchell, 50, 19)) << "reduced to exactly 0.38";
    EXPECT_TRUE(chooses(ScaleResampler(), Mitchell, 40, 59));
    EXPECT_FALSE(chooses(ScaleResampler(), Mitchell, 8, 8));
}

} // namespace
} // namespace Vyr::Test
