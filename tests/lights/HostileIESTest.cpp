// What a careless or hostile host's photometric files get: each input and the answer it gets, and that no
// answer is a sample or texel that is infinite, not a number or negative.

#include "lights/IESFiles.h"
#include "support/ScratchFolder.h"
#include "support/SystemFixture.h"
#include "support/TestAllocator.h"
#include "vyr/lights/IESData.h"
#include "vyr/lights/LightDesc.h"
#include "vyr/lights/LightUtil.h"
#include "vyr/lights/LightingMode.h"
#include "vyr/objects/UString.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/IESCache.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace Vyr::Test {
namespace {

using namespace Objects;

using Devices::IESData;
using Devices::IESFiler::FileStream;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

constexpr const char* kReadError = "Error Reading IES File!";
constexpr double kLargestFloat = std::numeric_limits<float>::max();

/// A measured downlight as a photometer's software writes it: keywords, CR LF line ends, a quadrant of
/// horizontal angles and ten values to a line.
const std::string kDownlight =
    "IESNA:LM-63-2002\r\n"
    "[TEST] 4711\r\n"
    "[TESTLAB] photometry bench\r\n"
    "[ISSUEDATE] 12-MAR-2019\r\n"
    "[MANUFAC] none\r\n"
    "[LUMCAT] DL-150\r\n"
    "[LUMINAIRE] recessed downlight, clear reflector\r\n"
    "[LAMP] LED module 3000 K\r\n"
    "TILT=NONE\r\n"
    "1 1500 1 19 5 1 2 -0.15 -0.15 0\r\n"
    "1 1 18.5\r\n"
    "0 5 10 15 20 25 30 35 40 45\r\n"
    "50 55 60 65 70 75 80 85 90\r\n"
    "0 22.5 45 67.5 90\r\n"
    "812.4 809.1 797.6 771.2 729.9 671.3 597.8 511.6 418.2 322.4\r\n"
    "231.9 153.7 92.3 49.8 23.1 9.6 3.2 0.8 0\r\n"
    "812.4 808.7 796.2 769.4 727.1 668.5 594.3 508.2 415.7 320.1\r\n"
    "230.2 152.6 91.8 49.5 22.9 9.5 3.1 0.8 0\r\n"
    "812.4 808.2 795.1 767.9 725.4 666.9 592.8 506.9 414.1 319.3\r\n"
    "229.6 152.1 91.5 49.3 22.8 9.4 3.1 0.7 0\r\n"
    "812.4 808.7 796.2 769.4 727.1 668.5 594.3 508.2 415.7 320.1\r\n"
    "230.2 152.6 91.8 49.5 22.9 9.5 3.1 0.8 0\r\n"
    "812.4 809.1 797.6 771.2 729.9 671.3 597.8 511.6 418.2 322.4\r\n"
    "231.9 153.7 92.3 49.8 23.1 9.6 3.2 0.8 0\r\n";

/// The text with its first `from` replaced.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

/// The downlight with the 19 candela values of its first row as `value` gives them.
std::string WithFirstRow(const std::function<std::string(int)>& value) {
    std::string row;
    for (int k = 0; k < 19; ++k) {
        row += value(k) + (k == 9 ? "\r\n" : " ");
    }
    const std::size_t first = kDownlight.find("812.4");
    const std::size_t end = kDownlight.find("\r\n", kDownlight.find("\r\n", first) + 2) + 2;
    return kDownlight.substr(0, first) + row + kDownlight.substr(end);
}

std::string FirstRowOf(const std::string& value) {
    return WithFirstRow([&](int) { return value; });
}

/// Float's largest value, written in full.
const std::string kFloatMax = "3.4028234663852886e+38";

/// Float's largest value twice, then its negative twice, and so on: the curve overshoots between each two.
std::string PairedExtremes() {
    return WithFirstRow([&](int k) { return (k % 4 < 2 ? "" : "-") + kFloatMax; });
}

/// Every sampler over the whole sphere gives a finite candela of float range, never negative.
void ExpectSamplesInRange(const IESData& data, const std::string& what) {
    int bad = 0;
    for (double v = -95; v <= 185; v += 2.5) {
        for (double h = -190; h <= 370; h += 7.5) {
            const double samples[] = {data.SampleDataAxisSymmetry(v),
                                      data.SampleDataNoSymmetry(v, h),
                                      data.SampleDataSingleSymmetryTypeC(v, h),
                                      data.SampleDataSingleSymmetryTypeAB(v, h),
                                      data.SampleDataDoubleSymmetry(v, h),
                                      data.SampleData(v, h, Devices::Symmetry::NoSymmetry),
                                      data.SampleData(v, h, Devices::Symmetry::DoubleSymmetry)};
            for (const double sample : samples) {
                bad += !(sample >= 0 && sample <= kLargestFloat);
            }
        }
    }
    EXPECT_EQ(bad, 0) << what;
}

enum class Answer { NotOpened, Refused, Read };

std::ostream& operator<<(std::ostream& out, Answer answer) {
    return out << (answer == Answer::Read ? "read" : answer == Answer::Refused ? "refused" : "not opened");
}

class HostileIES : public DeviceTest {
protected:
    /// Opens and reads the file: a stream that does not open has no message, a refused read the one.
    Answer Read(const KString& path, IESData& data, const std::string& what) {
        FileStream stream;
        if (!stream.Open(Intern(path.View()))) {
            EXPECT_THAT(Messages(), IsEmpty()) << what;
            return Answer::NotOpened;
        }
        if (!data.Read(&stream)) {
            EXPECT_THAT(Messages(), ElementsAre(StartsWith(kReadError))) << what;
            EXPECT_EQ(data.LabelCount() + data.TiltCount(), 0) << what;
            return Answer::Refused;
        }
        EXPECT_THAT(Messages(), IsEmpty()) << what;
        ExpectSamplesInRange(data, what);
        return Answer::Read;
    }

