// Reading, copying and building photometric data sets.

#include "vyr/lights/IESData.h"

#include "vyr/objects/OS.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/objects/Text.h"
#include "vyr/objects/UString.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>

namespace Vyr::Devices {

namespace {

constexpr const wchar_t* kReadError = L"Error Reading IES File!";
constexpr std::string_view kTiltPrefix = "TILT=";
// In degrees: a tilt table ending at 89.95 still counts as ending at 90.
constexpr double kTiltEndTolerance = 0.1;
constexpr double kLargestValue = std::numeric_limits<float>::max();

// Whether `count` numbers, each a character and a delimiter but the last, can still follow in the stream.
bool RoomFor(const IESFiler::FileStream& stream, std::uint64_t count) {
    const std::uint64_t remaining = static_cast<std::uint64_t>(stream.Size() - stream.Position());
    // Three numbers such as "1 2 3" need five characters, and (5 + 1) / 2 is 3. Callers test this
    // before they allocate, so a huge count in a short file is refused without reserving memory
    // for it.
    return count <= (remaining + 1) / 2;
}

// The result is a view into `text` and lives no longer than it does.
std::string_view Trim(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\r";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// `path` with every link followed, when that lies inside `folder` with its links followed; else empty. A
// name that stays inside the folder as written may still lead out of it through a link.
std::wstring ResolvedInside(std::wstring_view folder, std::wstring_view path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path root = fs::canonical(fs::path(Objects::ToUtf8(folder)), error);
    if (error) {
        return {};
    }
    // canonical also fails for a path that does not exist, so a missing tilt file gives an empty
    // result too.
    const fs::path target = fs::canonical(fs::path(Objects::ToUtf8(path)), error);
    if (error) {
        return {};
    }
    // Compares whole path components: with the folder /a/b, the file /a/bc/x differs at the second
    // name, although its text starts with the same characters. A target equal to the folder itself
    // is refused as well.
    const auto [inRoot, inTarget] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    if (inRoot != root.end() || inTarget == target.end()) {
        return {};
    }
    return Objects::ToWide(target.native());
}

// The tilt file named in an IES file, in that file's folder, with its links followed. Empty for a name that
// is absolute or that climbs out of the folder, as written or through a link.
std::wstring TiltFilePath(UString* iesFile, std::string_view name) {
    // The last test catches drive prefixes such as "C:".
    if (name.empty() || name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':')) {
        return {};
    }
    // `depth` counts folders below the start. "a/../b" runs 1, 0, 1 and passes; "a/../../b"
    // reaches -1 and is refused, even if later parts would lead back in.
    int depth = 0;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find_first_of("/\\", start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part == "..") {
            if (--depth < 0) {
                return {};
            }
        } else if (!part.empty() && part != ".") {
            ++depth;
        }
        start = end + 1;
    }
    const std::wstring_view iesPath = ViewOf(iesFile);
    const auto slash = iesPath.find_last_of(L"/\\");
    const std::wstring folder(slash == std::wstring_view::npos ? std::wstring_view(L"./")
                                                               : iesPath.substr(0, slash + 1));
    return ResolvedInside(folder, folder + Objects::ToWide(name));
}

} // namespace

// Frees the old values before it allocates, so on failure the array is empty rather than
// unchanged. A count of 0 succeeds without an allocation.
bool IESData::Doubles::Assign(std::size_t count, double value) {
    clear();
    if (count == 0) {
        return true;
    }
    mValues.reset(new (std::nothrow) double[count]);
    if (!mValues) {
        return false;
    }
    mSize = count;
    std::fill(begin(), end(), value);
    return true;
}

// `other` must be a different object, because Assign clears this one before the values are copied.
bool IESData::Doubles::CopyFrom(const Doubles& other) {
    if (!Assign(other.size(), 0)) {
        return false;
    }
    std::copy(other.begin(), other.end(), begin());
    return true;
}

void IESData::Doubles::clear() {
    mValues.reset();
    mSize = 0;
}

void IESData::Doubles::swap(Doubles& other) noexcept {
    mValues.swap(other.mValues);
    std::swap(mSize, other.mSize);
}

// A constructor cannot return Copy's result; after a failed copy the object is empty and lacks the
// Valid flag.
IESData::IESData(const IESData& other) {
    Copy(&other);
}

IESData& IESData::operator=(const IESData& other) {
    if (this != &other) {
        Copy(&other);
    }
    return *this;
}

IESData::~IESData() = default;

