#pragma once

#include "vyr/foundation/Object.h"
#include "vyr/objects/BuilderInterfaces.h"
#include "vyr/objects/Formats.h"
#include "vyr/system/DeviceResource.h"

#include <array>
#include <cstdint>
#include <span>

namespace Vyr::Devices {

class ADrawContext;
class AVertexFormat;
class DeviceObjectWrapper;

/// What a vertex field means. The low byte is the base usage; bits 8 to 11 number the sets of a usage that
/// comes in sets (see `TexCoordUsage`).
enum class EVertexFieldUsage : std::uint32_t {
    Position = 0,
    Normal = 1,
    TexCoord = 2,
    Tangent = 3,
    Binormal = 4,
    DrawOrderZ = 5,
    ObjectID = 6,
    Color = 7,
    PointSize = 9,
    BlendIndices = 10,
    BlendWeights = 11,
    EdgeNormalIndex = 12,
    Named = 15 ///< Known only by its usage name.
};

/// The number of sets that a usage can have.
inline constexpr int kMaxUsageSets = 16;

constexpr EVertexFieldUsage BaseUsage(EVertexFieldUsage usage) {
    return EVertexFieldUsage(std::uint32_t(usage) & 0xFF);
}
constexpr int UsageSet(EVertexFieldUsage usage) {
    return int(std::uint32_t(usage) >> 8) & (kMaxUsageSets - 1);
}
constexpr EVertexFieldUsage UsageOfSet(EVertexFieldUsage usage, int set) {
    return EVertexFieldUsage(std::uint32_t(BaseUsage(usage)) | std::uint32_t(set & (kMaxUsageSets - 1)) << 8);
}
constexpr EVertexFieldUsage TexCoordUsage(int set) {
    return UsageOfSet(EVertexFieldUsage::TexCoord, set);
}

/// How a vertex field is stored. The types from `UByte4N` to `Dec3N` count as having no size.
enum class EVertexFieldType : std::uint32_t {
    Float1 = 0,
    Float2 = 1,
    Float3 = 2,
    Float4 = 3,
    PackedColor = 4, ///< 0xAARRGGBB
    UByte4 = 5,
    Short2 = 6,
    Short4 = 7,
    UByte4N = 8,
    Short2N = 9,
    Short4N = 10,
    UShort2N = 11,
    UShort4N = 12,
    UDec3 = 13,
    Dec3N = 14,
    Half2 = 15,
    Half4 = 16,
    None = 17,
    Int1 = 20,
    Int2 = 21,
    Int3 = 22,
    Int4 = 23
};

/// The size of one value in 32-bit words.
constexpr int SizeInWords(EVertexFieldType type) {
    using enum EVertexFieldType;
    switch (type) {
        case Float1:
        case PackedColor:
        case UByte4:
        case Short2:
        case Half2:
        case Int1: return 1;
        case Float2:
        case Short4:
        case Half4:
        case Int2: return 2;
        case Float3:
        case Int3: return 3;
        case Float4:
        case Int4: return 4;
        default: return 0;
    }
}

/// The number of 32-bit floats in one value; 0 for packed and integer types.
constexpr int FloatComponents(EVertexFieldType type) {
    return type <= EVertexFieldType::Float4 ? SizeInWords(type) : 0;
}

/// One field of a vertex. Each setter changes its own property and no other.
class VYR_DEVICES_API VertexField : public IClone,
                                    public IValueEquals<VertexField>,
                                    public NetObjectCountImpl<VertexField> {
public:
    VYR_COUNTED(VertexField)

    VertexField() = default;
    /// A field with an instance count above 0 holds per-instance data and goes into stream 1.
    VertexField(EVertexFieldUsage usage, EVertexFieldType type, int offset = -1, int instanceCount = 0,
                UString* fieldName = nullptr)
        : mType(type),
          mUsage(usage),
          mOffset(offset),
          mStreamIndex(instanceCount > 0 ? 1 : 0),
          mUsageIndex(UsageSet(usage)),
          mInstanceCount(instanceCount),
          mFieldName(fieldName) {}
    /// A named field; `AVertexFormat::ResolveNamedFields` finds it a usage.
    VertexField(UString* usageName, EVertexFieldType type, UString* fieldName = nullptr)
        : mType(type), mUsage(EVertexFieldUsage::Named), mFieldName(fieldName), mUsageName(usageName) {}

    /// A copy belongs to no format, whichever format holds the field copied.
    VertexField(const VertexField&) = default;
    /// Takes the values of `other`; the field stays with its format, which counts the change.
    VertexField& operator=(const VertexField& other);

    EVertexFieldType FieldType() const { return mType; }
    void FieldType(EVertexFieldType type) { Change(mType, type); }
    EVertexFieldUsage FieldUsage() const { return mUsage; }
    void FieldUsage(EVertexFieldUsage usage) { Change(mUsage, usage); }
    /// In words from the start of a vertex of the field's stream; -1 when not set.
    int Offset() const { return mOffset; }
    void Offset(int offset) { Change(mOffset, offset); }
    int StreamIndex() const { return mStreamIndex; }
    void StreamIndex(int stream) { Change(mStreamIndex, stream); }
    int UsageIndex() const { return mUsageIndex; }
    void UsageIndex(int index) { Change(mUsageIndex, index); }
    int InstanceCount() const { return mInstanceCount; }
    void InstanceCount(int count) { Change(mInstanceCount, count); }
    /// The name that a client gave the field.
    UString* FieldName() const { return mFieldName; }
    void FieldName(UString* name) { Change(mFieldName, name); }
    /// The semantic of a named field, such as "uvset".
    UString* UsageName() const { return mUsageName; }
    void UsageName(UString* name) { Change(mUsageName, name); }

    /// In bytes.
    int SizeInMemory() const { return SizeInWords() * int(sizeof(float)); }
    int SizeInWords() const { return Devices::SizeInWords(mType); }

    bool ValueEquals(const VertexField* other) const override;
    /// Equal but for the offset.
    bool ValueConforms(const VertexField* other) const;
    VertexField* Clone() const override;

    static constexpr EVertexFieldUsage GetVertexFieldValue(EVertexFieldUsage usage, int index) {
        return UsageOfSet(usage, index);
    }
    static constexpr std::uint32_t GetBitValueDWORD(int shift, std::uint32_t mask, std::uint32_t value) {
        return (value << shift) & mask;
    }

private:
    friend class AVertexFormat;

    /// The format whose field this is, told of each change. A copy does not take it over.
    struct Owner {
        AVertexFormat* format = nullptr;

        Owner() = default;
        Owner(const Owner&) noexcept {}
        Owner& operator=(const Owner&) noexcept { return *this; }
    };

    template <class Value>
    void Change(Value& value, Value changed) {
        if (value != changed) {
            value = changed;
            Changed();
        }
    }
    inline void Changed();

    Owner mOwner;
    EVertexFieldType mType = EVertexFieldType::None;
    EVertexFieldUsage mUsage = EVertexFieldUsage::Position;
    int mOffset = -1;
    int mStreamIndex = 0;
    int mUsageIndex = 0;
    int mInstanceCount = 0;
    UString* mFieldName = nullptr;
    UString* mUsageName = nullptr;
};

/// The layout of the vertices of a buffer: an ordered list of fields in one or more streams. Offsets, sizes
/// and strides are in 32-bit words.
///
/// A format has no lock: one thread builds it, and once the format cache shares it, nobody changes it.
/// `ValueEquals` and `HasEnoughFields` sort the fields of both formats, which leaves a cached one as it is.
class VYR_DEVICES_API AVertexFormat : public IDeviceResource,
                                      public IVertexFormat,
                                      public IClone,
                                      public IValueEquals<AVertexFormat>,
                                      public NetObjectCountImpl<AVertexFormat> {
public:
    VYR_OBJECT(AVertexFormat, IDeviceResource, L"AVertexFormat")

    static constexpr int kMaxFields = 32;

    /// Which usages a format may keep when its named fields are resolved; the others sort first.
    enum class EVtxFieldSupport {
        Basic = 0,    ///< Position, normal, colour, texture coordinates and the single floats.
        Tangents = 1, ///< Also tangent and binormal.
        Full = 2      ///< Also point size, blend indices and blend weights.
    };

    int FieldCount() const { return mFieldCount; }
    /// Rises whenever the fields change, through the format's operations or through the fields it hands out.
    /// No two formats, nor a format and its copy, ever have the same revision, so that it also tells a format
    /// from another one made later at the same address.
    std::uint64_t Revision() const { return mRevision; }
    VertexField& Field(int index) { return mFields[index]; }
    const VertexField& Field(int index) const { return mFields[index]; }
    VertexField& operator[](int index) { return mFields[index]; }
    const VertexField& operator[](int index) const { return mFields[index]; }
    std::span<VertexField> Fields() { return {mFields.data(), std::size_t(mFieldCount)}; }
    std::span<const VertexField> Fields() const { return {mFields.data(), std::size_t(mFieldCount)}; }

    /// The size of a vertex over all streams; -1 without fields.
    int Stride() const { return mStride; }
    /// -1 for a stream that the format does not have.
    int Stride(int stream) const;

    /// Answers the new field's index; -1 when the format is full, or when its device does not have that
    /// texture-coordinate set.
    virtual int AddField(const VertexField& field) = 0;
    virtual void ClearFields() = 0;
    /// Packs the fields in their order, whatever their streams.
    virtual void SetStdOffsets() = 0;
    virtual void ToSingleStream() = 0;
    /// Gives each field a stream of its own.
    virtual void ToMultiStream() = 0;
    /// Orders the fields by stream, usage and name. Their offsets stay.
    virtual void SortFields(EVtxFieldSupport support) = 0;
    /// Sorts and then lays the fields out anew; does neither when they are sorted already.
    virtual void SortFields(bool multiStream, EVtxFieldSupport support) = 0;
    /// Gives each named field the usage of its name, and makes texture coordinates of all that `support`
    /// leaves without one.
    virtual bool ResolveNamedFields(bool multiStream, EVtxFieldSupport support) = 0;
    bool OverrideColorFormat(EVertexFormat color) override;

    // Lookups answer for the first field that matches, and -1 when there is none.
    /// By usage name, or else by the standard name of a usage in any letter case.
    virtual int IndexOf(UString* usageName) const = 0;
    virtual int IndexOf(EVertexFieldUsage usage) const = 0;
    virtual int IndexOf(EVertexFieldUsage usage, int usageIndex) const = 0;
    virtual int IndexOfName(UString* fieldName) const = 0;
    virtual int Offset(EVertexFieldUsage usage) const = 0;
    /// 0 when there is no such field.
    virtual int SizeOf(EVertexFieldUsage usage) const = 0;
    virtual bool Contains(UString* usageName) const = 0;
    virtual bool Contains(EVertexFieldUsage usage) const = 0;
    virtual bool ContainsName(UString* fieldName) const = 0;
    virtual bool HasNamedFields() const = 0;
    /// The semantic by which shaders know a usage, such as "TEXCOORD1"; "unknown" where there is none.
    virtual UString* GetUsageName(EVertexFieldUsage usage) const = 0;

    /// Whether this format has every field of `other`, at whatever offset.
    virtual bool HasEnoughFields(const AVertexFormat* other) const = 0;

    /// Makes this the current format of the context's device.
    virtual void Activate(ADrawContext* context) = 0;
    /// Takes over a back-end's object for this format. It goes when the fields change or the device is lost.
    virtual void DeviceObject(DeviceObjectWrapper* wrapper) = 0;
    virtual void* DeviceObject() const = 0;

    /// The copy has no name and no device.
    AVertexFormat* Clone() const override = 0;
    AResourceCache* Owner() const override;
    void Name(UString* name) override { mName = name; }
    UString* Name() const override { return mName; }
    /// A format that something outside its cache still holds stays, however old: the cache keeps one
    /// instance of each distinct format, and a copy made for the next request would be a second.
    bool DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure) override;

protected:
    AVertexFormat();
    AVertexFormat(const AVertexFormat& other);
    AVertexFormat& operator=(const AVertexFormat& other);