    Answer Read(const KString& path, const std::string& what) {
        IESData data;
        return Read(path, data, what);
    }

    ScratchFolder mFolder;
};

// A file cut anywhere is refused until the last value has begun; from there on it reads, the cut value as
// far as it goes.
TEST_F(HostileIES, FilesCutAtEveryByte) {
    const std::size_t lastValue = kDownlight.rfind(' ') + 1;
    for (std::size_t size = 0; size <= kDownlight.size(); ++size) {
        const std::string what = "cut at " + std::to_string(size);
        FileStream stream;
        stream.Assign(Intern(mFolder.Path("cut.ies").View()), kDownlight.substr(0, size));
        IESData data;
        const bool read = data.Read(&stream);
        EXPECT_EQ(read, size > lastValue) << what;
        if (read) {
            EXPECT_THAT(Messages(), IsEmpty()) << what;
            ExpectSamplesInRange(data, what);
        } else {
            EXPECT_THAT(Messages(), ElementsAre(StartsWith(kReadError))) << what;
        }
    }
    IESData data;
    EXPECT_EQ(Read(mFolder.Write("whole.ies", kDownlight), data, "whole"), Answer::Read);
    EXPECT_EQ(data.LabelCount(), 8);
    EXPECT_DOUBLE_EQ(data.SampleDataDoubleSymmetry(0, 0), 812.4);
}

TEST_F(HostileIES, CountsAndValues) {
    const struct {
        const char* what;
        std::string text;
        Answer answer;
    } cases[] = {
        {"vertical count beyond int", Replaced(kDownlight, " 19 5 ", " 2147483648 5 "), Answer::Refused},
        {"vertical count of int's largest", Replaced(kDownlight, " 19 5 ", " 0x7fffffff 5 "),
         Answer::Refused},
        {"negative vertical count", Replaced(kDownlight, " 19 5 ", " -19 5 "), Answer::Refused},
        {"negative horizontal count", Replaced(kDownlight, " 19 5 ", " 19 -5 "), Answer::Refused},
        {"counts whose product passes 32 bits", Replaced(kDownlight, " 19 5 ", " 65536 65537 "),
         Answer::Refused},
        {"negative lamp count", Replaced(kDownlight, "\r\n1 1500", "\r\n-1 1500"), Answer::Refused},
        {"candela nan", Replaced(kDownlight, "809.1", "nan"), Answer::Refused},
        {"candela inf", Replaced(kDownlight, "809.1", "inf"), Answer::Refused},
        {"candela -inf", Replaced(kDownlight, "809.1", "-inf"), Answer::Refused},
        {"candela beyond double", Replaced(kDownlight, "809.1", "1e400"), Answer::Refused},
        {"candela below double's smallest", Replaced(kDownlight, "809.1", "1e-400"), Answer::Refused},
        {"a row of 1e308", FirstRowOf("1e308"), Answer::Refused},
        {"a candela just beyond float", Replaced(kDownlight, "809.1", "3.5e38"), Answer::Refused},
        {"an angle beyond float", Replaced(kDownlight, "67.5", "1e39"), Answer::Refused},
        {"an angle nan", Replaced(kDownlight, "67.5", "nan"), Answer::Refused},
        {"a row of float's largest", FirstRowOf(kFloatMax), Answer::Read},
        {"a row of float's largest and its negative, two by two", PairedExtremes(), Answer::Read},
        {"a negative row", FirstRowOf("-250"), Answer::Read},
        {"angles that fall", Replaced(kDownlight, "0 22.5 45 67.5 90", "0 45 22.5 90 67.5"), Answer::Read},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(mFolder.Write("values.ies", c.text), c.what), c.answer) << c.what;
    }
}