// The view points into the stored label and ends with it; an index out of range gives an empty
// view.
std::string_view IESData::Label(int index) const {
    return index >= 0 && index < LabelCount() ? std::string_view(mLabels[static_cast<std::size_t>(index)])
                                              : std::string_view();
}

// Counts are zeroed along with their arrays, since the setters check an index against the count
// and not the array size. Clearing the flags also ends a build in progress, so those setters do
// nothing until the next Begin call.
void IESData::Destroy() {
    mFlags = 0;
    mLabels.clear();
    mTiltFileName.clear();
    mTiltAngles.clear();
    mTiltFactors.clear();
    mTiltKind = IES_TiltKind::None;
    mTiltCount = 0;
    mVerticalAngles.clear();
    mHorizontalAngles.clear();
    mCandela.clear();
    mVerticalReach.clear();
    mHorizontalReach.clear();
    mVerticalCount = 0;
    mHorizontalCount = 0;
}

bool IESData::Copy(const IESData* source) {
    if (!source) {
        return false;
    }
    // Everything that has to allocate goes into a local object first. The swaps that follow cannot
    // fail, so this object is never left with arrays from two sources, and its old arrays are
    // freed with the local one.
    IESData copy;
    copy.mLabels = source->mLabels;
    copy.mTiltFileName = source->mTiltFileName;
    if (!copy.mTiltAngles.CopyFrom(source->mTiltAngles) ||
        !copy.mTiltFactors.CopyFrom(source->mTiltFactors) ||
        !copy.mVerticalAngles.CopyFrom(source->mVerticalAngles) ||
        !copy.mHorizontalAngles.CopyFrom(source->mHorizontalAngles) ||
        !copy.mCandela.CopyFrom(source->mCandela) || !copy.mVerticalReach.CopyFrom(source->mVerticalReach) ||
        !copy.mHorizontalReach.CopyFrom(source->mHorizontalReach)) {
        // A failed copy does not keep the previous contents either: the object ends up empty.
        Destroy();
        return false;
    }
    mLabels.swap(copy.mLabels);
    mTiltFileName.swap(copy.mTiltFileName);
    mTiltAngles.swap(copy.mTiltAngles);
    mTiltFactors.swap(copy.mTiltFactors);
    mVerticalAngles.swap(copy.mVerticalAngles);
    mHorizontalAngles.swap(copy.mHorizontalAngles);
    mCandela.swap(copy.mCandela);
    mVerticalReach.swap(copy.mVerticalReach);
    mHorizontalReach.swap(copy.mHorizontalReach);
    // The builder's flags belong to the source's own Begin and End calls.
    mFlags = source->mFlags & Valid;
    mLampCount = source->mLampCount;
    mLumensPerLamp = source->mLumensPerLamp;
    mCandelaMultiplier = source->mCandelaMultiplier;
    mTiltKind = source->mTiltKind;
    mTiltOrientation = source->mTiltOrientation;
    mTiltCount = source->mTiltCount;
    mUnits = source->mUnits;
    mWidth = source->mWidth;
    mLength = source->mLength;
    mHeight = source->mHeight;
    mBallastFactor = source->mBallastFactor;
    mBallastLampFactor = source->mBallastLampFactor;
    mInputWatts = source->mInputWatts;
    mGonioType = source->mGonioType;
    mVerticalCount = source->mVerticalCount;
    mHorizontalCount = source->mHorizontalCount;
    mMaxCandela = source->mMaxCandela;
    return true;
}

// The result is false on every path, so a caller can report and leave with one return statement.
bool IESData::Fail(const IESFiler::FileStream* stream) {
    // Nothing of a file that cannot be read is kept, so that a failure holds no memory.
    Destroy();
    if (!stream || !stream->Name()) {
        ObjModel::Warning(kReadError);
        return false;
    }
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, stream->Line());
    // to_chars writes no terminating zero, so the end it returns bounds the text.
    const std::wstring line = L"line " + std::wstring(digits, written.ptr);
    ObjModel::Warning(kReadError, stream->Name()->Text(), stream->Size() > 0 ? line.c_str() : nullptr);
    return false;
}

// The four steps share the stream position, each starting where the one before it stopped, so
// their order is that of the file. Valid is set only after all of them succeed; old contents are
// gone either way.
bool IESData::Read(IESFiler::FileStream* stream) {
    Destroy();
    if (!stream || stream->Size() == 0) {
        return Fail(stream);
    }
    // The stream may already have been read from, so parsing starts again at the top.
    stream->Rewind();
    std::string tiltLine;
    if (!ReadLabels(*stream, tiltLine) || !ReadTiltLine(*stream, tiltLine) || !ReadLampLine(*stream) ||
        !ReadPhotoArrays(*stream)) {
        return Fail(stream);
    }
    mFlags |= Valid;
    return true;
}