    static constexpr std::int8_t kUnsorted = -1;

    /// Gives the format a revision that no format had before; for a subclass that sets `mFieldCount` itself.
    void FieldsChanged() { mRevision = NextRevision(); }

    UString* mName = nullptr;
    int mFieldCount = 0;
    std::array<VertexField, kMaxFields> mFields;
    int mStride = -1;
    std::int8_t mSortState = kUnsorted; ///< The support level of the last sort.

private:
    friend class VertexField;

    static std::uint64_t NextRevision();
    void OwnFields();

    std::uint64_t mRevision = NextRevision();
};

inline void VertexField::Changed() {
    if (mOwner.format) {
        mOwner.format->FieldsChanged();
    }
}

using EVtxFieldSupport = AVertexFormat::EVtxFieldSupport;

class VYR_DEVICES_API VertexFormat : public AVertexFormat, public NetObjectCountImpl<VertexFormat> {
public:
    VYR_OBJECT(VertexFormat, AVertexFormat, L"VertexFormat")

    VertexFormat();
    explicit VertexFormat(EVertexFormat bits);
    /// Copies the fields and the client, but not the name, the device or the device object.
    VertexFormat(const VertexFormat& other);
    VertexFormat& operator=(const VertexFormat& other);
    ~VertexFormat() override;