// The web of a grid of values near float's limit: every texel finite, none negative.
TEST_F(HostileIES, WebTexelsStayFinite) {
    const std::string text = PairedExtremes();
    const AutoPtr<Devices::IESLightingMode> mode =
        new Devices::IESLightingMode(Intern(mFolder.Write("extreme.ies", text).View()));
    ASSERT_TRUE(mode->Data());
    ASSERT_TRUE(mode->GenerateTexture(mDevice));
    const float* texels = mode->SampleData();
    ASSERT_GT(mode->SampleFloatCount(), 0u);
    EXPECT_TRUE(std::all_of(texels, texels + mode->SampleFloatCount(),
                            [](float texel) { return std::isfinite(texel) && texel >= 0; }));
    EXPECT_EQ(*std::max_element(texels, texels + mode->SampleFloatCount()), kLargestFloat);
}

TEST_F(HostileIES, CatromNearTheLimitOfDouble) {
    const double limit = std::numeric_limits<double>::max();
    const double flat[4] = {1e308, 1e308, 1e308, 1e308};
    const double zigzag[4] = {-1e308, 1e308, -1e308, 1e308};
    const double bump[4] = {0, limit, limit, 0};
    const double ordinary[4] = {3, 5, 4, 8};
    EXPECT_DOUBLE_EQ(Devices::LightUtil::Catrom(flat, 0.5), 1e308);
    EXPECT_DOUBLE_EQ(Devices::LightUtil::Catrom(zigzag, 0), 1e308);
    EXPECT_DOUBLE_EQ(Devices::LightUtil::Catrom(zigzag, 1), -1e308);
    EXPECT_TRUE(std::isfinite(Devices::LightUtil::Catrom(zigzag, 0.5)));
    // Halfway the curve rises past double: an infinity, not a value that is no number.
    EXPECT_EQ(Devices::LightUtil::Catrom(bump, 0.5), std::numeric_limits<double>::infinity());
    // 5 + 0.5 t - 5.5 t^2 + 4 t^3 at a quarter, as it always was.
    EXPECT_EQ(Devices::LightUtil::Catrom(ordinary, 0.25), 4.84375);
}

