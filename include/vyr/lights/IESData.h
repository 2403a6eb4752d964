#pragma once

#include "vyr/foundation/Object.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Vyr::Devices {

/// The symmetry that a candela grid implies, as its horizontal angles show it.
enum class Symmetry : int {
    NoSymmetry = 0,     ///< The full horizontal circle is given.
    SingleSymmetry = 1, ///< One mirror plane.
    DoubleSymmetry = 2, ///< Two mirror planes: one quadrant is given.
    AxisSymmetry = 3    ///< Turning about the axis changes nothing: one horizontal angle.
};

/// How the photometer measured the angles.
enum class GonioType : int { TypeC = 1, TypeB = 2, TypeA = 3 };

enum class IES_Units : int { Feet = 1, Meters = 2 };

/// How the lamp sits in the luminaire, for the tilt table.
enum class IES_TiltOrientation : int { Vertical = 1, Horizontal = 2, Tilted = 3 };

/// The shape of a luminous opening, as its signed dimensions encode it.
enum class IES_LuminousOpenings : int {
    Point = 1,
    Rectangular = 2,
    RectangularWithSides = 3,
    Circular = 4,
    Ellipse = 5,
    VerticalCylinder = 6,
    VerticalEllipsoidalCylinder = 7,
    Sphere = 8,
    EllipsoidalSpheroid = 9,
    HorizontalCylinderAlong = 10,
    HorizontalEllipsoidalCylinderAlong = 11,
    HorizontalCylinderPerpendicular = 12,
    HorizontalEllipsoidalCylinderPerpendicular = 13,
    VerticalCircle = 14,
    VerticalEllipse = 15,
};

/// Where the tilt table of a file is.
enum class IES_TiltKind : int { None = 0, Include = 1, File = 2 };

/// The answers of the tilt builder.
enum class IESBuildResult : int { Done = 22, OutOfMemory = 12, NotBuilding = 39, OutOfRange = 51 };

namespace IESFiler {

/// The bytes of one file and a read position in them. Delimiters are NUL, tab, line feed, carriage return,
/// space and comma. Numbers are read without the locale.
class VYR_DEVICES_API FileStream {
public:
    FileStream() = default;

    /// Profiles are read whole, so their size is bounded: the largest measured ones are under 1 MB.
    static constexpr std::int32_t kMaxFileSize = 16 << 20;

    /// Reads the whole regular file. False, keeping nothing, when it cannot be read, is empty or is larger
    /// than `kMaxFileSize` (16 MiB); a larger file is refused by its size before any of it is read.
    bool Open(UString* name);
    /// Takes bytes as though they had been read from the file `name`; more than `kMaxFileSize` bytes are
    /// refused like a larger file, keeping nothing.
    void Assign(UString* name, std::string bytes);
    /// Forgets the bytes and the name.
    void Close();
    /// A 64-bit digest of the bytes (FNV-1a), which tells two versions of a file apart.
    std::uint64_t Fingerprint() const;

    UString* Name() const { return mName; }
    std::int32_t Size() const { return mSize; }
    std::int32_t Position() const { return mPosition; }
    /// The line that the position lies on, counting from 1.
    int Line() const;
    void Rewind() { mPosition = 0; }
    bool AtEnd() const { return mPosition >= mSize; }

    /// Up to the next line feed, which is consumed, or at most 82 characters. A carriage return stays.
    std::string ReadLine();
    /// The characters up to the next delimiter after skipping delimiters; empty at the end.
    std::string_view NextToken();
    /// Take the next token. A token that does not convert as a whole, a number out of range or not finite,
    /// and the end of the data leave the target unchanged and answer false. Integers read as C reads
    /// "%i": 0x1A is hexadecimal and 010 octal.
    bool ReadInt(int& value);
    bool ReadDouble(double& value);
    /// Consumes one character, whatever it is.
    void SkipSeparator();

    static constexpr int kMaxLineLength = 82;

private:
    UString* mName = nullptr;
    std::string mBytes;
    std::int32_t mSize = 0;
    std::int32_t mPosition = 0;
};

} // namespace IESFiler