    EVertexFormat FormatBits(bool withNonStandard = false) const override;
    void SetFormatBits(EVertexFormat bits) override;
    bool UsesDefaultFieldTypes() const override;
    int StreamCount() const override;

    int AddField(const VertexField& field) override;
    void ClearFields() override;
    void SetStdOffsets() override;
    void ToSingleStream() override;
    void ToMultiStream() override;
    void SortFields(EVtxFieldSupport support) override;
    void SortFields(bool multiStream, EVtxFieldSupport support) override;
    bool ResolveNamedFields(bool multiStream, EVtxFieldSupport support) override;

    int IndexOf(UString* usageName) const override;
    int IndexOf(EVertexFieldUsage usage) const override;
    int IndexOf(EVertexFieldUsage usage, int usageIndex) const override;
    int IndexOfName(UString* fieldName) const override;
    int Offset(EVertexFieldUsage usage) const override;
    int SizeOf(EVertexFieldUsage usage) const override;
    bool Contains(UString* usageName) const override { return IndexOf(usageName) >= 0; }
    bool Contains(EVertexFieldUsage usage) const override { return IndexOf(usage) >= 0; }
    bool ContainsName(UString* fieldName) const override { return IndexOfName(fieldName) >= 0; }
    bool HasNamedFields() const override;
    UString* GetUsageName(EVertexFieldUsage usage) const override;