// Memory follows the file: too large a file is refused by its size without being read, and the lines
// before the TILT line are capped.
TEST_F(HostileIES, FilesTooLargeOrOfManyLines) {
    const std::int64_t limit = FileStream::kMaxFileSize;
    const auto sparse = [&](std::string_view name, std::int64_t size) {
        const KString path = mFolder.Write(name, kDownlight);
        std::filesystem::resize_file(ToUtf8(path.View()), static_cast<std::uintmax_t>(size));
        return path;
    };
    const std::string labels1024 = Replaced(kDownlight, "[TEST]", std::string(1024 - 8, '\n') + "[TEST]");
    const struct {
        const char* what;
        KString path;
        Answer answer;
    } cases[] = {
        {"a sparse file of 3 GB", sparse("3GB.ies", std::int64_t(3) << 30), Answer::NotOpened},
        {"a sparse file of 1 GiB", sparse("1GiB.ies", std::int64_t(1) << 30), Answer::NotOpened},
        {"one byte beyond the limit", sparse("over.ies", limit + 1), Answer::NotOpened},
        {"the limit, a profile and then zeros", sparse("limit.ies", limit), Answer::Read},
        {"16 MiB of blank lines", mFolder.Write("blank.ies", std::string(limit, '\n')), Answer::Refused},
        {"blank lines to 16 MiB, a profile at the end",
         mFolder.Write("blanks.ies", std::string(limit - kDownlight.size(), '\n') + kDownlight),
         Answer::Refused},
        {"a line to 16 MiB, a profile at its end",
         mFolder.Write("long.ies", std::string(limit - kDownlight.size(), 'a') + kDownlight),
         Answer::Refused},
        {"blank lines beyond 16 MiB, then a profile",
         mFolder.Write("more.ies", std::string(limit, '\n') + kDownlight), Answer::NotOpened},
        {"1024 lines before TILT", mFolder.Write("1024.ies", labels1024), Answer::Read},
        {"1025 lines before TILT", mFolder.Write("1025.ies", "\n" + labels1024), Answer::Refused},
        {"an empty file", mFolder.Write("empty.ies", ""), Answer::NotOpened},
        {"a folder", KString(ToWide(mFolder.Root())), Answer::NotOpened},
        {"a missing file", mFolder.Path("missing.ies"), Answer::NotOpened},
        {"the endless device", KString(L"/dev/zero"), Answer::NotOpened},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Read(c.path, c.what), c.answer) << c.what;
    }
    FileStream stream;
    stream.Assign(Intern(L"assigned.ies"), std::string(limit + 1, ' '));
    EXPECT_EQ(stream.Size(), 0);
    EXPECT_FALSE(stream.Name());

    // The last token ends at the last byte, and the separators after it at the end, nowhere past it.
    stream.Assign(Intern(L"short.ies"), "12 \t");
    EXPECT_EQ(stream.NextToken(), "12");
    EXPECT_EQ(stream.NextToken(), "");
    EXPECT_EQ(stream.Position(), stream.Size());
}

// A pipe has no writer here: opening it as a file would wait for ever.
TEST_F(HostileIES, APipe) {
    ASSERT_EQ(mkfifo(ToUtf8(mFolder.Path("pipe.ies").View()).c_str(), 0600), 0);
    EXPECT_EQ(Read(mFolder.Path("pipe.ies"), "a pipe"), Answer::NotOpened);
}