bool IESData::ReadLabels(IESFiler::FileStream& stream, std::string& tiltLine) {
    // Capped, because every line is a string of its own: a file of empty lines would otherwise take dozens
    // of times its size.
    while (!stream.AtEnd()) {
        std::string line = stream.ReadLine();
        // The prefix must start the line and match in case; a line with a blank before it is
        // stored as a label. For "TILT=NONE" the caller receives "NONE".
        if (line.starts_with(kTiltPrefix)) {
            tiltLine = line.substr(kTiltPrefix.size());
            return true;
        }
        // Tested after the tilt prefix, so a file with exactly kMaxLabels labels followed by its
        // tilt line is still accepted.
        if (LabelCount() == kMaxLabels) {
            return false;
        }
        mLabels.push_back(std::move(line));
    }
    // The stream ended without a tilt line, and nothing after the labels can be located without
    // one.
    return false;
}

bool IESData::ReadTiltLine(IESFiler::FileStream& stream, std::string_view tilt) {
    // Testing just the start lets trailing blanks or a carriage return pass.
    if (tilt.starts_with("NONE")) {
        mTiltKind = IES_TiltKind::None;
        return true;
    }
    if (tilt.starts_with("INCLUDE")) {
        mTiltKind = IES_TiltKind::Include;
        // An included table sits in the same stream, so reading it also moves on to the lamp line.
        return ReadTiltTable(stream);
    }
    mTiltKind = IES_TiltKind::File;
    mTiltFileName = Trim(tilt);
    const std::wstring path = TiltFilePath(stream.Name(), mTiltFileName);
    OS::FileStatus status;
    // The regular file test keeps folders and devices from being opened as a table.
    if (path.empty() || !OS::wstat(path, status) || !status.isRegularFile) {
        return false;
    }
    // A stream of its own leaves the main one at the lamp line. If the tilt file turns out bad,
    // the warning from Read still names the IES file.
    IESFiler::FileStream tiltStream;
    return tiltStream.Open(Intern(path)) && ReadTiltTable(tiltStream);
}

// The layout is orientation, count, all the angles and then all the factors.
bool IESData::ReadTiltTable(IESFiler::FileStream& stream) {
    int orientation = 0, count = 0;
    // The room test comes last because it needs a positive count and the position after it. Three
    // pairs are 6 numbers and need at least 11 characters. The count is widened before doubling so
    // that the product cannot overflow an int.
    if (!stream.ReadInt(orientation) || orientation < 1 || orientation > 3 || !stream.ReadInt(count) ||
        count < 2 || !RoomFor(stream, 2 * static_cast<std::uint64_t>(count))) {
        return false;
    }
    mTiltOrientation = static_cast<IES_TiltOrientation>(orientation);
    mTiltCount = count;
    if (!mTiltAngles.Assign(static_cast<std::size_t>(count), 0.0) ||
        !mTiltFactors.Assign(static_cast<std::size_t>(count), 1.0)) {
        return false;
    }
    for (double& angle : mTiltAngles) {
        if (!stream.ReadDouble(angle)) {
            return false;
        }
    }
    if (mTiltAngles.front() != 0) {
        return false;
    }
    // Angles must rise strictly, so a repeated angle fails the read.
    for (std::size_t k = 1; k < mTiltAngles.size(); ++k) {
        if (mTiltAngles[k] <= mTiltAngles[k - 1]) {
            return false;
        }
    }
    const double last = mTiltAngles.back();
    // The table has to end at about 90 or 180: 0, 45, 90 passes, while 0, 45, 100 is refused.
    if (std::abs(last - 90) > kTiltEndTolerance && std::abs(last - 180) > kTiltEndTolerance) {
        return false;
    }
    for (double& factor : mTiltFactors) {
        if (!stream.ReadDouble(factor)) {
            return false;
        }
    }
    return true;
}