/// One photometric data set in the IES LM-63 layout: header labels, lamp and tilt data, the luminous
/// opening, the electrical data and the candela grid over vertical and horizontal angles in degrees.
///
/// Read from a file or assembled with the builder; sampled by bicubic interpolation with the symmetry that
/// the grid implies. The candela multiplier, ballast and tilt factors are kept but never applied.
class VYR_DEVICES_API IESData {
public:
    /// The state flags.
    enum EState : std::uint16_t { BuildingPhotoData = 1, BuildingTilt = 2, Valid = 4 };

    IESData() = default;
    /// A deep copy; see `Copy`.
    IESData(const IESData& other);
    IESData& operator=(const IESData& other);
    ~IESData();

    /// The header lines before the TILT line that a file may have; real profiles have a few dozen.
    static constexpr int kMaxLabels = 1024;

    /// Reads a whole file from the start of the stream into an emptied data set. On failure warns "Error
    /// Reading IES File!", keeps nothing and answers false. Refused besides what the layout forbids: more
    /// than `kMaxLabels` lines before the TILT line, and an angle or candela value beyond the range of
    /// float. A tilt file named by the data is looked for beside the stream's file and must stay inside its
    /// folder, also when a link in its name is followed. Besides its labels the data holds at most eight
    /// bytes for each byte of the stream.
    bool Read(IESFiler::FileStream* stream);

    /// Frees every label and array and returns to an empty set.
    void Destroy();

    /// Copies every group that the source holds, its validity and its maximum included. False when memory
    /// ran out; the data is then emptied.
    bool Copy(const IESData* source);

    std::uint16_t Flags() const { return mFlags; }
    bool IsValid() const { return (mFlags & Valid) != 0; }

    int LabelCount() const { return static_cast<int>(mLabels.size()); }
    /// Empty outside the range.
    std::string_view Label(int index) const;

    void GetLamps(int& count, double& lumens, double& multiplier) const;
    IES_TiltKind TiltKind() const { return mTiltKind; }
    int TiltCount() const { return mTiltCount; }
    IES_TiltOrientation TiltOrientation() const { return mTiltOrientation; }
    /// 0 outside the range.
    double GetTiltAngle(int index) const;
    double GetTiltMultFactor(int index) const;
    void GetOpening(IES_Units& units, double& width, double& length, double& height) const;
    void GetElecData(double& ballast, double& ballastLamp, double& watts) const;
    void GetPhotoData(GonioType& type, int& verticalCount, int& horizontalCount) const;
    /// 0 outside the range.
    double GetVertAngle(int index) const;
    double GetHorzAngle(int index) const;
    /// 0 when either index is out of range.
    double GetCandelaValue(int vertical, int horizontal) const;
    double GetMaximumIntensity() const { return mMaxCandela; }
    IES_LuminousOpenings GetLuminousOpening() const;

    /// \name Builder
    /// Data built this way is not valid for sampling: the samplers answer 0 for it.
    ///@{
    /// Ignored unless count > 0 and lumens is -1 (absolute photometry) or at least 0.
    void SetLamps(int count, double lumens, double multiplier);
    /// Ignored unless both factors are positive and the watts are not negative.
    void SetElecData(double ballast, double ballastLamp, double watts);
    void SetOpening(IES_Units units, double width, double length, double height);
    /// Angles spread evenly over 0 to 180 degrees, factors 1.
    IESBuildResult BeginTilt(IES_TiltOrientation orientation, int count);
    IESBuildResult SetTiltAngle(int index, double angle);
    void SetTiltMultFactor(int index, double factor);
    void EndTilt() { mFlags &= ~BuildingTilt; }
    /// Vertical angles spread over 0 to 180, horizontal over 0 to 360, candela 0. False when nv < 2, nh < 1
    /// or memory runs out.
    bool BeginPhotoData(GonioType type, int verticalCount, int horizontalCount);
    void SetVertAngle(int index, double angle);
    void SetHorzAngle(int index, double angle);
    void SetCandelaValue(int vertical, int horizontal, double candela);
    void EndPhotoData();
    ///@}