// The tilt file must stay in the profile's folder, by its name and by where its links lead.
TEST_F(HostileIES, TiltNamesThatLeaveTheFolder) {
    namespace fs = std::filesystem;
    const std::string table = "1 2\r\n0 90\r\n1 0.8\r\n";
    ScratchFolder outside;
    outside.Write("out.tlt", table);
    const fs::path root = mFolder.Root();
    mFolder.Write("lamps/in.tlt", table);
    mFolder.Write("lamps/sub/deep.tlt", table);
    fs::create_symlink(fs::path(outside.Root()) / "out.tlt", root / "lamps/link.tlt");
    fs::create_symlink(outside.Root(), root / "lamps/away");
    fs::create_symlink("in.tlt", root / "lamps/near.tlt");
    fs::create_symlink("sub", root / "lamps/folder");
    fs::create_symlink("/dev/zero", root / "lamps/zero.tlt");
    fs::create_symlink("../lamps/../lamps/in.tlt", root / "lamps/around.tlt");
    ASSERT_EQ(mkfifo((root / "lamps/pipe.tlt").c_str(), 0600), 0);
    const std::string outsideTable = outside.Root() + "/out.tlt";
    const struct {
        std::string tilt;
        Answer answer;
    } cases[] = {
        {"in.tlt", Answer::Read},
        {"sub/deep.tlt", Answer::Read},
        {"near.tlt", Answer::Read},
        {"folder/deep.tlt", Answer::Read},
        {"around.tlt", Answer::Read},
        {"../lamps/in.tlt", Answer::Refused},
        {"sub/../../lamps/in.tlt", Answer::Refused},
        {outsideTable, Answer::Refused},
        {"/dev/zero", Answer::Refused},
        {"link.tlt", Answer::Refused},
        {"away/out.tlt", Answer::Refused},
        {"zero.tlt", Answer::Refused},
        {"pipe.tlt", Answer::Refused},
        {"missing.tlt", Answer::Refused},
        {"", Answer::Refused},
    };
    for (const auto& c : cases) {
        const std::string text = Replaced(kDownlight, "TILT=NONE", "TILT=" + c.tilt);
        IESData data;
        EXPECT_EQ(Read(mFolder.Write("lamps/lamp.ies", text), data, c.tilt), c.answer) << c.tilt;
        if (c.answer == Answer::Read) {
            EXPECT_EQ(data.GetTiltMultFactor(1), 0.8) << c.tilt;
        }
    }
}

// The sampler's answer as a search from the first angle finds it: the model that bisection must match.
double AxialModel(const std::vector<double>& angles, const std::vector<double>& values, double v) {
    constexpr double e = 1e-6;
    if (v > angles.back() + e || v < angles.front() - e) {
        return 0;
    }
    int below = 0;
    while (below < static_cast<int>(angles.size()) && angles[below] < v - e) {
        ++below;
    }
    int index = below - 1;
    double fraction = 0;
    if (index < 0) {
        index = 0;
    } else if (index + 1 < static_cast<int>(angles.size()) && angles[index + 1] - angles[index] > 0) {
        fraction = (v - angles[index]) / (angles[index + 1] - angles[index]);
    }
    const auto at = [&](int k) { return values[std::clamp(k, 0, static_cast<int>(values.size()) - 1)]; };
    const double points[4] = {at(index - 1), at(index), at(index + 1), at(index + 2)};
    const double value = Devices::LightUtil::Catrom(points, fraction);
    return value > 0 ? std::min(value, kLargestFloat) : 0;
}

TEST_F(HostileIES, BisectionAnswersAsTheSearchFromTheStart) {
    const std::vector<std::vector<double>> grids = {
        Angles(0, 90, 5),
        {0, 10, 5, 30, 30, 29.9999995, 60, 45, 90},
        {0, 90, 0, 90, 0, 90},
        {0, 1e-7, 2e-7, 40, 40.0000001, 89.9999999, 90},
    };
    for (const auto& angles : grids) {
        IESFile file;
        file.vertical = angles;
        file.candela = [](double v, double) { return 500 + 7 * v - v * v / 30; };
        FileStream stream;
        stream.Assign(Intern(mFolder.Path("grid.ies").View()), file.Text());
        IESData data;
        ASSERT_TRUE(data.Read(&stream));
        // The angles and values as read, whatever the text made of them.
        std::vector<double> values, read;
        for (int k = 0; k < static_cast<int>(angles.size()); ++k) {
            read.push_back(data.GetVertAngle(k));
            values.push_back(data.GetCandelaValue(k, 0));
        }
        int differ = 0;
        for (double v = -1; v <= 91; v += 0.0625) {
            differ += data.SampleDataAxisSymmetry(v) != AxialModel(read, values, v);
        }
        for (const double v : read) {
            for (const double near : {v - 1e-6, v, v + 1e-6, std::nextafter(v - 1e-6, -1.0)}) {
                differ += data.SampleDataAxisSymmetry(near) != AxialModel(read, values, near);
            }
        }
        EXPECT_EQ(differ, 0) << angles.size() << " angles from " << angles[1];
    }
}