bool IESData::ReadLampLine(IESFiler::FileStream& stream) {
    int type = 0, units = 0;
    stream.ReadInt(mLampCount);
    stream.ReadDouble(mLumensPerLamp);
    stream.ReadDouble(mCandelaMultiplier);
    stream.ReadInt(mVerticalCount);
    stream.ReadInt(mHorizontalCount);
    stream.ReadInt(type);
    stream.ReadInt(units);
    stream.ReadDouble(mWidth);
    stream.ReadDouble(mLength);
    stream.ReadDouble(mHeight);
    // These checks come before the casts, so the enums receive just 1 to 3 and 1 to 2. They also
    // ensure positive counts, which ReadPhotoArrays relies on when it converts them to unsigned.
    if (mLampCount < 1 || mVerticalCount < 2 || mHorizontalCount < 1 || type < 1 || type > 3 || units < 1 ||
        units > 2) {
        return false;
    }
    mGonioType = static_cast<GonioType>(type);
    mUnits = static_cast<IES_Units>(units);
    stream.ReadDouble(mBallastFactor);
    stream.ReadDouble(mBallastLampFactor);
    stream.ReadDouble(mInputWatts);
    return true;
}

bool IESData::ReadPhotoArrays(IESFiler::FileStream& stream) {
    // With 19 vertical and 5 horizontal angles the file must still hold 19 + 5 + 95 = 119 numbers,
    // so at least 237 characters.
    const std::uint64_t nv = static_cast<std::uint64_t>(mVerticalCount);
    const std::uint64_t nh = static_cast<std::uint64_t>(mHorizontalCount);
    // Both counts are below 2^31, so neither sum nor product overflows 64 bits.
    if (!RoomFor(stream, nv + nh + nv * nh)) {
        return false;
    }
    if (!mVerticalAngles.Assign(nv, 0.0) || !mHorizontalAngles.Assign(nh, 0.0) ||
        !mCandela.Assign(nv * nh, 0.0)) {
        return false;
    }
    // The samples go to float texels: a value beyond float is refused rather than turned infinite.
    const auto readValue = [&](double& value) {
        // Separators are skipped before the end test, so that a file ending in blanks counts as
        // finished. A NaN is refused as well, because its comparison with the limit is false.
        stream.SkipSeparator();
        return !stream.AtEnd() && stream.ReadDouble(value) && std::abs(value) <= kLargestValue;
    };
    for (double& angle : mVerticalAngles) {
        if (!readValue(angle)) {
            return false;
        }
    }
    for (double& angle : mHorizontalAngles) {
        if (!readValue(angle)) {
            return false;
        }
    }
    // Starting from 0 means the maximum is never negative, even if every sample is.
    mMaxCandela = 0;
    // Samples are stored in file order, with the vertical index running fastest, which is the
    // layout GetCandelaValue and SetCandelaValue index by.
    for (double& candela : mCandela) {
        if (!readValue(candela)) {
            return false;
        }
        mMaxCandela = std::max(mMaxCandela, candela);
    }
    // Runs last because it needs the angles in place, and its result decides whether the read
    // succeeds.
    return FindReaches();
}

void IESData::GetLamps(int& count, double& lumens, double& multiplier) const {
    count = mLampCount;
    lumens = mLumensPerLamp;
    multiplier = mCandelaMultiplier;
}

// The 0 for a bad index looks the same as a real first angle, so callers have to keep to the
// table's range.
double IESData::GetTiltAngle(int index) const {
    return index >= 0 && index < static_cast<int>(mTiltAngles.size()) ? mTiltAngles[index] : 0;
}

// Outside the table the result is 0, not a neutral 1, so multiplying by it without a tilt table
// wipes out the value.
double IESData::GetTiltMultFactor(int index) const {
    return index >= 0 && index < static_cast<int>(mTiltFactors.size()) ? mTiltFactors[index] : 0;
}

void IESData::GetOpening(IES_Units& units, double& width, double& length, double& height) const {
    units = mUnits;
    width = mWidth;
    length = mLength;
    height = mHeight;
}

void IESData::GetElecData(double& ballast, double& ballastLamp, double& watts) const {
    ballast = mBallastFactor;
    ballastLamp = mBallastLampFactor;
    watts = mInputWatts;
}

void IESData::GetPhotoData(GonioType& type, int& verticalCount, int& horizontalCount) const {
    type = mGonioType;
    verticalCount = mVerticalCount;
    horizontalCount = mHorizontalCount;
}

double IESData::GetVertAngle(int index) const {
    return index >= 0 && index < static_cast<int>(mVerticalAngles.size()) ? mVerticalAngles[index] : 0;
}

double IESData::GetHorzAngle(int index) const {
    return index >= 0 && index < static_cast<int>(mHorizontalAngles.size()) ? mHorizontalAngles[index] : 0;
}

