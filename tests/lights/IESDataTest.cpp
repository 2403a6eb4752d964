/*
 * Tests reading IES photometric files, building the same data by hand and sampling candela values
 * between grid angles. In most fixture tests an IESFile makes the text, the fixture writes it to a
 * scratch folder, a FileStream opens it and IESData parses it; the getters and samplers are then
 * compared with values worked out from the candela function that filled the grid. Tilt files are
 * looked up beside the lamp file, so tests that need one write it to the same folder first.
 * Failures are checked twice, by the returned false and by the messages logged. The tests at the
 * end that use no fixture fill IESData through its setters and need no file.
 */
#include "lights/IESFiles.h"
#include "support/Messages.h"
#include "support/ScratchFolder.h"
#include "support/TestAllocator.h"
#include "vyr/lights/IESData.h"
#include "vyr/lights/LightUtil.h"
#include "vyr/objects/UString.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>

namespace Vyr::Test {
namespace {

using namespace Objects;

using Devices::IESData;
using Devices::Symmetry;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

// The start of the message for a refused file. Tests that refuse a file match it with StartsWith,
// since more text may follow; a null or never opened stream gives exactly this text.
constexpr const char* kReadError = "Error Reading IES File!";

// GoogleTest makes a new fixture object for each test, so files and messages do not carry over
// from one test to the next.
class IESRead : public testing::Test {
protected:
    /// Reads the text as the file `name` of the scratch folder.
    bool Read(const std::string& text, IESData& data, std::string_view name = "lamp.ies") {
        // With the default name a second call in the same test replaces the lamp file of the
        // first, while tilt files written under other names stay beside it.
        const KString path = mFolder.Write(name, text);
        Devices::IESFiler::FileStream stream;
        // A false result can come from the open or from the parse, as the second runs only if the
        // first succeeds. The stream ends with this call, so tests query the data when the stream
        // is already gone.
        return stream.Open(Intern(path.View())) && data.Read(&stream);
    }

    bool Read(const std::string& text) {
        // For tests that want only the verdict; what was read is dropped.
        IESData data;
        return Read(text, data);
    }