// A grid crowded into a sliver of the circle gets a web as fine as its angles over a quarter circle, not
// one as fine as their spacing over the whole, and its texels are still the sampler's.
TEST_F(HostileIES, WebSizeFollowsTheGrid) {
    IESFile file;
    file.vertical = Angles(0, 90, 0.1);
    file.horizontal = {0, 0.05, 0.1};
    file.candela = [](double v, double h) { return 300 - v + 1000 * h; };
    const AutoPtr<Devices::IESLightingMode> mode =
        new Devices::IESLightingMode(Intern(mFolder.Write("sliver.ies", file.Text()).View()));
    ASSERT_TRUE(mode->Data());
    EXPECT_EQ(mode->Symmetry(), Devices::Symmetry::NoSymmetry);
    int width = 0, height = 0;
    ASSERT_TRUE(mode->WebTextureSize(width, height));
    EXPECT_EQ(width, 4 * 900 + 1);
    ASSERT_EQ(height, 8 * 2 + 1);
    ASSERT_TRUE(mode->GenerateTexture(mDevice));
    ASSERT_EQ(mode->SampleCount(), width * height);
    for (const int i : {0, 17, 1800, width - 1}) {
        const double v = i * 180.0 / (width - 1);
        EXPECT_EQ(mode->SampleData()[i], static_cast<float>(mode->Data()->SampleDataNoSymmetry(v, 0))) << i;
        EXPECT_EQ(mode->SampleData()[width + i],
                  static_cast<float>(mode->Data()->SampleDataNoSymmetry(v, 360.0 / (height - 1))))
            << i;
    }
}

// A profile whose values are all at or below the least that float holds: its texels are 0 or nearly so,
// and the light's intensity, which is divided by the maximum, must stay finite so that the shader's product
// of the two is a number.
TEST_F(HostileIES, AFaintProfileKeepsTheIntensityFinite) {
    for (const double faint : {1e-300, 1e-40, 1e-30}) {
        const std::string what = "values of " + GeneralText(faint);
        IESFile file;
        file.candela = [&](double v, double) { return faint * (1 + v); };
        const AutoPtr<Devices::IESLightingMode> mode =
            new Devices::IESLightingMode(Intern(mFolder.Write("faint.ies", file.Text()).View()));
        ASSERT_TRUE(mode->Data()) << what;
        ASSERT_TRUE(mode->GenerateTexture(mDevice)) << what;
        Devices::SLightDesc::_LightRaw raw;
        Devices::SLightDesc description;
        description.raw = &raw;
        for (const float intensity : {1e10f, -1e10f, 1.0f}) {
            raw.LightParam3.w = intensity;
            mode->SetValues(description);
            EXPECT_TRUE(std::isfinite(raw.LightParam3.w)) << what << ", intensity " << intensity;
            const float texel =
                *std::max_element(mode->SampleData(), mode->SampleData() + mode->SampleFloatCount());
            EXPECT_TRUE(std::isfinite(texel * raw.LightParam3.w)) << what << ", intensity " << intensity;
        }
    }
    EXPECT_THAT(Messages(), IsEmpty());
}

// A grid finer than any photometer measures is refused its web, which would otherwise cost seconds and
// gigabytes, rather than only where the device runs out of room.
TEST_F(HostileIES, WebsBeyondTheLimitsAreRefused) {
    using Devices::IESLightingMode;
    const struct {
        const char* what;
        std::vector<double> vertical, horizontal;
        bool made;
    } cases[] = {
        {"a side just within", Angles(0, 90, 90.0 / 1023), {0, 90}, true},
        {"a side too long", Angles(0, 90, 90.0 / 1100), {0, 90}, false},
        {"a side too long the other way", {0, 45, 90}, Angles(0, 90, 90.0 / 520), false},
        {"sides within, samples just within", Angles(0, 90, 90.0 / 511), Angles(0, 90, 90.0 / 256), true},
        {"sides within, too many samples", Angles(0, 90, 90.0 / 512), Angles(0, 90, 90.0 / 256), false},
    };
    for (const auto& c : cases) {
        IESFile file;
        file.vertical = c.vertical;
        file.horizontal = c.horizontal;
        file.candela = [](double v, double h) { return 300 - v + h; };
        const AutoPtr<IESLightingMode> mode =
            new IESLightingMode(Intern(mFolder.Write("fine.ies", file.Text()).View()));
        ASSERT_TRUE(mode->Data()) << c.what;
        int width = 0, height = 0;
        EXPECT_EQ(mode->WebTextureSize(width, height), c.made) << c.what;
        EXPECT_EQ(mode->GenerateTexture(mDevice), c.made) << c.what;
        if (c.made) {
            EXPECT_LE(std::max(width, height), IESLightingMode::kMaxWebSide) << c.what;
            EXPECT_EQ(mode->SampleCount(), width * height) << c.what;
            EXPECT_THAT(Messages(), IsEmpty()) << c.what;
        } else {
            EXPECT_FALSE(mode->SampleData()) << c.what;
            EXPECT_THAT(Messages(),
                        ElementsAre("Generate IES web texture fail. " + ToUtf8(ViewOf(mode->FileName())) +
                                    " Its grid is finer than a web may be: at most 4096 samples a side and "
                                    "4194304 in all."))
                << c.what;
        }
    }
}