    bool ValueEquals(const AVertexFormat* other) const override;
    bool HasEnoughFields(const AVertexFormat* other) const override;
    VertexFormat* Clone() const override;

    void Activate(ADrawContext* context) override;
    void DeviceObject(DeviceObjectWrapper* wrapper) override;
    void* DeviceObject() const override;

    /// The size of a vertex in bytes, for all memory and for system memory.
    std::uint64_t SizeInMemory(EMemoryScope scope) const override;
    bool OnDeviceLost() override;
    bool OnDeviceDispose() override;
    bool OnDeviceRestored() override { return true; }
    void DisposeResource() override;

    /// One more than the highest usage index that the first `fieldCount` fields have for a base usage.
    short NextUsageIndex(int fieldCount, EVertexFieldUsage usage) const;
    /// Reports an error and answers false unless the fields are in order and no usage occurs twice.
    bool CheckFieldOrder(EVtxFieldSupport support) const;

    static EVertexFormat GetFormatBitsByUsage(EVertexFieldUsage usage, EVertexFieldType type);
    static bool IsDefaultFieldType(const VertexField& field);
    /// Whether `format` places its fields just as `SetFormatBits(bits)` does.
    static bool HasStandardLayout(const AVertexFormat& format, EVertexFormat bits);

protected:
    /// Indices into a format's fields.
    using FieldOrder = std::array<std::uint8_t, kMaxFields>;

    /// The rank of a usage among the sorted fields; -1 for one that is not supported.
    static int SupportedUsageOrder(EVertexFieldUsage usage, EVtxFieldSupport support);
    /// `Named` for a name that is not standard at this level.
    static EVertexFieldUsage GetStandardUsageByName(UString* name, EVtxFieldSupport support);
    static FieldOrder SortByUsageByIndex(std::span<const VertexField> fields, EVtxFieldSupport support);

private:
    static FieldOrder SortForComparison(const AVertexFormat& format);
    bool DeviceHasTexCoordSet(int set) const;

    DeviceObjectWrapper* mDeviceObject = nullptr; // Owned.
    // Computed on demand.
    mutable EVertexFormat mFormatBits{};
    mutable EVertexFormat mNonStandardBits{};
};

} // namespace Vyr::Devices