double IESData::GetCandelaValue(int vertical, int horizontal) const {
    // The size comparison matters because ReadLampLine sets the counts before the samples are
    // allocated; between the two, the counts alone would let an index through.
    if (vertical < 0 || vertical >= mVerticalCount || horizontal < 0 || horizontal >= mHorizontalCount ||
        mCandela.size() != static_cast<std::size_t>(mVerticalCount) * mHorizontalCount) {
        return 0;
    }
    // With 19 vertical angles, vertical 5 at horizontal 2 is element 2 * 19 + 5 = 43. The cast
    // makes the product a size_t before it can overflow an int.
    return mCandela[static_cast<std::size_t>(horizontal) * mVerticalCount + vertical];
}

// The signs carry the shape: positive sizes stand for straight sides, negative ones for round
// outlines, and anything within 1e-5 of zero counts as absent. The first matching case wins.
IES_LuminousOpenings IESData::GetLuminousOpening() const {
    constexpr double e = 1e-5;
    const double w = mWidth, l = mLength, h = mHeight;
    const auto zero = [](double v) { return std::abs(v) <= e; };
    const auto equal = [](double a, double b) { return std::abs(a - b) <= e; };
    const auto opposite = [](double a, double b) { return std::abs(a + b) > e; };
    using O = IES_LuminousOpenings;
    if (zero(w) && zero(l) && zero(h)) {
        return O::Point;
    }
    // A square is a rectangle, and a cube a box with luminous sides.
    if (w > e && l > e && zero(h)) {
        return O::Rectangular;
    }
    if (w > e && l > e && h > e) {
        return O::RectangularWithSides;
    }
    // Width and length of -0.5 with no height give Circular; -0.5 and -0.3 give Ellipse.
    if (w < -e && l < -e && zero(h)) {
        return equal(w, l) ? O::Circular : O::Ellipse;
    }
    if (w < -e && l < -e && h > e) {
        return equal(w, l) ? O::VerticalCylinder : O::VerticalEllipsoidalCylinder;
    }
    if (w < -e && l < -e && h < -e) {
        if (equal(w, l) && equal(l, h)) {
            return O::Sphere;
        }
        // Three different negative sizes make a spheroid. If exactly two agree, neither test holds
        // and the result is Point.
        if (!equal(w, l) && !equal(l, h) && !equal(w, h)) {
            return O::EllipsoidalSpheroid;
        }
        return O::Point;
    }
    if (w < -e && l > e && h < -e && opposite(w, l) && opposite(h, l)) {
        return equal(w, h) ? O::HorizontalCylinderAlong : O::HorizontalEllipsoidalCylinderAlong;
    }
    if (w > e && l < -e && h < -e && opposite(w, l) && opposite(w, h)) {
        return equal(l, h) ? O::HorizontalCylinderPerpendicular
                           : O::HorizontalEllipsoidalCylinderPerpendicular;
    }
    // A round outline without length stands upright: -0.3, 0, -0.3 is a VerticalCircle.
    if (w < -e && zero(l) && h < -e) {
        return equal(w, h) ? O::VerticalCircle : O::VerticalEllipse;
    }
    // Sign combinations that match no case are treated as a point.
    return O::Point;
}

void IESData::SetLamps(int count, double lumens, double multiplier) {
    // A lumen value of -1 is accepted besides zero and up; other negative values, or a count below
    // 1, leave all three fields unchanged.
    if (count > 0 && (lumens == -1 || lumens >= 0)) {
        mLampCount = count;
        mLumensPerLamp = lumens;
        mCandelaMultiplier = multiplier;
    }
}

void IESData::SetElecData(double ballast, double ballastLamp, double watts) {
    // All three values are taken or none, so a bad one cannot leave a mixed set.
    if (ballast > 0 && ballastLamp > 0 && watts >= 0) {
        mBallastFactor = ballast;
        mBallastLampFactor = ballastLamp;
        mInputWatts = watts;
    }
}

// Takes negative sizes unchecked, because GetLuminousOpening reads the sign as part of the shape.
void IESData::SetOpening(IES_Units units, double width, double length, double height) {
    mUnits = units;
    mWidth = width;
    mLength = length;
    mHeight = height;
}