// A web whose samples find no memory is refused, and made once the memory is there. The grid is fine enough
// that the samples are the one block of their size.
TEST_F(HostileIES, AWebWithoutMemoryForItsSamplesIsRefused) {
    IESFile file;
    file.vertical = Angles(0, 90, 1);
    file.horizontal = Angles(0, 90, 10);
    const AutoPtr<Devices::IESLightingMode> mode =
        new Devices::IESLightingMode(Intern(mFolder.Write("fine.ies", file.Text()).View()));
    int width = 0, height = 0;
    ASSERT_TRUE(mode->WebTextureSize(width, height));
    ASSERT_GT(width * height, 10000);
    {
        TestAllocator allocator;
        allocator.FailFrom(sizeof(float) * width * height);
        EXPECT_FALSE(mode->GenerateTexture(mDevice));
    }
    EXPECT_FALSE(mode->SampleData());
    EXPECT_THAT(Messages(), ElementsAre("Generate IES web texture fail. " + ToUtf8(ViewOf(mode->FileName())) +
                                        " There is no memory for its web of " + std::to_string(width) +
                                        " x " + std::to_string(height) + " samples."));
    EXPECT_TRUE(mode->GenerateTexture(mDevice));
    EXPECT_EQ(mode->SampleCount(), width * height);
}

// The samples of a web live as long as a mode holds them: modes of one file share them, and when the last
// mode goes, or the caches that hold modes are cleared, their memory comes back, however many files and
// times there were.
TEST_F(HostileIES, WebSamplesGoWithTheModesThatUseThem) {
    using Devices::IESLightingMode;
    const std::size_t atStart = IESLightingMode::SharedSampleBytes();
    EXPECT_EQ(atStart, 0u) << "no mode lives before the test's own";
    IESFile file;
    file.horizontal = Angles(0, 90, 5);
    const auto profile = [&](int i) {
        return mFolder.Write("profile" + std::to_string(i) + ".ies", file.Text());
    };
    UString* const path = Intern(profile(0).View());
    AutoPtr<Devices::TextureInstance> web;
    {
        const AutoPtr<IESLightingMode> first = new IESLightingMode(path);
        const AutoPtr<IESLightingMode> second = new IESLightingMode(path);
        ASSERT_TRUE(first->GenerateTexture(mDevice));
        ASSERT_TRUE(second->GenerateTexture(mDevice));
        web = first->GetTextureInstance();
        const std::size_t bytes = first->SampleFloatCount() * sizeof(float);
        EXPECT_EQ(second->SampleData(), first->SampleData()) << "modes of one file share their samples";
        EXPECT_EQ(second->SampleFloatCount(), first->SampleFloatCount());
        EXPECT_EQ(IESLightingMode::SharedSampleBytes(), atStart + bytes);
        const AutoPtr<IESLightingMode> copy = first->Clone();
        EXPECT_EQ(IESLightingMode::SharedSampleBytes(), atStart + bytes);
    }
    EXPECT_EQ(IESLightingMode::SharedSampleBytes(), atStart) << "the last mode took its samples along";
    {
        // The web may outlive its samples, held elsewhere: a later mode of the file makes them again.
        const AutoPtr<IESLightingMode> later = new IESLightingMode(path);
        ASSERT_TRUE(later->GenerateTexture(mDevice));
        EXPECT_NE(later->SampleData(), nullptr);
        EXPECT_NE(later->GetTextureInstance(), nullptr);
        EXPECT_GT(IESLightingMode::SharedSampleBytes(), atStart);
    }
    web.Reset();

    // Files of many names, and one file rewritten with another time, through the device's IES cache.
    Devices::IESCache& cache = mDevice->Caches().IESLightingModes();
    for (int i = 0; i < 8; ++i) {
        AutoPtr<IESLightingMode> mode;
        ASSERT_TRUE(cache.Acquire(profile(i), mode)) << i;
    }
    const KString rewritten = profile(0);
    for (int time = 1; time <= 4; ++time) {
        const auto stamp = std::filesystem::file_time_type::clock::now() + std::chrono::hours(24 * time);
        std::filesystem::last_write_time(ToUtf8(rewritten.View()), stamp);
        AutoPtr<IESLightingMode> mode;
        ASSERT_TRUE(cache.Acquire(rewritten, mode)) << time;
    }
    EXPECT_GT(IESLightingMode::SharedSampleBytes(), atStart);
    mDevice->Caches().ClearResourceCaches();
    EXPECT_EQ(IESLightingMode::SharedSampleBytes(), atStart);
}

