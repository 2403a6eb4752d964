/*
 * Checks what `ADeviceCaps` derives from a device's answers: the feature level, the closest or the
 * best format, and the capability file, written and read. `MemoryDeviceCaps` takes its answers
 * from a `SimulatedCaps` that a test fills in, so limits and missing formats can be set at will.
 * The level tests start from the minimal features of a level, the format tests from a set of
 * missing formats. The file tests derive from `SystemTest` and share a scratch folder and the two
 * structures that a file is read into.
 */
#include "common/memory/MemoryDeviceCaps.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"

namespace Vyr::Test {
namespace {

using namespace Devices;

// Puts the features into an otherwise default set of answers, so the result depends on them alone.
EFeatureLevel LevelOf(const FeatureDesc& features) {
    SimulatedCaps answers;
    answers.features = features;
    return MemoryDeviceCaps(answers).SupportsFeatureLevel();
}

TEST(DeviceCaps, TheLevelIsTheHighestReachedWithoutAGap) {
    using enum EFeatureLevel;
    for (const EFeatureLevel level :
         {Null, Level2_0, Level2_1, Level3_0, Level3_1, Level4_0, Level4_1, Level4_5, Level5_0, Level5_1}) {
        // The minimum of a level has to reach that level and fall short of the next, so
        // neighbouring levels must differ in something that is tested.
        EXPECT_EQ(LevelOf(ADeviceCaps::MinimalFeatures(level)), level);
    }

    // A stage's limits hold when each of them does.
    const ShaderDesc pixel4 = ADeviceCaps::MinimalFeatures(Level4_0).Shader(EShaderType::Pixel),
                     pixel5 = ADeviceCaps::MinimalFeatures(Level5_0).Shader(EShaderType::Pixel);
    // Both directions are asked, because `>=` has to hold limit by limit: of two stages that each
    // lead in one limit, neither is `>=` the other.
    EXPECT_TRUE(pixel5 >= pixel4);
    EXPECT_FALSE(pixel4 >= pixel5);
    EXPECT_TRUE(pixel4 == ADeviceCaps::MinimalFeatures(Level4_0).Shader(EShaderType::Pixel));
    // One texture fewer, with all other limits alike, is enough to spoil both the equality and the
    // `>=`; the other way round `>=` still holds.
    ShaderDesc fewerTextures = pixel5;
    --fewerTextures.Textures;
    EXPECT_FALSE(fewerTextures == pixel5);
    EXPECT_FALSE(fewerTextures >= pixel5);
    EXPECT_TRUE(pixel5 >= fewerTextures);
    ShaderDesc otherExtra = pixel5;
    otherExtra.ExtraCount += 5;
    EXPECT_TRUE(otherExtra == pixel5) << "the back-end's count is not compared";

    // Each case weakens one entry of the highest level's minimum. The expected level is the last
    // one before the first that fails: 15 pixel textures are too few for level 3_0, which leaves
    // 2_1, although the remaining entries would do for 5_1.
    const struct {
        // A lambda without captures converts to this plain function pointer.
        void (*weaken)(FeatureDesc&);
        EFeatureLevel level;
    } kCases[] = {
        {[](FeatureDesc& f) { f.ShortIndex = true; }, Level2_1},
        {[](FeatureDesc& f) { f.CubeTexture.NonPowOfTwoSize = false; }, Level3_0},
        {[](FeatureDesc& f) { f.TargetsDifferentFormats = false; }, Level3_1},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Geometry).Version = 4.05f; }, Level4_1},
        {[](FeatureDesc& f) { f.RequiredFlagA = -1; }, Level5_1},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Hull) = {}; }, Level5_1},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Pixel).ConstSlots = 13; }, Level4_0},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Vertex).ConstsPerSlot = 4000; }, Level3_1},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Pixel).Instructions = 20000; }, Level4_0},
        {[](FeatureDesc& f) { f.Shader(EShaderType::Pixel).Textures = 15; }, Level2_1},
        {[](FeatureDesc& f) { f.ExtraLimitB = 2048; }, Level2_1},
        {[](FeatureDesc& f) { f.MaxUAVs = 63; }, Level5_0},
        {[](FeatureDesc& f) { f.MaxTargets = 7; }, Level3_1},
        {[](FeatureDesc& f) { f.RequiredFlagC = false; }, Level3_1},
        {[](FeatureDesc& f) { f.RequiredFlagB = false; }, Level2_0},
        {[](FeatureDesc& f) { f.ExtraLimitA = 8; }, Level2_1},
        {[](FeatureDesc& f) { f.ExtraLimitA = 7; }, Level2_0},
        {[](FeatureDesc& f) { f.ExtraLimitB = 2047; }, Level2_0},
        {[](FeatureDesc& f) { f.MaxMultiSampleCount = 4; }, Level4_0},
        {[](FeatureDesc& f) { f.MaxClipPlanes = 6; }, Level4_0},
        {[](FeatureDesc& f) { f.MaxStreams = 16; }, Level4_1},
        {[](FeatureDesc& f) { f.MaxStreams = 8; }, Level2_1},
        {[](FeatureDesc& f) { f.MaxVertexIndex = 65534; }, Level2_1},
        {[](FeatureDesc& f) { f.MaxClipPlanes = 0; }, Level2_1},
        {[](FeatureDesc& f) { f.RequiredFlagA = 0; }, Level2_1},
        {[](FeatureDesc& f) { f.MaxTexcoords = 16; }, Level4_1},
        {[](FeatureDesc& f) { f.MaxPrimitives = 11184810; }, Level5_0},
    };
    for (const auto& c : kCases) {
        // A fresh copy for each case, so that the changes do not add up.
        FeatureDesc features = ADeviceCaps::MinimalFeatures(Level5_1);
        // `MaxStreams` shows two steps: 16 is short of the 32 that level 4_5 asks for and leaves
        // 4_1, while 8 is short of the 16 for level 3_0 and leaves 2_1. A `RequiredFlagA` of -1
        // still counts as set; only 0 lowers the level.
        c.weaken(features);
        EXPECT_EQ(LevelOf(features), c.level) << "case " << &c - kCases;
    }

    SimulatedCaps withoutHalfFloats;
    // Formats count as well as limits: with this one missing, the level stops short of 4_0
    // whatever the other answers say.
    withoutHalfFloats.missingFormats.set(EFORMAT_R16_FLOAT);
    EXPECT_EQ(MemoryDeviceCaps(withoutHalfFloats).SupportsFeatureLevel(), Level3_1);
}