IESBuildResult IESData::BeginTilt(IES_TiltOrientation orientation, int count) {
    if (count < 1) {
        return IESBuildResult::OutOfRange;
    }
    // Built in locals and swapped in at the end, so running out of memory leaves the existing tilt
    // table as it was.
    Doubles angles, factors;
    if (!angles.Assign(static_cast<std::size_t>(count), 0.0) ||
        !factors.Assign(static_cast<std::size_t>(count), 1.0)) {
        return IESBuildResult::OutOfMemory;
    }
    for (int i = 0; i < count; ++i) {
        // Spreads the angles evenly as a starting point: a count of 5 gives 0, 45, 90, 135, 180. A
        // single angle is set apart to avoid dividing by zero.
        angles[i] = count == 1 ? 0.0 : i * 180.0 / (count - 1);
    }
    mTiltAngles.swap(angles);
    mTiltFactors.swap(factors);
    mTiltFileName.clear();
    mTiltKind = IES_TiltKind::Include;
    mTiltOrientation = orientation;
    mTiltCount = count;
    mFlags |= BuildingTilt;
    return IESBuildResult::Done;
}

// The order of the angles is not checked here, unlike in ReadTiltTable, so keeping them ascending
// is up to the caller.
IESBuildResult IESData::SetTiltAngle(int index, double angle) {
    if (!(mFlags & BuildingTilt)) {
        return IESBuildResult::NotBuilding;
    }
    if (index < 0 || index >= mTiltCount) {
        return IESBuildResult::OutOfRange;
    }
    mTiltAngles[index] = angle;
    return IESBuildResult::Done;
}

// Calls outside a build or with a bad index are ignored silently, whereas SetTiltAngle reports
// them.
void IESData::SetTiltMultFactor(int index, double factor) {
    if ((mFlags & BuildingTilt) && index >= 0 && index < mTiltCount) {
        mTiltFactors[index] = factor;
    }
}

bool IESData::BeginPhotoData(GonioType type, int verticalCount, int horizontalCount) {
    // The same minimums as for a file. Two vertical angles are also what keeps the division by
    // verticalCount - 1 below valid.
    if (verticalCount < 2 || horizontalCount < 1) {
        return false;
    }
    Doubles vertical, horizontal, candela;
    // Failure here leaves the current data untouched, as nothing has been swapped in yet.
    if (!vertical.Assign(static_cast<std::size_t>(verticalCount), 0.0) ||
        !horizontal.Assign(static_cast<std::size_t>(horizontalCount), 0.0) ||
        !candela.Assign(static_cast<std::size_t>(verticalCount) * static_cast<std::size_t>(horizontalCount),
                        0.0)) {
        return false;
    }
    for (int i = 0; i < verticalCount; ++i) {
        vertical[i] = i * 180.0 / (verticalCount - 1);
    }
    for (int i = 0; i < horizontalCount; ++i) {
        // Five angles give 0, 90, 180, 270, 360, so the first and last name the same direction; a
        // single one is 0.
        horizontal[i] = horizontalCount == 1 ? 0.0 : i * 360.0 / (horizontalCount - 1);
    }
    mVerticalAngles.swap(vertical);
    mHorizontalAngles.swap(horizontal);
    mCandela.swap(candela);
    // Found again at the end, once the angles are set.
    mVerticalReach.clear();
    mHorizontalReach.clear();
    mGonioType = type;
    mVerticalCount = verticalCount;
    mHorizontalCount = horizontalCount;
    // Set once the arrays match the new counts. The setters rely on that and check just this flag
    // and the counts.
    mFlags |= BuildingPhotoData;
    return true;
}

// Begin cleared the reaches, so they stay empty until this call. Without a build in progress it
// changes nothing.
void IESData::EndPhotoData() {
    if (mFlags & BuildingPhotoData) {
        FindReaches();
    }
    mFlags &= ~BuildingPhotoData;
}

// Angles can change only between Begin and End, because the reaches found at the end depend on
// them.
void IESData::SetVertAngle(int index, double angle) {
    if ((mFlags & BuildingPhotoData) && index >= 0 && index < mVerticalCount) {
        mVerticalAngles[index] = angle;
    }
}

void IESData::SetHorzAngle(int index, double angle) {
    if ((mFlags & BuildingPhotoData) && index >= 0 && index < mHorizontalCount) {
        mHorizontalAngles[index] = angle;
    }
}

void IESData::SetCandelaValue(int vertical, int horizontal, double candela) {
    if ((mFlags & BuildingPhotoData) && vertical >= 0 && vertical < mVerticalCount && horizontal >= 0 &&
        horizontal < mHorizontalCount) {
        // Must use the same index formula as GetCandelaValue, or values would come back under
        // other angles.
        mCandela[static_cast<std::size_t>(horizontal) * mVerticalCount + vertical] = candela;
    }
}

} // namespace Vyr::Devices