    /// \name Samplers
    /// Angles in degrees; candela, finite, never negative and within the range of float. 0 unless the data
    /// is valid with a positive maximum. An angle is found by bisection, which answers as a search from the
    /// first angle would, also in a grid whose angles do not rise.
    ///@{
    double SampleDataAxisSymmetry(double vertical) const;
    double SampleDataSingleSymmetryTypeC(double vertical, double horizontal) const;
    double SampleDataSingleSymmetryTypeAB(double vertical, double horizontal) const;
    double SampleDataDoubleSymmetry(double vertical, double horizontal) const;
    double SampleDataNoSymmetry(double vertical, double horizontal) const;
    /// Also for a maximum of 0.
    double SampleData(double vertical, double horizontal, Symmetry symmetry) const;
    /// `hCount` rows of `vCount` values from vertical index `vStart` and horizontal index `hStart`, which may
    /// be -1; the rows continue past the grid's ends as the symmetry says. Writes nothing for invalid data
    /// or a start out of range.
    void GetSamples(int vStart, int vCount, int hStart, int hCount, Symmetry symmetry, double* out) const;
    ///@}

private:
    /// Doubles on the library's heap. An allocation that fails leaves the array empty and answers false.
    class Doubles {
    public:
        Doubles() = default;
        Doubles(const Doubles&) = delete;
        Doubles& operator=(const Doubles&) = delete;

        bool Assign(std::size_t count, double value);
        bool CopyFrom(const Doubles& other);
        void clear();
        void swap(Doubles& other) noexcept;

        std::size_t size() const { return mSize; }
        bool empty() const { return mSize == 0; }
        double& operator[](std::size_t index) { return mValues[index]; }
        double operator[](std::size_t index) const { return mValues[index]; }
        double* begin() { return mValues.get(); }
        double* end() { return mValues.get() + mSize; }
        const double* begin() const { return mValues.get(); }
        const double* end() const { return mValues.get() + mSize; }
        double front() const { return mValues[0]; }
        double back() const { return mValues[mSize - 1]; }

    private:
        std::unique_ptr<double[]> mValues;
        std::size_t mSize = 0;
    };

    struct Lookup {
        int index = 0;
        double fraction = 0;
    };

    bool ReadLabels(IESFiler::FileStream& stream, std::string& tiltLine);
    bool ReadTiltLine(IESFiler::FileStream& stream, std::string_view tilt);
    bool ReadTiltTable(IESFiler::FileStream& stream);
    bool ReadLampLine(IESFiler::FileStream& stream);
    bool ReadPhotoArrays(IESFiler::FileStream& stream);
    /// Reports which file failed, and on which line.
    bool Fail(const IESFiler::FileStream* stream);

    bool CanSample() const { return IsValid() && mMaxCandela > 0; }
    bool HasGrid() const;
    bool FindReaches();
    static bool LookupAngle(const Doubles& angles, const Doubles& reach, double angle, bool wrap,
                            Lookup& out);
    double Bicubic(const Lookup& vertical, const Lookup& horizontal, Symmetry symmetry) const;
    int RowOf(int start, int step, Symmetry symmetry) const;

    std::uint16_t mFlags = 0;
    std::vector<std::string> mLabels;

    int mLampCount = 1;
    double mLumensPerLamp = -1;
    double mCandelaMultiplier = 1;
    IES_TiltKind mTiltKind = IES_TiltKind::None;
    std::string mTiltFileName;
    IES_TiltOrientation mTiltOrientation = IES_TiltOrientation::Vertical;
    int mTiltCount = 0;
    Doubles mTiltAngles;
    Doubles mTiltFactors;

    IES_Units mUnits = IES_Units::Meters;
    double mWidth = 0, mLength = 0, mHeight = 0;

    double mBallastFactor = 1;
    double mBallastLampFactor = 1;
    double mInputWatts = 0;

    GonioType mGonioType = GonioType::TypeC;
    int mVerticalCount = 0;
    int mHorizontalCount = 0;
    Doubles mVerticalAngles;
    Doubles mHorizontalAngles;
    Doubles mCandela; ///< Value (h, v) at h * nv + v.
    /// The largest angle up to each index: never falling, so that bisection finds an angle in any grid.
    Doubles mVerticalReach;
    Doubles mHorizontalReach;
    double mMaxCandela = 0;
};

} // namespace Vyr::Devices