// The least that each level asks of the counts and flags, as stored capability files and back-ends read it.
TEST(DeviceCaps, EachLevelAsksForItsOwnMinima) {
    using enum EFeatureLevel;
    // The columns of the table below follow this order, so a level put in here needs a new column
    // at the same place in each row.
    constexpr EFeatureLevel kLevels[] = {Level2_0, Level2_1, Level3_0, Level3_1, Level4_0,
                                         Level4_1, Level4_5, Level5_0, Level5_1};
    // The largest `int` of 32 bits; a level that asks for it accepts no smaller limit.
    constexpr int kMax = 2147483647;
    const struct {
        const char* what;
        // Brings flags, counts and versions down to one `int`, so that they fit one table.
        // Versions are multiplied by 100 and rounded, since a `float` does not hold 4.01 exactly
        // and a plain cast could cut the product to 400.
        int (*of)(const FeatureDesc&);
        // The size has to match `kLevels`. A row with fewer than nine numbers still compiles, and
        // its last columns are then 0.
        std::array<int, 9> minima;
    } kRows[] = {
        {"ShortIndex", [](const FeatureDesc& f) { return int(f.ShortIndex); }, {1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"MaxVertexIndex",
         [](const FeatureDesc& f) { return f.MaxVertexIndex; },
         {65534, 65534, 1048575, 1048575, 33554432, 33554432, 33554432, 33554432, kMax}},
        {"MaxPrimitives",
         [](const FeatureDesc& f) { return f.MaxPrimitives; },
         {65535, 65535, 1048575, 1048575, 11184810, 11184810, 11184810, 11184810, kMax}},
        {"MaxStreams", [](const FeatureDesc& f) { return f.MaxStreams; }, {8, 8, 16, 16, 16, 16, 32, 32, 32}},
        {"PixelShader_Version, in hundredths",
         [](const FeatureDesc& f) { return int(std::lround(f.Shader(EShaderType::Pixel).Version * 100)); },
         {200, 200, 300, 300, 400, 401, 410, 500, 500}},
        {"HullShader_Version, in hundredths",
         [](const FeatureDesc& f) { return int(std::lround(f.Shader(EShaderType::Hull).Version * 100)); },
         {0, 0, 0, 0, 0, 0, 0, 500, 500}},
        {"MaxTexcoords",
         [](const FeatureDesc& f) { return f.MaxTexcoords; },
         {8, 8, 8, 8, 8, 16, 32, 32, 32}},
        {"MaxClipPlanes", [](const FeatureDesc& f) { return f.MaxClipPlanes; }, {0, 0, 6, 6, 6, 8, 8, 8, 8}},
        {"NormalTexture width",
         [](const FeatureDesc& f) { return f.NormalTexture.MaxWidth; },
         {2048, 2048, 4096, 4096, 8192, 8192, 8192, 16384, 16384}},
        {"NormalTexture depth",
         [](const FeatureDesc& f) { return f.NormalTexture.MaxDepth; },
         {1, 1, 1, 1, 512, 512, 512, 2048, 2048}},
        {"CubeTexture height",
         [](const FeatureDesc& f) { return f.CubeTexture.MaxHeight; },
         {2048, 2048, 4096, 4096, 8192, 8192, 8192, 16384, 16384}},
        {"VolumeTexture depth",
         [](const FeatureDesc& f) { return f.VolumeTexture.MaxDepth; },
         {256, 256, 256, 256, 2048, 2048, 2048, 2048, 2048}},
        {"NonPowOfTwoSize",
         [](const FeatureDesc& f) { return int(f.VolumeTexture.NonPowOfTwoSize); },
         {0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"MaxTargets", [](const FeatureDesc& f) { return f.MaxTargets; }, {1, 1, 4, 4, 8, 8, 8, 8, 8}},
        {"float formats as textures",
         [](const FeatureDesc& f) {
             // The pointer to member serves as the predicate: the entries with this flag set are
             // counted, so the row checks how many formats have it and not which.
             return int(std::ranges::count_if(f.FloatFormats, &FPFormatDesc::Usage8));
         },
         {0, 4, 5, 5, 6, 6, 6, 6, 6}},
        {"float formats as targets",
         [](const FeatureDesc& f) {
             // The same count for another flag: one format from level 3_0 on, six from 4_0 on.
             return int(std::ranges::count_if(f.FloatFormats, &FPFormatDesc::Usage1));
         },
         {0, 0, 1, 1, 6, 6, 6, 6, 6}},
        {"MaxUAVs", [](const FeatureDesc& f) { return f.MaxUAVs; }, {0, 0, 0, 0, 0, 0, 0, 8, 64}},
        {"TargetsDifferentFormats",
         [](const FeatureDesc& f) { return int(f.TargetsDifferentFormats); },
         {0, 0, 0, 0, 1, 1, 1, 1, 1}},
        {"MaxMultiSampleCount",
         [](const FeatureDesc& f) { return f.MaxMultiSampleCount; },
         {1, 1, 1, 1, 1, 8, 8, 8, 8}},
        {"RequiredFlagA", [](const FeatureDesc& f) { return f.RequiredFlagA; }, {0, 0, 1, 1, 1, 1, 1, 1, 1}},
        {"ExtraLimitA",
         [](const FeatureDesc& f) { return f.ExtraLimitA; },
         {1, 8, 16, 16, 16, 16, 16, 16, 16}},
        {"ExtraLimitB",
         [](const FeatureDesc& f) { return f.ExtraLimitB; },
         {0, 2048, 4096, 4096, 8192, 8192, 8192, 16384, 16384}},
        {"RequiredFlagB",
         [](const FeatureDesc& f) { return int(f.RequiredFlagB); },
         {0, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"RequiredFlagC",
         [](const FeatureDesc& f) { return int(f.RequiredFlagC); },
         {0, 0, 0, 0, 1, 1, 1, 1, 1}},
    };
    for (const auto& row : kRows) {
        for (std::size_t i = 0; i < std::size(kLevels); ++i) {
            // A failure names the row and the column, counted from 0: "at 4" is `Level4_0`.
            EXPECT_EQ(row.of(ADeviceCaps::MinimalFeatures(kLevels[i])), row.minima[i])
                << row.what << " at " << i;
        }
    }
}

TEST(DeviceCaps, AMissingFormatGetsTheClosestSubstitute) {
    // Loss is weighed first and size second. For `EFORMAT_R32_FLOAT`, `EFORMAT_R16G16_FLOAT` would
    // lose half the bits of the red channel; of the two formats that lose nothing, the one of 64
    // bits beats the one of 128.
    const struct {
        const char* what;
        EFormat wanted;
        // The order within this list has no effect, as each entry only clears a mark in
        // `missingFormats`. The first of equals is therefore the first in the order in which the
        // caps search, not the first listed here.
        std::vector<EFormat> present;
        EFormat expected;
    } kCases[] = {
        {"itself", EFORMAT_R32_FLOAT, {EFORMAT_R32_FLOAT, EFORMAT_R32G32_FLOAT}, EFORMAT_R32_FLOAT},
        {"the smallest without loss",
         EFORMAT_R32_FLOAT,
         {EFORMAT_R16G16_FLOAT, EFORMAT_R32G32B32A32_FLOAT, EFORMAT_R32G32_FLOAT},
         EFORMAT_R32G32_FLOAT},
        {"the fewest bits, whichever channels hold them",
         EFORMAT_R8_UNORM,
         {EFORMAT_R16G16_UNORM, EFORMAT_B8G8R8X8},
         EFORMAT_B8G8R8X8},
        {"the fewest bits, alpha counted",
         EFORMAT_R8_UNORM,
         {EFORMAT_R8G8B8A8_UNORM, EFORMAT_B8G8R8X8},
         EFORMAT_B8G8R8X8},
        {"the first of equals",
         EFORMAT_B8G8R8X8,
         {EFORMAT_B8G8R8A8, EFORMAT_R8G8B8A8_UNORM},
         EFORMAT_R8G8B8A8_UNORM},
        {"the first of equal losses",
         EFORMAT_R8G8B8A8_UNORM,
         {EFORMAT_B8G8R8X8, EFORMAT_R8G8B8X8},
         EFORMAT_B8G8R8X8},
        {"the least loss", EFORMAT_R16G16_FLOAT, {EFORMAT_R32_FLOAT, EFORMAT_R16_FLOAT}, EFORMAT_R32_FLOAT},
        {"the least loss of several",
         EFORMAT_R8G8B8A8_UNORM,
         {EFORMAT_R16G16_UNORM, EFORMAT_R10G10B10A2_UNORM, EFORMAT_B8G8R8X8},
         EFORMAT_R10G10B10A2_UNORM},
        {"no other kind", EFORMAT_R8_UNORM, {EFORMAT_R32_FLOAT}, EFORMAT_UNKNOWN},
        {"none for blocks", EFORMAT_BC7_UNORM, {EFORMAT_BC7_UNORM_SRGB, EFORMAT_B8G8R8A8}, EFORMAT_UNKNOWN},
        {"depth is no texture", EFORMAT_D24S8, {EFORMAT_D24S8, EFORMAT_R24G8}, EFORMAT_UNKNOWN},
    };
    for (const auto& [what, wanted, present, expected] : kCases) {
        SimulatedCaps answers;
        // Everything is missing at first and only the listed formats come back, so no other format
        // can be the answer.
        answers.missingFormats.set();
        for (const EFormat format : present) {
            answers.missingFormats.reset(format);
        }
        // Where nothing fits, the answer is `EFORMAT_UNKNOWN`: a float format does not stand in
        // for a normalized one, nor a plain format for a compressed block, and a depth format is
        // refused as a texture even where the device has it.
        EXPECT_EQ(MemoryDeviceCaps(answers).GetCompatibleFormat(wanted, ERasterUsage::Texture), expected)
            << what;
    }
}

// The best of a list is the first that the device has, with the samples asked for.
TEST(DeviceCaps, TheBestFormatIsTheFirstOfTheListThatTheDeviceHas) {
    SimulatedCaps answers;
    answers.missingFormats.set(EFORMAT_R32G32B32A32_FLOAT);
    const MemoryDeviceCaps caps(answers);
    const EFormat kList[] = {EFORMAT_R32G32B32A32_FLOAT, EFORMAT_R16G16B16A16_FLOAT, EFORMAT_R8G8B8A8_UNORM};
    // The first entry is missing, so the second wins, and the third is not preferred for being
    // smaller.
    EXPECT_EQ(caps.BestFormat(3, kList, ERasterUsage::Texture, 1, 0), EFORMAT_R16G16B16A16_FLOAT);
    // The count limits the search: with 1, only the missing format is looked at, though the array
    // goes on.
    EXPECT_EQ(caps.BestFormat(1, kList, ERasterUsage::Texture, 1, 0), EFORMAT_UNKNOWN);
    // With 64 as the last argument no format of the list will do, so it is not enough that a
    // format is present.
    EXPECT_EQ(caps.BestFormat(3, kList, ERasterUsage::RenderTarget, 1, 64), EFORMAT_UNKNOWN);
    // A list of no entries gives the same answer as a list without a match.
    EXPECT_EQ(caps.BestFormat(0, kList, ERasterUsage::Texture, 1, 0), EFORMAT_UNKNOWN);
}

TEST(DeviceCaps, OneRequestNeverGetsTheAnswerToAnother) {
    // One object answers all the requests below, so an answer that it kept and gave out for a
    // different request would show.
    const MemoryDeviceCaps caps({});
    for (const int samples : {0, 1}) {
        // Walks the values of the enumeration between these two formats; each of them is there and
        // must come back as itself.
        for (int value = EFORMAT_R8G8B8A8_UNORM; value <= EFORMAT_R8G8B8X8; ++value) {
            const auto format = static_cast<EFormat>(value);
            EXPECT_EQ(
                caps.GetCompatibleFormat(format, ERasterUsage::Texture | ERasterUsage::Dynamic, samples),
                format);
            // Differs from the request before it only in the `Dynamic` flag.
            EXPECT_EQ(caps.GetCompatibleFormat(format, ERasterUsage::Texture, samples), format);
        }
    }
    EXPECT_EQ(caps.GetCompatibleFormat(EFORMAT_B8G8R8A8, ERasterUsage::RenderTarget, 2, 0), EFORMAT_B8G8R8A8);
    // This request and the next differ from the one just answered only in their last two
    // arguments. Both must be refused and not get the earlier answer.
    EXPECT_EQ(caps.GetCompatibleFormat(EFORMAT_B8G8R8A8, ERasterUsage::RenderTarget, 1, 64), EFORMAT_UNKNOWN);
    EXPECT_EQ(caps.GetCompatibleFormat(EFORMAT_B8G8R8A8, ERasterUsage::RenderTarget, -1, 0), EFORMAT_UNKNOWN);
}

class CapabilityFile : public SystemTest {
protected:
    // Each call writes the same file anew and reads it into the same two members, so an entry that
    // the text leaves out keeps what an earlier read or the test put there.
    void Read(const std::string& text) {
        ADeviceCaps::FromXMLFile(mFolder.Write("caps.xml", text), mInfo, mFeatures);
    }

    const Vyr::Test::ScratchFolder mFolder;
    // Built from `mFolder`, which therefore has to be declared first. The file itself is there
    // only once a test has written it.
    const KString mPath = mFolder.Path("caps.xml");
    DeviceInfo mInfo;
    FeatureDesc mFeatures;
};

TEST_F(CapabilityFile, EveryEntryReadsBack) {
    // No two entries alike, so that a mix-up shows.
    SimulatedCaps answers;
    // The markup characters have to be escaped and the accented letter encoded for the name to
    // come back whole.
    answers.deviceName = L"<Caf\u00e9> & Co";
    answers.vendorID = 0x10DE;
    // A reference into `answers`, so what is set through it is what gets written. The same
    // statement first resets the features to their defaults.
    FeatureDesc& written = answers.features = {};
    // Counts up through all the numbers: the eight limits get 101 to 108, and the vertex stage
    // starts at 109.01.
    int next = 100;
    for (int* limit :
         {&written.MaxVertexIndex, &written.MaxPrimitives, &written.MaxStreams, &written.MaxTexcoords,
          &written.MaxClipPlanes, &written.MaxTargets, &written.MaxUAVs, &written.MaxMultiSampleCount}) {
        *limit = ++next;
    }
    for (const EShaderType stage : {EShaderType::Vertex, EShaderType::Geometry, EShaderType::Pixel}) {
        // Values in braces are evaluated from left to right, so the increments have a fixed order.
        // The added hundredth shows whether a version keeps its fraction.
        written.Shader(stage) = {static_cast<float>(++next) + 0.01f, ++next, ++next, ++next, ++next};
    }
    // The cube texture gets `false` for its flag and the other two `true`, so a mix-up of the
    // flags shows too.
    for (TexDesc* texture : {&written.NormalTexture, &written.CubeTexture, &written.VolumeTexture}) {
        *texture = {++next, ++next, ++next, texture != &written.CubeTexture};
    }
    written.ShortIndex = written.TargetsDifferentFormats = true;

    MemoryDeviceCaps(answers).ToXMLFile(mPath);
    // The opposite of what is in the file: a reader that skipped `false` entries would leave this
    // `true`.
    mFeatures.CubeTexture.NonPowOfTwoSize = true;
    written.ExtraLimitA = mFeatures.ExtraLimitA = 7; // Not in the file, so it stays.
    ADeviceCaps::FromXMLFile(mPath, mInfo, mFeatures);

    EXPECT_TRUE(mFeatures == written);
    // The writer works the level out from the features. A `MaxVertexIndex` of 101 is below the
    // 65534 that even level 2_0 asks for, so no level is reached.
    EXPECT_STREQ(mInfo.FeatureLevel.Text(), L"Feature Level NULL");
    EXPECT_STREQ(mInfo.DeviceName.Text(), answers.deviceName.Text());
    EXPECT_STREQ(mInfo.DeviceID.Text(), L"0");
    EXPECT_STREQ(mInfo.Driver.Text(), L"None");
    EXPECT_STREQ(mInfo.API.Text(), L"None");
    EXPECT_EQ(mInfo.APIVersion, 1.0f);
    EXPECT_EQ(mInfo.VendorID, 0x10DE);
}

TEST_F(CapabilityFile, HasOneUnindentedLineForEachEntry) {
    StringBuilderA text;
    const MemoryDeviceCaps caps({});
    ADeviceCaps::WriteCIPSection(text, &caps);
    EXPECT_THAT(text.Text(),
                testing::StartsWith("\n<CIP>\n<FeatureLevel>Feature Level 5_0</FeatureLevel>\n"));
    EXPECT_THAT(text.Text(),
                testing::HasSubstr("\n<PixelShader_Instructions>65535</PixelShader_Instructions>\n"
                                   "<PixelShader_Textures>16</PixelShader_Textures>\n"));
    EXPECT_THAT(text.Text(), testing::EndsWith("TRUE</VolumeTexture_NonPowOfTwoSize>\n</CIP>\n"));
    // Three breaks belong to the frame: one before the opening tag and one after each of the two
    // tags. With 16 single entries, three stages of five and three textures of four, that makes
    // 46, so an entry added to the section changes the sum.
    EXPECT_EQ(std::ranges::count(text.View(), '\n'), 3 + 16 + 3 * 5 + 3 * 4);
}

TEST_F(CapabilityFile, IsReadLenientlyAlsoInsideAnotherElement) {
    // Starts from known values other than the defaults, so that entries which are kept can be told
    // from entries which are cleared.
    mFeatures = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level2_0);
    Read(
        "<Report><CIP><API>Direct3D 11.5</API><VendorID>10de</VendorID><ShortIndex>true</ShortIndex>"
        "<MaxTargets>4x</MaxTargets><MaxStreams>many</MaxStreams><MaxTexcoords/><Unknown>1</Unknown>"
        "<PixelShader_Version>new</PixelShader_Version></CIP></Report>");
    // One entry fills two fields: the text is split at the space into the name and the version.
    EXPECT_STREQ(mInfo.API.Text(), L"Direct3D");
    EXPECT_EQ(mInfo.APIVersion, 11.5f);
    EXPECT_EQ(mInfo.VendorID, 0x10DE);

    FeatureDesc expected = ADeviceCaps::MinimalFeatures(EFeatureLevel::Level2_0);
    // The lower-case `true` does not pass for the `TRUE` that the writer uses, so the flag that
    // was set at the start goes off.
    expected.ShortIndex = false;
    // The digits at the front of `4x` count and the rest is dropped.
    expected.MaxTargets = 4;
    // Text without a number sets an integer limit to 0. The version is treated otherwise: `new`
    // leaves its 2.0 in place, as the element without content leaves `MaxTexcoords` at 8.
    expected.MaxStreams = 0;
    EXPECT_TRUE(mFeatures == expected);

    const std::string longWord(300, 'D');
    Read("<CIP><API>" + longWord + "</API></CIP>");
    // A name that is too long is cut and not refused: of 300 letters the first 255 stay.
    EXPECT_EQ(ToUtf8(mInfo.API.Text()), longWord.substr(0, 255));

    // The first text has left 0x10DE here, so without this the check below would pass even if
    // nothing were read.
    mInfo.VendorID = 0;
    // The number is read in base 16 with or without a prefix, as the bare `10de` above shows, and
    // a blank in front is skipped.
    Read("<CIP><VendorID> 0X10de</VendorID></CIP>");
    EXPECT_EQ(mInfo.VendorID, 0x10DE) << "with a prefix in either case";
}

TEST_F(CapabilityFile, ThatCannotBeFoundOrParsedChangesNothing) {
    // Nothing has been written yet, so this path leads to no file.
    ADeviceCaps::FromXMLFile(mPath, mInfo, mFeatures);
    // One text breaks off before its closing tags, although whole entries stand before the break.
    // They must not be taken over either, so the text has to parse to its end before the first
    // value is stored.
    for (const char* text : {"", "<CIP><Driver>x</Driver><MaxTargets>4</MaxTargets><MaxUAVs>", "<Other/>"}) {
        Read(text);
    }
    // The cut text has a `Driver` of `x`, so a reader that stored entries as it went would be
    // caught here.
    EXPECT_TRUE(mInfo.Driver.IsEmpty());
    EXPECT_TRUE(mFeatures == FeatureDesc());
}

} // namespace
} // namespace Vyr::Test