    // Holds the lamp file and the tilt files it names by relative path.
    ScratchFolder mFolder;
    // Take also empties the log. Loops that expect exactly one message a round rely on that, so a
    // test that ignores a message must still take it before the next check.
    MessageLog mMessages;
};

TEST_F(IESRead, ReadsTheLayout) {
    IESFile file;
    // A line of 82 characters is one label; a longer one is cut there.
    file.header =
        "IESNA:LM-63-2002\n" + std::string(100, 'a') + "\n\n[LAMP] \r\n" + std::string(82, 'b') + "\n";
    file.lamps = 010; // written "8"
    file.separator = ",\t";
    file.candela = [](double v, double) { return 200 - v; };
    std::string text = file.Text();
    // The search starts at the line feed to hit the lamp count and no other 8; the + 1 keeps that
    // line feed in place.
    text.replace(text.find("\n8 ") + 1, 1, "010"); // octal, as C reads it
    IESData data;
    ASSERT_TRUE(Read(text, data));
    // The six are the first line, the 100 letters cut into 82 and 18, the empty line, the [LAMP]
    // line and the 82 letters b. A line of exactly 82 takes its line feed with it, so no empty
    // label follows.
    ASSERT_EQ(data.LabelCount(), 6);
    EXPECT_EQ(data.Label(0), "IESNA:LM-63-2002"); // the first line is a label like any other
    EXPECT_EQ(data.Label(5), std::string(82, 'b'));
    EXPECT_EQ(data.Label(1), std::string(82, 'a'));
    EXPECT_EQ(data.Label(2), std::string(18, 'a'));
    EXPECT_EQ(data.Label(3), "");
    EXPECT_EQ(data.Label(4), "[LAMP] \r"); // a carriage return stays in a label
    // One below the first and one past the last: an index out of range gives an empty label.
    for (const int outside : {-1, 6}) {
        EXPECT_EQ(data.Label(outside), "") << outside;
    }
    int lamps = 0;
    double lumens = 0, multiplier = 0;
    data.GetLamps(lamps, lumens, multiplier);
    EXPECT_EQ(lamps, 8);
    EXPECT_EQ(lumens, -1);
    Devices::GonioType type;
    int nv = 0, nh = 0;
    data.GetPhotoData(type, nv, nh);
    EXPECT_EQ(type, Devices::GonioType::TypeC);
    EXPECT_EQ(nv, 10);
    EXPECT_EQ(nh, 1);
    EXPECT_EQ(data.GetVertAngle(9), 90);
    // Vertical index 3 is the angle 30, so the candela function gives 200 - 30 = 170. The next
    // check asks one past the last index and gets 0.
    EXPECT_EQ(data.GetCandelaValue(3, 0), 170);
    EXPECT_EQ(data.GetCandelaValue(nv, 0), 0);
    EXPECT_EQ(data.GetMaximumIntensity(), 200);
    EXPECT_TRUE(data.IsValid());

    // A stream read once is read again from its start.
    Devices::IESFiler::FileStream stream;
    ASSERT_TRUE(stream.Open(Intern(mFolder.Write("again.ies", text).View())));
    IESData again;
    EXPECT_TRUE(again.Read(&stream));
    EXPECT_TRUE(again.Read(&stream));
    EXPECT_EQ(again.GetCandelaValue(3, 0), 170);
}

TEST_F(IESRead, ReadsTiltTablesInTheFileAndBesideIt) {
    IESFile file;
    // After the keyword come the orientation, the number of pairs, the angles and then their
    // factors: here orientation 1 and the pairs 0 to 1, 45 to 0.9 and 90 to 0.8.
    file.tilt = "INCLUDE\n1\n3\n0 45 90\n1 0.9 0.8";
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    EXPECT_EQ(data.TiltKind(), Devices::IES_TiltKind::Include);
    EXPECT_EQ(data.TiltCount(), 3);
    // Indices -1 and 3 lie just outside the three entries and give 0, for the angles here and for
    // the factors below.
    EXPECT_THAT((std::vector{data.GetTiltAngle(-1), data.GetTiltAngle(0), data.GetTiltAngle(1),
                             data.GetTiltAngle(2), data.GetTiltAngle(3)}),
                testing::ElementsAre(0, 0, 45, 90, 0));
    EXPECT_THAT((std::vector{data.GetTiltMultFactor(-1), data.GetTiltMultFactor(0), data.GetTiltMultFactor(1),
                             data.GetTiltMultFactor(2), data.GetTiltMultFactor(3)}),
                testing::ElementsAre(0, 1, 0.9, 0.8, 0));

    // A tilt table may end at 90, as above, or at 180, as here. The refused cases in
    // RefusesBadFiles include one that ends at 120.
    mFolder.Write("tilts/lamp.tlt", "2 4\n0 60 120 180\n1 1 0.5 0.2\n");
    // Makes the folder "other", which the tilt path below enters and leaves again through "..".
    mFolder.Write("other/unused", "");
    // The blanks and the carriage return around the name must be dropped before the file is looked
    // up. The ".." is accepted because the path still ends inside the lamp file's folder.
    file.tilt = " other/../tilts/lamp.tlt \r";
    ASSERT_TRUE(Read(file.Text(), data));
    EXPECT_EQ(data.TiltKind(), Devices::IES_TiltKind::File);
    EXPECT_EQ(data.TiltOrientation(), Devices::IES_TiltOrientation::Horizontal);
    EXPECT_EQ(data.GetTiltAngle(3), 180);
    // Orientation 3 is the highest accepted and two angles are the fewest; orientation 4 and a
    // single angle are refused in RefusesBadFiles.
    file.tilt = "INCLUDE\n3 2\n0 90\n1 0.5";
    ASSERT_TRUE(Read(file.Text(), data)) << "the last orientation";
    EXPECT_EQ(data.TiltOrientation(), Devices::IES_TiltOrientation::Tilted);
    EXPECT_THAT(mMessages.Take(), IsEmpty());
}

// Each of these fails with the one message and leaves the data invalid.
TEST_F(IESRead, RefusesBadFiles) {
    // Writing a file inside it makes "folder.tlt" a folder, so a path that exists but is no file
    // can be tried as a tilt file.
    mFolder.Write("folder.tlt/x", "");
    mFolder.Write("cut.tlt", "1 3\n0 45" + std::string(12, ' ')); // Long enough for three angles.
    // The tilt table in this second folder is well formed, so the absolute path case must fail for
    // where the file lies and not for what it holds.
    ScratchFolder outside;
    const std::string outsideTilt = ToUtf8(outside.Write("out.tlt", "1 2\n0 90\n1 1\n").View());
    // Changes fields of a default file before its text is made. It suits changes to the tilt part,
    // which is a field of its own.
    const auto with = [](auto change) {
        IESFile file;
        change(file);
        return file.Text();
    };
    // Edits the finished text, for faults that the fields of IESFile do not express. The searched
    // text must occur in the default file: otherwise find gives npos and std::string::replace
    // throws std::out_of_range.
    const auto replaced = [&](std::string from, std::string to) {
        std::string text = IESFile().Text();
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // The searched "1 10 1 1 2" holds the multiplier, the vertical count, the horizontal count,
    // the goniometer type and the units type, so each replacement spoils one or both counts or a
    // type. The lamp count stands at the start of that line and is found through its line feed.
    const struct {
        const char* what;
        // The large counts are picked to look harmless if cut to 32 bits: 4294967297 would become
        // 1, and 65536 times 65537 is 4295032832, which would become 65536. The two counts of
        // 2000000000 each fit an int, but their product is far more values than the text can hold.
        std::string text;
    } cases[] = {
        {"no lamps", replaced("\n1 -1 1 10", "\n0 -1 1 10")},
        {"one vertical angle", replaced("1 10 1 1 2", "1 1 1 1 2")},
        {"no horizontal angle", replaced("1 10 1 1 2", "1 10 0 1 2")},
        {"goniometer type 4", replaced("1 10 1 1 2", "1 10 1 4 2")},
        {"units type 3", replaced("1 10 1 1 2", "1 10 1 1 3")},
        {"a goniometer type that is not a number", replaced("1 10 1 1 2", "1 10 1 x 2")},
        {"units that are not a number", replaced("1 10 1 1 2", "1 10 1 1 x")},
        {"tilt orientation 0", with([](IESFile& f) { f.tilt = "INCLUDE\n0 2\n0 90\n1 1"; })},
        {"tilt orientation 4", with([](IESFile& f) { f.tilt = "INCLUDE\n4 2\n0 90\n1 1"; })},
        {"tilt orientation 0 before the lamps", with([](IESFile& f) { f.tilt = "INCLUDE\n0"; })},
        {"a tilt of one angle", with([](IESFile& f) { f.tilt = "INCLUDE\n1 1"; })},
        {"tilt ends at 120", with([](IESFile& f) { f.tilt = "INCLUDE\n1 3\n0 60 120\n1 1 1"; })},
        {"tilt starts at 5", with([](IESFile& f) { f.tilt = "INCLUDE\n1 3\n5 45 90\n1 1 1"; })},
        {"tilt angles fall", with([](IESFile& f) { f.tilt = "INCLUDE\n1 3\n0 50 40\n1 1 1"; })},
        {"tilt factors missing", with([](IESFile& f) { f.tilt = "INCLUDE\n1 3\n0 45 90\n1 1"; })},
        {"no TILT line", "IESNA:LM-63-2002\n[TEST] x\n"},
        {"missing tilt file", with([](IESFile& f) { f.tilt = "none.tlt"; })},
        {"tilt file out of the folder", with([](IESFile& f) { f.tilt = "../x/../../out.tlt"; })},
        {"absolute tilt file", with([&](IESFile& f) { f.tilt = outsideTilt; })},
        {"tilt file that is a folder", with([](IESFile& f) { f.tilt = "folder.tlt"; })},
        {"tilt file cut in its angles", with([](IESFile& f) { f.tilt = "cut.tlt"; })},
        {"a candela value missing", replaced("100 \n", "\n")},
        {"a candela value that is not a number", replaced("100 \n", "x10\n")},
        {"nan", replaced("100 \n", "nan\n")},
        {"inf", replaced("100 \n", "-inf\n")},
        {"a value beyond double", replaced("100 \n", "1e400\n")},
        {"an angle missing", replaced("0 10 20", "0 20")},
        {"a count beyond int", replaced("1 10 1 1 2", "1 10 4294967297 1 2")},
        {"counts whose product passes 32 bits", replaced("1 10 1 1 2", "1 65536 65537 1 2")},
        {"a grid larger than the file", replaced("1 10 1 1 2", "1 2000000000 2000000000 1 2")},
    };
    // New data for each case, so nothing can be left from the case before.
    for (const auto& c : cases) {
        IESData data;
        EXPECT_FALSE(Read(c.text, data)) << c.what;
        EXPECT_FALSE(data.IsValid()) << c.what;
        EXPECT_THAT(mMessages.Take(), ElementsAre(StartsWith(kReadError))) << c.what;
        Devices::GonioType type;
        // Starting at -1 shows that GetPhotoData writes both counts even for invalid data: left
        // alone they would make the sum below -2.
        int nv = -1, nh = -1;
        data.GetPhotoData(type, nv, nh);
        EXPECT_EQ(data.LabelCount() + nv + nh + data.TiltCount(), 0) << c.what;
    }
    IESData data;
    // A stream that was never opened is refused like a null pointer, each with one message.
    Devices::IESFiler::FileStream empty;
    EXPECT_FALSE(data.Read(&empty));
    EXPECT_FALSE(data.Read(nullptr));
    EXPECT_THAT(mMessages.Take(), ElementsAre(kReadError, kReadError));

    // A failure keeps nothing of the data read before it.
    IESFile good;
    // Several horizontal angles are needed here: index 1 then holds 10 after the good read, so the
    // 0 found after the failed one shows that the old grid is gone.
    good.horizontal = Angles(0, 90, 10);
    ASSERT_TRUE(Read(good.Text(), data));
    EXPECT_FALSE(Read("TILT=NONE\n", data));
    mMessages.Take();
    EXPECT_EQ(std::pair(data.GetVertAngle(1), data.GetHorzAngle(1)), std::pair(0.0, 0.0));
}

// A grid that finds no memory leaves the data invalid. The file's text is short enough to be read whole
// under the limit; its grid of doubles is not.
TEST_F(IESRead, AGridWithoutMemoryIsRefused) {
    IESFile file;
    // 91 vertical by 36 horizontal angles make 3276 doubles, or 26208 bytes, well above the limit
    // of 10000 set below, while the text stays under 8192.
    file.vertical = Angles(0, 90, 1);
    file.horizontal = Angles(0, 350, 10);
    file.candela = [](double, double) { return 1.0; };
    ASSERT_LT(file.Text().size(), 8192u);
    IESData data;
    {
        // The inner block limits the failing allocator to one read, so that the second read below,
        // into the same data, finds its memory again.
        TestAllocator allocator;
        allocator.FailFrom(10000);
        EXPECT_FALSE(Read(file.Text(), data));
    }
    EXPECT_FALSE(data.IsValid());
    // Contains and not ElementsAre, so other messages may stand beside the read error.
    EXPECT_THAT(mMessages.Take(), testing::Contains(StartsWith(kReadError)));
    EXPECT_TRUE(Read(file.Text(), data)) << "read with the memory it needs";
    EXPECT_EQ(data.GetCandelaValue(90, 35), 1);
}

TEST_F(IESRead, StreamTokens) {
    Devices::IESFiler::FileStream stream;
    // Blanks, tabs and commas separate tokens. In order the integers are hexadecimal 26, octal -8,
    // 7 with a plus sign, 12 from the digits before "abc", one too large for int, and the smallest
    // int.
    stream.Assign(Intern(L"x"), "0x1A,-010\t+7 12abc 2147483648 -2147483648 .5 -1e3 0x1p3");
    int i = 0;
    EXPECT_TRUE(stream.ReadInt(i));
    EXPECT_EQ(i, 26);
    EXPECT_TRUE(stream.ReadInt(i));
    EXPECT_EQ(i, -8);
    EXPECT_TRUE(stream.ReadInt(i));
    EXPECT_EQ(i, 7);
    EXPECT_TRUE(stream.ReadInt(i));
    EXPECT_EQ(i, 12);
    // 2147483648 is one above the largest int. The call fails, leaves i at 12 and still consumes
    // the token, so the next call reads the one after it.
    EXPECT_FALSE(stream.ReadInt(i));
    EXPECT_EQ(i, 12);
    EXPECT_TRUE(stream.ReadInt(i));
    // Written as a subtraction because the literal 2147483648 does not fit an int.
    EXPECT_EQ(i, -2147483647 - 1);
    double d = 0;
    EXPECT_TRUE(stream.ReadDouble(d));
    EXPECT_EQ(d, 0.5);
    EXPECT_TRUE(stream.ReadDouble(d));
    EXPECT_EQ(d, -1000);
    EXPECT_TRUE(stream.ReadDouble(d)); // the 0 before the x, as C reads it without hexadecimal floats
    // The token before was consumed whole, with its "x1p3", so nothing is left to read.
    EXPECT_FALSE(stream.ReadDouble(d));

    // One sign at most.
    stream.Assign(Intern(L"y"), "--5 +-2 -+1 +4");
    // Each refused token is consumed as well; otherwise the fourth read would meet "--5" again and
    // not "+4".
    for (int token = 0; token < 3; ++token) {
        EXPECT_FALSE(stream.ReadDouble(d)) << token;
    }
    EXPECT_TRUE(stream.ReadDouble(d));
    EXPECT_EQ(d, 4);
}

// Lines end at a line feed, which is consumed, or after 82 characters; a carriage return stays.
TEST_F(IESRead, StreamLines) {
    Devices::IESFiler::FileStream stream;
    const std::string longLine(90, 'a');
    stream.Assign(Intern(L"lines"), "first\r\n\n" + longLine + "\nlast");
    EXPECT_EQ(stream.Line(), 1);
    EXPECT_EQ(stream.ReadLine(), "first\r");
    EXPECT_EQ(stream.Line(), 2);
    EXPECT_EQ(stream.ReadLine(), "");
    EXPECT_EQ(stream.ReadLine(), std::string(82, 'a'));
    EXPECT_EQ(stream.ReadLine(), std::string(8, 'a'));
    // Line counts line feeds and not calls of ReadLine: four reads have passed three line feeds,
    // as the 90 letters took two reads for one line.
    EXPECT_EQ(stream.Line(), 4);
    // Skips one character whatever it is, here the l of "last". Callers must know that a separator
    // stands there.
    stream.SkipSeparator();
    EXPECT_EQ(stream.ReadLine(), "ast");
    EXPECT_TRUE(stream.AtEnd());
    EXPECT_EQ(stream.ReadLine(), "");
    stream.SkipSeparator();
    EXPECT_EQ(stream.Position(), stream.Size()) << "nothing to skip at the end";
    stream.Rewind();
    EXPECT_EQ(stream.NextToken(), "first") << "to a token a carriage return is a delimiter";

    stream.Close();
    EXPECT_EQ(std::tuple(stream.Name(), stream.Size(), stream.Position()), std::tuple(nullptr, 0, 0));
    // One byte more than the largest size taken. The stream stays empty and gets no name.
    stream.Assign(Intern(L"big"), std::string(Devices::IESFiler::FileStream::kMaxFileSize + 1, ' '));
    EXPECT_EQ(std::pair(stream.Name(), stream.Size()), std::pair(static_cast<UString*>(nullptr), 0));
}

// A device has no end and a pipe blocks until a writer comes: neither is read as a file, nor is a tilt file
// that names one.
TEST_F(IESRead, OpensOnlyRegularFiles) {
    ASSERT_EQ(mkfifo(ToUtf8(mFolder.Path("pipe.tlt").View()).c_str(), 0600), 0);
    Devices::IESFiler::FileStream stream;
    // A good file is opened first so that the sizes of 0 below show the failed opens clearing it.
    ASSERT_TRUE(stream.Open(Intern(mFolder.Write("lamp.ies", IESFile().Text()).View())));
    EXPECT_GT(stream.Size(), 0);
    EXPECT_FALSE(stream.Open(Intern(L"/dev/zero")));
    EXPECT_EQ(stream.Size(), 0) << "a failed open leaves nothing of the file before";
    EXPECT_FALSE(stream.Open(Intern(mFolder.Path("pipe.tlt").View())));
    EXPECT_EQ(stream.Size(), 0);

    IESFile file;
    file.tilt = "pipe.tlt";
    EXPECT_FALSE(Read(file.Text()));
    EXPECT_THAT(mMessages.Take(), ElementsAre(StartsWith(kReadError)));
}

// The Catmull-Rom value of the four grid values around an angle, as the sampler is to compute it.
double CatromAt(const std::vector<double>& values, int base, double fraction) {
    // An index beyond either end repeats the end value, so the first and the last interval also
    // have four points.
    const auto at = [&](int k) { return values[std::clamp(k, 0, static_cast<int>(values.size()) - 1)]; };
    const double points[4] = {at(base - 1), at(base), at(base + 1), at(base + 2)};
    // The fraction runs from the second point, at the base, to the third. With base 4 and fraction
    // 0.7 the points are the values 3 to 6, and the result lies seven tenths of the way from value
    // 4 to value 5.
    return Devices::LightUtil::Catrom(points, fraction);
}

TEST_F(IESRead, AxialSamplingFollowsTheGrid) {
    IESFile file;
    // The drop from 140 at 40 degrees to 10 at 50 makes the curve swing below its samples: at 53
    // the four points are 140, 10, 10 and 10, and the result is only about 0.4. The loop below
    // checks that no half degree goes under 0.
    file.candela = [](double v, double) { return v < 45 ? 100 + v : 10; };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    std::vector<double> column;
    for (int v = 0; v < 10; ++v) {
        column.push_back(data.GetCandelaValue(v, 0));
        EXPECT_DOUBLE_EQ(data.SampleDataAxisSymmetry(v * 10), column.back());
    }
    // 47 lies in the interval from 40 to 50, so the base is 4 and the fraction 0.7. The points are
    // 130, 140, 10 and 10, which gives about 43.9.
    EXPECT_DOUBLE_EQ(data.SampleDataAxisSymmetry(47), std::max(CatromAt(column, 4, 0.7), 0.0));
    for (double v = 0; v <= 90; v += 0.5) {
        EXPECT_GE(data.SampleDataAxisSymmetry(v), 0);
    }
    // One degree past the last vertical angle of the grid is outside it and gives 0, not the value
    // at 90.
    EXPECT_EQ(data.SampleDataAxisSymmetry(91), 0);
    // The mirrored samplers need two horizontal angles.
    EXPECT_EQ(data.SampleDataSingleSymmetryTypeC(20, 10), 0);
    EXPECT_EQ(data.SampleDataDoubleSymmetry(20, 10), 0);
    EXPECT_EQ(data.SampleData(20, 10, Symmetry::SingleSymmetry), 0);
    EXPECT_DOUBLE_EQ(data.SampleData(90, 0, Symmetry::AxisSymmetry), 10); // the last angle

    // Read data rebuilt through the builder samples the grid it was given.
    ASSERT_TRUE(data.BeginPhotoData(Devices::GonioType::TypeC, 3, 1));
    // Begun with three vertical angles, the data places them evenly at 0, 90 and 180, so the
    // values 50, 60 and 70 set here are the ones expected at those angles.
    for (int v = 0; v < 3; ++v) {
        data.SetCandelaValue(v, 0, 50 + 10 * v);
    }
    data.EndPhotoData();
    EXPECT_DOUBLE_EQ(data.SampleDataAxisSymmetry(90), 60);
    EXPECT_DOUBLE_EQ(data.SampleDataAxisSymmetry(180), 70);
}

// Vertical angles that fall back are looked up by their running largest, the same way by every sampler.
TEST_F(IESRead, EverySamplerLooksUpFallingVerticalAnglesAlike) {
    IESFile file;
    // The running largest of these angles is 0, 40, 40, 60, 90, which never falls and so can be
    // searched.
    file.vertical = {0, 40, 20, 60, 90};
    file.horizontal = {0, 45, 90};
    // The value does not depend on the horizontal angle, so the samplers that interpolate across
    // rows must agree with the axial one.
    file.candela = [](double v, double) { return 100 + v * v; };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    for (double v = 0; v <= 90; v += 5) {
        const double axis = data.SampleDataAxisSymmetry(v);
        // Samplers that all returned 0 would agree too, so the value is first required to be above
        // 0.
        EXPECT_GT(axis, 0) << v;
        EXPECT_NEAR(data.SampleDataNoSymmetry(v, 45), axis, 1e-9 * axis) << v;
        EXPECT_NEAR(data.SampleDataSingleSymmetryTypeC(v, 45), axis, 1e-9 * axis) << v;
        EXPECT_NEAR(data.SampleDataSingleSymmetryTypeAB(v, 45), axis, 1e-9 * axis) << v;
        EXPECT_NEAR(data.SampleDataDoubleSymmetry(v, 45), axis, 1e-9 * axis) << v;
    }
}

// So are horizontal angles: 75 lies between 30 and 90, the fourth row, three quarters of the way along.
TEST_F(IESRead, FallingHorizontalAnglesAreLookedUpByTheirRunningLargest) {
    IESFile file;
    // The running largest is 0, 60, 60, 90, 120, 150, which puts 75 between the third and fourth
    // rows. The fraction then uses the angles as written: (75 - 30) / (90 - 30) = 0.75.
    file.horizontal = {0, 60, 30, 90, 120, 150};
    // Row k holds 100 + 10k, a straight line over the row index. The third and fourth rows hold
    // 120 and 130, and three quarters of the way between them is 127.5.
    file.candela = [&file](double, double h) {
        return 100.0 + 10 * double(std::ranges::find(file.horizontal, h) - file.horizontal.begin());
    };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    // The type A and B sampler is asked at -75, which it mirrors onto 75 because the grid lies on
    // the positive side.
    const double samples[] = {data.SampleDataNoSymmetry(30, 75),
                              data.SampleDataSingleSymmetryTypeC(30, 75),
                              data.SampleDataSingleSymmetryTypeAB(30, -75),
                              data.SampleDataDoubleSymmetry(30, 75),
                              data.SampleData(30, 75, Symmetry::NoSymmetry),
                              data.SampleData(30, 75, Symmetry::SingleSymmetry),
                              data.SampleData(30, 75, Symmetry::DoubleSymmetry)};
    for (int i = 0; i < int(std::size(samples)); ++i) {
        EXPECT_DOUBLE_EQ(samples[i], 127.5) << "sampler " << i;
    }
}

TEST_F(IESRead, UnsymmetricSamplingWrapsAroundTheCircle) {
    IESFile file;
    file.horizontal = Angles(0, 350, 10);
    file.candela = [](double v, double h) { return 1000 + 3 * v + h * h / 100; };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    // Called directly, this sampler treats 355 as past the last angle, 350, and gives 0.
    // SampleData, checked below, closes the gap between 350 and 0.
    EXPECT_EQ(data.SampleDataNoSymmetry(30, 355), 0);
    // At 345 the rows are those of 330, 340, 350 and 0.
    std::vector<double> rows;
    // These are row indices and not angles: 33 is 330 degrees and 0 follows 35 around the circle.
    // The vertical index 3 is 30 degrees.
    for (int h : {33, 34, 35, 0}) {
        rows.push_back(data.GetCandelaValue(3, h));
    }
    const double points[4] = {rows[0], rows[1], rows[2], rows[3]};
    EXPECT_DOUBLE_EQ(data.SampleDataNoSymmetry(30, 345), Devices::LightUtil::Catrom(points, 0.5));
    // 355 lies halfway between 350 and 0, so the window moves on by one row to 340, 350, 0 and 10.
    const double wrapped[4] = {rows[1], rows[2], rows[3], data.GetCandelaValue(3, 1)};
    EXPECT_DOUBLE_EQ(data.SampleData(30, 355, Symmetry::NoSymmetry),
                     Devices::LightUtil::Catrom(wrapped, 0.5));
    // A turn more or less is the same direction.
    for (const double h : {355.0 + 360, -5.0}) {
        EXPECT_DOUBLE_EQ(data.SampleData(30, h, Symmetry::NoSymmetry),
                         Devices::LightUtil::Catrom(wrapped, 0.5))
            << h;
    }
    // 725 less one turn is 365, still beyond the circle. In the loop above 715 became 355 and was
    // sampled.
    EXPECT_EQ(data.SampleData(30, 725, Symmetry::NoSymmetry), 0);
    // Makes sure that the equality below does not compare two zeros.
    EXPECT_GT(data.SampleData(30, 0.5, Symmetry::NoSymmetry), 0);
    EXPECT_EQ(data.SampleData(30, 360.5, Symmetry::NoSymmetry),
              data.SampleData(30, 0.5, Symmetry::NoSymmetry));
    EXPECT_EQ(data.SampleData(30, 720.5, Symmetry::NoSymmetry), 0) << "only one turn is taken off";
}

TEST_F(IESRead, MirroredSamplersReflectTheQuadrant) {
    IESFile file;
    file.horizontal = Angles(0, 90, 10);
    file.candela = [](double v, double h) { return 500 + v + 2 * h; };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    // These all lie on grid angles, where the curve passes through its samples, so the plain
    // formula 530 + 2h holds exactly.
    for (const double h : {0.0, 20.0, 40.0, 70.0, 90.0}) {
        // For h = 20 the angles 160, 200 and 340 all reflect onto 20 and give 530 + 40 = 570.
        const double expected = data.SampleDataDoubleSymmetry(30, h);
        EXPECT_DOUBLE_EQ(data.SampleDataDoubleSymmetry(30, 180 - h), expected) << h;
        EXPECT_DOUBLE_EQ(data.SampleDataDoubleSymmetry(30, 180 + h), expected) << h;
        EXPECT_DOUBLE_EQ(data.SampleDataDoubleSymmetry(30, 360 - h), expected) << h;
        EXPECT_DOUBLE_EQ(data.SampleData(30, 360 - h, Symmetry::DoubleSymmetry), expected) << h;
        EXPECT_DOUBLE_EQ(data.SampleData(30, 360 - h, Symmetry::SingleSymmetry), expected) << h;
        EXPECT_DOUBLE_EQ(data.SampleData(30, h, Symmetry::SingleSymmetry), expected) << h;
        EXPECT_DOUBLE_EQ(expected, 530 + 2 * h) << h;
    }
    // A quarter is mirrored onto the quarter below it only.
    EXPECT_EQ(data.SampleData(30, 180, Symmetry::SingleSymmetry), 0);

    // A half circle is mirrored onto the other half from just past its last angle on.
    file.horizontal = Angles(0, 180, 15);
    IESData half;
    ASSERT_TRUE(Read(file.Text(), half));
    // 0.5 and 179.5 test both ends of the half circle: their mirror images, 359.5 and 180.5, lie
    // next to the seams.
    for (const double h : {0.5, 90.0, 179.5}) {
        EXPECT_DOUBLE_EQ(half.SampleData(30, 360 - h, Symmetry::SingleSymmetry),
                         half.SampleData(30, h, Symmetry::SingleSymmetry))
            << h;
    }

    // A half or a quarter that starts past 0 is mirrored at its first angle too.
    for (const double last : {270.0, 180.0}) {
        // Reflection at the first angle, 90, takes 60 to 120, which lies on the 15 degree grid and
        // gives 530 + 240 = 770 for both spans.
        file.horizontal = Angles(90, last, 15);
        IESData late;
        ASSERT_TRUE(Read(file.Text(), late));
        const double mirrored =
            last == 270 ? late.SampleDataSingleSymmetryTypeC(30, 60) : late.SampleDataDoubleSymmetry(30, 60);
        EXPECT_DOUBLE_EQ(mirrored, 530 + 2 * 120) << last;
    }
}

// A type A or B grid of one side of the vertical plane is mirrored onto the other; a grid over both sides,
// one of a single plane, or an angle beyond half a turn gives 0.
TEST_F(IESRead, TypeABSingleSymmetryMirrorsItsSideOfThePlane) {
    const auto candela = [](double v, double h) { return 500 + v + 2 * h; };
    IESFile file;
    file.goniometer = 2;
    file.vertical = Angles(-90, 90, 10);
    file.candela = candela;
    const struct {
        std::vector<double> horizontal;
        // The angle asked for and the value at the angle it reflects onto. Over a grid from 0 to
        // 90, -40 reads the row of 40: 500 + 30 + 80 = 610. Over one from -90 to 0, 40 reads the
        // row of -40: 450.
        double h, expected;
    } cases[] = {
        {Angles(0, 90, 10), 40, candela(30, 40)},
        {Angles(0, 90, 10), -40, candela(30, 40)},
        {Angles(-90, 0, 10), 40, candela(30, -40)},
        {Angles(-90, 0, 10), -40, candela(30, -40)},
        {Angles(0, 90, 10), 180.5, 0},
        {Angles(0, 90, 10), -180.5, 0},
        {Angles(0, 270, 10), 180.5, 0}, // past half a turn, also where the grid goes on
        {Angles(-90, 90, 10), 40, 0},
        {{0}, 0, 0},
    };
    for (const auto& row : cases) {
        file.horizontal = row.horizontal;
        IESData data;
        ASSERT_TRUE(Read(file.Text(), data));
        EXPECT_DOUBLE_EQ(data.SampleDataSingleSymmetryTypeAB(30, row.h), row.expected)
            << row.horizontal.front() << " to " << row.horizontal.back() << ", at " << row.h;
    }
}

/// Every value of the header, the tilt table and the grid, as numbers.
std::vector<double> HeaderValues(const IESData& data) {
    int lamps = 0, nv = 0, nh = 0;
    double lumens = 0, multiplier = 0, width = 0, length = 0, height = 0, ballast = 0, ballastLamp = 0,
           watts = 0;
    Devices::IES_Units units{};
    Devices::GonioType type{};
    data.GetLamps(lamps, lumens, multiplier);
    data.GetOpening(units, width, length, height);
    data.GetElecData(ballast, ballastLamp, watts);
    data.GetPhotoData(type, nv, nh);
    // Turning counts and enumerators into doubles lets one vector comparison cover them all.
    std::vector<double> values = {double(lamps),
                                  lumens,
                                  multiplier,
                                  double(units),
                                  width,
                                  length,
                                  height,
                                  ballast,
                                  ballastLamp,
                                  watts,
                                  double(type),
                                  double(nv),
                                  double(nh),
                                  double(data.TiltKind()),
                                  double(data.TiltCount()),
                                  double(data.TiltOrientation()),
                                  double(data.GetLuminousOpening())};
    // The number of entries follows the counts, so data with different counts also give lists of
    // different length.
    for (int i = 0; i < data.TiltCount(); ++i) {
        values.insert(values.end(), {data.GetTiltAngle(i), data.GetTiltMultFactor(i)});
    }
    for (int i = 0; i < nv; ++i) {
        values.push_back(data.GetVertAngle(i));
    }
    // Only the angles of the grid are listed. The candela values are not, so the copy test checks
    // them through the largest intensity and a sample.
    for (int i = 0; i < nh; ++i) {
        values.push_back(data.GetHorzAngle(i));
    }
    return values;
}

TEST_F(IESRead, CopiesSampleLikeTheirSource) {
    IESFile file;
    file.horizontal = Angles(0, 180, 15);
    // The value changes with both angles, so a copy with mixed up rows would sample differently.
    file.candela = [](double v, double h) { return 50 + v * std::cos(h / 90); };
    file.tilt = "INCLUDE\n1\n3\n0 45 90\n1 0.9 0.8";
    // The lamps and lumens differ from the 1 and -1 of a default file, so a copy that fell back to
    // such values would be noticed.
    file.lamps = 2;
    file.lumensPerLamp = 1500;
    file.opening = "-0.5 -0.25 -0.125";
    file.electrical = "0.9 1.1 60";
    IESData source;
    ASSERT_TRUE(Read(file.Text(), source));
    // The copy constructor and the assignment to an existing object are separate paths, so both
    // are tried.
    const IESData copy(source);
    IESData assigned;
    assigned = source;
    const IESData* const copies[] = {&copy, &assigned};
    for (const IESData* data : copies) {
        EXPECT_TRUE(data->IsValid());
        EXPECT_EQ(HeaderValues(*data), HeaderValues(source));
        EXPECT_EQ(data->GetMaximumIntensity(), source.GetMaximumIntensity());
        EXPECT_EQ(data->LabelCount(), source.LabelCount());
        // 250 is past the half circle and mirrors onto 110, and 33 lies between two vertical
        // angles, so the copies must reproduce both the lookup and the mirroring. Exact equality
        // is expected, as the same steps run on the same numbers.
        EXPECT_EQ(data->SampleDataSingleSymmetryTypeC(33, 250),
                  source.SampleDataSingleSymmetryTypeC(33, 250));
        EXPECT_GT(data->SampleDataSingleSymmetryTypeC(33, 250), 0);
    }
}

TEST(IESData, BuilderKeepsItsValuesButDoesNotSample) {
    IESData data;
    // A setter outside a Begin and End pair changes nothing and says so in its result.
    EXPECT_EQ(data.SetTiltAngle(0, 1), Devices::IESBuildResult::NotBuilding);
    EXPECT_EQ(data.BeginTilt(Devices::IES_TiltOrientation::Vertical, 0), Devices::IESBuildResult::OutOfRange);
    EXPECT_EQ(data.BeginTilt(Devices::IES_TiltOrientation::Tilted, 5), Devices::IESBuildResult::Done);
    // Five angles are placed evenly from 0 to 180, hence 45 at index 1. The factors start at 1, as
    // the check after EndTilt shows.
    EXPECT_EQ(data.GetTiltAngle(1), 45);
    EXPECT_EQ(data.SetTiltAngle(0, 5), Devices::IESBuildResult::Done);
    EXPECT_EQ(data.GetTiltAngle(0), 5);
    EXPECT_EQ(data.SetTiltAngle(5, 1), Devices::IESBuildResult::OutOfRange);
    data.SetTiltMultFactor(4, 0.5);
    data.SetTiltMultFactor(5, 0.25);
    EXPECT_EQ(data.GetTiltMultFactor(4), 0.5);
    data.EndTilt();
    data.SetTiltMultFactor(3, 0.5); // ignored once ended
    EXPECT_EQ(data.GetTiltMultFactor(3), 1);
    // A grid needs at least two vertical angles.
    EXPECT_FALSE(data.BeginPhotoData(Devices::GonioType::TypeC, 1, 1));
    {
        TestAllocator allocator;
        // 200 doubles take 1600 bytes, above the limit of 1000. The grid begun after this block
        // shows that a failed begin does not prevent a later one.
        allocator.FailFrom(1000);
        EXPECT_FALSE(data.BeginPhotoData(Devices::GonioType::TypeC, 200, 1)) << "no room for the grid";
    }
    ASSERT_TRUE(data.BeginPhotoData(Devices::GonioType::TypeC, 5, 3));
    EXPECT_EQ(data.GetVertAngle(4), 180);
    // The horizontal angles are spread over the full circle, so three of them stand at 0, 180 and
    // 360.
    EXPECT_EQ(data.GetHorzAngle(1), 180);
    data.SetCandelaValue(2, 1, 42);
    data.SetVertAngle(4, 90);
    data.SetVertAngle(5, 100);
    data.SetHorzAngle(2, 90);
    data.SetHorzAngle(-1, 100);
    EXPECT_EQ(std::pair(data.GetVertAngle(4), data.GetHorzAngle(2)), std::pair(90.0, 90.0));
    data.SetVertAngle(0, 1);
    data.SetHorzAngle(0, 1);
    data.SetCandelaValue(0, 0, 7);
    data.SetCandelaValue(4, 2, 8);
    // Vertical index 5 is one past the last. If it were not refused, a grid stored as h * 5 + v
    // would put the 9 at (0, 1), which is why that value is checked to be 0.
    data.SetCandelaValue(5, 0, 9);
    EXPECT_EQ(std::tuple(data.GetVertAngle(0), data.GetHorzAngle(0), data.GetCandelaValue(0, 0),
                         data.GetCandelaValue(4, 2), data.GetCandelaValue(0, 1)),
              std::tuple(1.0, 1.0, 7.0, 8.0, 0.0))
        << "the first and the last of each, and nothing past them";
    data.EndPhotoData();
    data.SetVertAngle(3, 80); // ignored once ended
    data.SetHorzAngle(1, 80);
    EXPECT_EQ(std::pair(data.GetVertAngle(3), data.GetHorzAngle(1)), std::pair(135.0, 180.0));
    data.SetCandelaValue(3, 1, 43); // ignored once ended
    EXPECT_EQ(data.GetCandelaValue(2, 1), 42);
    EXPECT_EQ(data.GetCandelaValue(3, 1), 0);
    // The grid holds 42 at vertical 90 and horizontal 180, yet the sample is 0. No file was read
    // into this object, whereas AxialSamplingFollowsTheGrid reads one before it builds and does
    // get samples.
    EXPECT_EQ(data.SampleDataNoSymmetry(90, 180), 0);
    // Both calls are refused whole, the first for 0 lamps and the second for its negative lumens,
    // so the lamp count keeps its starting value of 1.
    data.SetLamps(0, 100, 1);
    data.SetLamps(2, -3, 1);
    int lamps;
    double lumens, multiplier;
    data.GetLamps(lamps, lumens, multiplier);
    EXPECT_EQ(lamps, 1);
    data.SetLamps(2, 1000, 1);
    data.GetLamps(lamps, lumens, multiplier);
    EXPECT_EQ(lumens, 1000);

    // Electrical data are kept only when both factors are above 0 and the watts not below.
    double ballast, ballastLamp, watts;
    data.SetElecData(0.9, 1.1, 60);
    // Each row breaks just one of the three conditions, and the values set before must survive all
    // of them.
    for (const auto& [b, l, w] : {std::tuple(0.0, 1.0, 10.0), {1.0, 0.0, 10.0}, {1.0, 1.0, -1.0}}) {
        data.SetElecData(b, l, w);
    }
    data.GetElecData(ballast, ballastLamp, watts);
    EXPECT_EQ(std::tuple(ballast, ballastLamp, watts), std::tuple(0.9, 1.1, 60.0));
    data.SetElecData(1, 1, 0);
    data.GetElecData(ballast, ballastLamp, watts);
    EXPECT_EQ(watts, 0);
}

TEST(IESData, LuminousOpenings) {
    using O = Devices::IES_LuminousOpenings;
    // A positive size is a straight side and a negative one a curved one; equal or unequal curved
    // sizes then decide between circle and ellipse. So -0.2, -0.2, 0.4 is a cylinder standing
    // upright and -0.2, -0.3, 0.4 its ellipsoidal form. The last row, with equal width and length
    // but another negative height, matches no shape and falls back to a point.
    const struct {
        double w, l, h;
        O shape;
    } cases[] = {
        {0, 0, 0, O::Point},
        {0.5, 0.5, 0, O::Rectangular}, // a square is a rectangle
        {0.5, 0.3, 0, O::Rectangular},
        {0.5, 0.5, 0.5, O::RectangularWithSides},
        {0.5, 0.3, 0.2, O::RectangularWithSides},
        {-0.2, -0.2, 0, O::Circular},
        {-0.2, -0.3, 0, O::Ellipse},
        {-0.2, -0.2, 0.4, O::VerticalCylinder},
        {-0.2, -0.3, 0.4, O::VerticalEllipsoidalCylinder},
        {-0.2, -0.2, -0.2, O::Sphere},
        {-0.2, -0.3, -0.4, O::EllipsoidalSpheroid},
        {-0.2, 0.5, -0.2, O::HorizontalCylinderAlong},
        {-0.2, 0.5, -0.3, O::HorizontalEllipsoidalCylinderAlong},
        {0.5, -0.2, -0.2, O::HorizontalCylinderPerpendicular},
        {0.5, -0.2, -0.3, O::HorizontalEllipsoidalCylinderPerpendicular},
        {-0.2, 0, -0.2, O::VerticalCircle},
        {-0.2, 0, -0.3, O::VerticalEllipse},
        {-0.2, -0.2, -0.3, O::Point},
    };
    for (const auto& c : cases) {
        IESData data;
        data.SetOpening(Devices::IES_Units::Meters, c.w, c.l, c.h);
        EXPECT_EQ(data.GetLuminousOpening(), c.shape) << c.w << " " << c.l << " " << c.h;
    }
}

TEST_F(IESRead, SamplesPastThePolesAreThoseAtThePoles) {
    // Candela falling by 1 a degree over a grid from 0 to 180: the curve passes through its samples, so one
    // at a grid angle is 200 less that angle, and one past either pole is the pole's.
    IESFile file;
    file.vertical = Angles(0, 180, 10);
    file.candela = [](double v, double) { return 200 - v; };
    IESData data;
    ASSERT_TRUE(Read(file.Text(), data));
    // -5 is read at 0 and gives 200, and 185 is read at 180 and gives 20. This holds for
    // SampleData; SampleDataAxisSymmetry gave 0 at 91 over a grid that ended at 90.
    const struct {
        double vertical, candela;
    } cases[] = {{-5, 200}, {0, 200}, {170, 30}, {180, 20}, {185, 20}};
    for (const auto& c : cases) {
        EXPECT_NEAR(data.SampleData(c.vertical, 0, Symmetry::AxisSymmetry), c.candela, 1e-9) << c.vertical;
    }
}

} // namespace
} // namespace Vyr::Test