// Each failure of a profile is told once, with the file and what failed: the line where the reader stopped,
// the limit that refused it, or the grid; asking for its web afterwards tells it no second time, and does
// not read the file again while it is unchanged.
TEST_F(HostileIES, EachFailureIsToldOnceWithWhatFailed) {
    using Devices::IESLightingMode;
    const std::string cut = kDownlight.substr(0, kDownlight.find("231.9 153.7"));
    const KString oversized = mFolder.Write("oversized.ies", kDownlight);
    std::filesystem::resize_file(ToUtf8(oversized.View()), FileStream::kMaxFileSize + 1);
    IESFile sliver;
    sliver.goniometer = 2;
    sliver.vertical = Angles(0, 45, 5);
    sliver.horizontal = Angles(0, 90, 10);
    const struct {
        const char* what;
        KString path;
        std::string atLoad;
    } cases[] = {
        // The line of the ballast, after which the rest has no room for the grid that the lamp line gives.
        {"a file cut short", mFolder.Write("cut.ies", cut), "Error Reading IES File! {} line 11"},
        {"a value beyond float", mFolder.Write("float.ies", Replaced(kDownlight, "809.1", "3.5e38")),
         "Error Reading IES File! {} line 15"},
        {"a file over the limit", oversized,
         "Load IES file fail. {} It is larger than 16 MiB (16777216 bytes)."},
        {"a missing file", mFolder.Path("missing.ies"), "Load IES file fail. {} There is no such file."},
        {"a folder", mFolder.Path(""), "Load IES file fail. {} It is not a regular file."},
        {"an empty file", mFolder.Write("empty.ies", ""), "Load IES file fail. {} It is empty."},
        {"a grid that the reader refuses", mFolder.Write("sliver.ies", sliver.Text()),
         "Load IES file fail. {} Its angles are not a grid that a web is made of."},
    };
    for (const auto& c : cases) {
        const std::string path = ToUtf8(c.path.View());
        const AutoPtr<IESLightingMode> mode = new IESLightingMode(Intern(c.path.View()));
        EXPECT_FALSE(mode->Data()) << c.what;
        EXPECT_THAT(Messages(), ElementsAre(Replaced(c.atLoad, "{}", path))) << c.what;
        for (int ask = 0; ask < 3; ++ask) {
            EXPECT_FALSE(mode->GenerateTexture(mDevice)) << c.what;
        }
        EXPECT_THAT(Messages(), IsEmpty()) << c.what;
    }
}

} // namespace
} // namespace Vyr::Test
