/*
 * Keeps the fields that make up one vertex, together with a compact set of format bits. Fields
 * come from SetFormatBits, which lays out standard fields in a fixed order, or one by one through
 * AddField; FormatBits works the bits back out of the fields when they are not stored. Sorting
 * follows the order of one usage table, and comparison, name resolution and the order check rest
 * on the same ranks. Offsets and strides count in words of one float. Clearing the fields or
 * appending one releases the native device object, which belongs to the old layout.
 */
#include "vyr/buffers/VertexFormat.h"

#include "system/DeviceOfContext.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/DeviceCaps.h"
#include "vyr/system/DeviceObjectWrapper.h"
#include "vyr/system/VirtualDevice.h"
#include "vyr/system/caches/CacheManager.h"
#include "vyr/system/caches/FormatCache.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <string_view>
#include <utility>

namespace Vyr::Devices {
namespace {

using EUsage = EVertexFieldUsage;
using EType = EVertexFieldType;

// The position of a row in the table is the sort rank of its usage, so moving a row changes the
// order of sorted fields. A null semantic makes GetUsageName answer "unknown".
struct UsageInfo {
    EUsage usage;
    EVtxFieldSupport support; // The lowest level that has the usage.
    const wchar_t* semantic;
    std::wstring_view standardName;
};

/// In sort order.
constexpr UsageInfo kUsages[] = {
    {EUsage::Position, EVtxFieldSupport::Basic, L"POSITION", L"position"},
    {EUsage::Normal, EVtxFieldSupport::Basic, L"NORMAL", L"normal"},
    {EUsage::Color, EVtxFieldSupport::Basic, L"COLOR", L"color"},
    {EUsage::PointSize, EVtxFieldSupport::Full, L"POINT_SIZE", L"pointsize"},
    {EUsage::BlendIndices, EVtxFieldSupport::Full, L"BLEND_INDICES", L"blendindices"},
    {EUsage::BlendWeights, EVtxFieldSupport::Full, L"BLEND_WEIGHTS", L"blendweights"},
    {EUsage::Tangent, EVtxFieldSupport::Tangents, L"TANGENT", L"tangent"},
    {EUsage::Binormal, EVtxFieldSupport::Tangents, L"BINORMAL", L"bitangent"},
    {EUsage::TexCoord, EVtxFieldSupport::Basic, L"TEXCOORD", L"uvset"},
    {EUsage::DrawOrderZ, EVtxFieldSupport::Basic, nullptr, {}},
    {EUsage::ObjectID, EVtxFieldSupport::Basic, nullptr, {}},
    {EUsage::EdgeNormalIndex, EVtxFieldSupport::Basic, nullptr, {}},
    {EUsage::Named, EVtxFieldSupport::Basic, nullptr, {}},
};

/// Null for a usage that is not known. Only texture coordinates are known in every set.
const UsageInfo* InfoOf(EUsage usage) {
    // A texture-coordinate usage carries its set, while the table has one row for all sets. A
    // usage that survives the trip through UsageSet and TexCoordUsage is of that kind.
    const EUsage key = usage == TexCoordUsage(UsageSet(usage)) ? EUsage::TexCoord : usage;
    const auto found = std::ranges::find(kUsages, key, &UsageInfo::usage);
    return found != std::end(kUsages) ? found : nullptr;
}

struct StandardField {
    EVertexFormat bit;
    EUsage usage;
    EType type;
};

/// In the order in which a format is built from its bits. That is not the sort order, and must stay:
/// vertex data are laid out by it.
constexpr auto kStandardFields = [] {
    constexpr StandardField kUnnumbered[] = {
        {EVertexFormat::Position, EUsage::Position, EType::Float3},
        {EVertexFormat::Normal, EUsage::Normal, EType::Float3},
        {EVertexFormat::Tangent, EUsage::Tangent, EType::Float3},
        {EVertexFormat::Binormal, EUsage::Binormal, EType::Float3},
        {EVertexFormat::DrawOrderZ, EUsage::DrawOrderZ, EType::Float1},
        {EVertexFormat::ObjectID, EUsage::ObjectID, EType::Float1},
        {EVertexFormat::EdgeNormalIndex, EUsage::EdgeNormalIndex, EType::Float1},
        {EVertexFormat::PackedColor, EUsage::Color, EType::PackedColor},
        {EVertexFormat::FloatColor, EUsage::Color, EType::Float4},
    };
    std::array<StandardField, std::size(kUnnumbered) + kMaxUsageSets> fields{};
    auto next = std::ranges::copy(kUnnumbered, fields.begin()).out;
    for (int set = 0; set < kMaxUsageSets; ++set) {
        *next++ = {TexCoordBit(set), TexCoordUsage(set), EType::Float2};
    }
    return fields;
}();

template <class Predicate>
int FindField(const AVertexFormat& format, Predicate matches) {
    const auto fields = format.Fields();
    const auto found = std::ranges::find_if(fields, matches);
    return found != fields.end() ? int(found - fields.begin()) : -1;
}

// A null name is neither less nor greater than another, so fields without names count as ties.
bool NameIsLess(const UString* a, const UString* b) {
    return a && b && a->Compare(b->View()) < 0;
}

} // namespace

// Compares all but the offset: the same kind of data may sit at different places in two vertices
// and still conform.
bool VertexField::ValueConforms(const VertexField* other) const {
    return other && mType == other->mType && mUsage == other->mUsage && mStreamIndex == other->mStreamIndex &&
           mUsageIndex == other->mUsageIndex && mInstanceCount == other->mInstanceCount &&
           mFieldName == other->mFieldName && mUsageName == other->mUsageName;
}

bool VertexField::ValueEquals(const VertexField* other) const {
    return ValueConforms(other) && mOffset == other->mOffset;
}

VertexField* VertexField::Clone() const {
    return new (std::nothrow) VertexField(*this);
}

// Leaves mOwner alone, since a field stays part of the format whose array holds it, whatever value
// it is given. Swaps within a format and copies between formats rely on this.
VertexField& VertexField::operator=(const VertexField& other) {
    mType = other.mType;
    mUsage = other.mUsage;
    mOffset = other.mOffset;
    mStreamIndex = other.mStreamIndex;
    mUsageIndex = other.mUsageIndex;
    mInstanceCount = other.mInstanceCount;
    mFieldName = other.mFieldName;
    mUsageName = other.mUsageName;
    Changed();
    return *this;
}

AVertexFormat::AVertexFormat() : IDeviceResource(nullptr) {
    OwnFields();
}

AVertexFormat::AVertexFormat(const AVertexFormat& other)
    : IDeviceResource(other),
      IVertexFormat(other),
      IClone(other),
      IValueEquals<AVertexFormat>(other),
      NetObjectCountImpl<AVertexFormat>(other),
      mName(other.mName),
      mFieldCount(other.mFieldCount),
      mFields(other.mFields),
      mStride(other.mStride),
      mSortState(other.mSortState) {
    // The array was copied from the other format, so each field is made to point back to this one.
    OwnFields();
}

AVertexFormat& AVertexFormat::operator=(const AVertexFormat& other) {
    IDeviceResource::operator=(other);
    mName = other.mName;
    mFieldCount = other.mFieldCount;
    mFields = other.mFields;
    mStride = other.mStride;
    mSortState = other.mSortState;
    FieldsChanged();
    return *this;
}

// Gives each caller in the process a different number, starting at 1. Relaxed order is enough
// because only the uniqueness of the number matters.
std::uint64_t AVertexFormat::NextRevision() {
    static std::atomic<std::uint64_t> revisions = 0;
    return revisions.fetch_add(1, std::memory_order_relaxed) + 1;
}

void AVertexFormat::OwnFields() {
    for (VertexField& field : mFields) {
        field.mOwner.format = this;
    }
}

// The size in words of one vertex in the stream, or -1 for a stream outside the range. An empty
// format has no streams, so it gives -1 for each. With a single stream the stored total serves.
int AVertexFormat::Stride(int stream) const {
    const int streamCount = StreamCount();
    if (stream < 0 || stream >= streamCount) {
        return -1;
    }
    if (streamCount == 1) {
        return mStride;
    }
    int stride = 0;
    for (const VertexField& field : Fields()) {
        stride += field.StreamIndex() == stream ? field.SizeInWords() : 0;
    }
    return stride;
}

// Swaps one color type for the other by rebuilding the format from its bits, which makes fields
// and offsets anew. Answers false when the argument is not exactly one of the two color bits, or
// when the format lacks the other color.
bool AVertexFormat::OverrideColorFormat(EVertexFormat color) {
    if (color != EVertexFormat::PackedColor && color != EVertexFormat::FloatColor) {
        return false;
    }
    const EVertexFormat other = color ^ (EVertexFormat::PackedColor | EVertexFormat::FloatColor);
    const EVertexFormat bits = FormatBits();
    if (!HasAny(bits, other)) {
        return false;
    }
    SetFormatBits((bits & ~other) | color);
    return true;
}

AResourceCache* AVertexFormat::Owner() const {
    const ACacheManager* caches = DeviceCaches();
    return caches ? &caches->VertexFormats() : nullptr;
}

// A count above one means that somebody else still holds the format, so it stays whatever its age
// or the memory pressure.
bool AVertexFormat::DisposeOld(int now, int ageLimit, float systemPressure, float devicePressure) {
    return RefCount() <= 1 && IDeviceResource::DisposeOld(now, ageLimit, systemPressure, devicePressure);
}

VertexFormat::VertexFormat() = default;

VertexFormat::VertexFormat(EVertexFormat bits) {
    SetFormatBits(bits);
}

// The device object is not taken over: each format releases its own, and a shared pointer would be
// released twice.
VertexFormat::VertexFormat(const VertexFormat& other)
    : AVertexFormat(),
      NetObjectCountImpl<VertexFormat>(),
      mFormatBits(other.mFormatBits),
      mNonStandardBits(other.mNonStandardBits) {
    std::ranges::copy(other.Fields(), mFields.begin());
    mFieldCount = other.mFieldCount;
    mStride = other.mStride;
    Client(other.Client());
}

VertexFormat& VertexFormat::operator=(const VertexFormat& other) {
    // The device object belongs to the old fields, and the assignments below do not replace it, so
    // it has to go here.
    DisposeResource();
    AVertexFormat::operator=(other);
    mFormatBits = other.mFormatBits;
    mNonStandardBits = other.mNonStandardBits;
    return *this;
}

VertexFormat::~VertexFormat() {
    DisposeResource();
}

VertexFormat* VertexFormat::Clone() const {
    return new VertexFormat(*this);
}

// Format bits

EVertexFormat VertexFormat::GetFormatBitsByUsage(EUsage usage, EType type) {
    const EUsage base = BaseUsage(usage);
    if (base == EUsage::TexCoord || base == EUsage::PointSize) {
        return TexCoordBit(UsageSet(usage));
    }
    // The remainder keeps the shift within 32 bits. Color comes out as PackedColor, and only the
    // type Float4 turns it into FloatColor.
    const auto bit = EVertexFormat(1u << (ToBits(base) % 32));
    return bit == EVertexFormat::PackedColor && type == EType::Float4 ? EVertexFormat::FloatColor : bit;
}

// A field is standard when its type is the one listed for its bit. Normal passes as Float3; as
// Float4 it has the same bit but no matching row.
bool VertexFormat::IsDefaultFieldType(const VertexField& field) {
    const EVertexFormat bit = GetFormatBitsByUsage(field.FieldUsage(), field.FieldType());
    return std::ranges::any_of(kStandardFields, [&](const StandardField& standard) {
        return standard.bit == bit && standard.type == field.FieldType();
    });
}

EVertexFormat VertexFormat::FormatBits(bool withNonStandard) const {
    // These two values mean that the bits are still to be worked out. AddField stores NonStandard
    // alone to ask for that.
    if (mFormatBits == EVertexFormat::None || mFormatBits == EVertexFormat::NonStandard) {
        EVertexFormat standard{}, nonStandard{};
        for (const VertexField& field : Fields()) {
            const EVertexFormat bit = GetFormatBitsByUsage(field.FieldUsage(), field.FieldType());
            (IsDefaultFieldType(field) ? standard : nonStandard) |= bit;
        }
        if (nonStandard != EVertexFormat::None) {
            standard |= EVertexFormat::NonStandard;
        }
        // A format with no standard field comes here each time, and may be shared between threads.
        if (standard != mFormatBits || nonStandard != mNonStandardBits) {
            mFormatBits = standard;
            mNonStandardBits = nonStandard;
        }
    }
    // A Float3 position with a Float4 tangent is stored as Position and NonStandard, with Tangent
    // kept apart. The caller gets Position, or Position and Tangent when it asks for both kinds.
    // The marker itself is masked off.
    return (mFormatBits & ~EVertexFormat::NonStandard) |
           (withNonStandard ? mNonStandardBits : EVertexFormat::None);
}

bool VertexFormat::UsesDefaultFieldTypes() const {
    return !HasAny(mFormatBits, EVertexFormat::NonStandard);
}

// Replaces all fields by the standard ones for the bits, packed without gaps. Position, Normal and
// one texture-coordinate set give the offsets 0, 3 and 6 and a stride of 8 words.
void VertexFormat::SetFormatBits(EVertexFormat bits) {
    ClearFields();
    // ClearFields left the stride at -1, hence the max below. From then on each field starts at
    // the stride of those before it.
    for (const StandardField& field : kStandardFields) {
        // The device may lack a texture-coordinate set; the bits are then computed from what there is.
        if (HasAny(bits, field.bit) && AddField({field.usage, field.type, std::max(mStride, 0)}) < 0) {
            return;
        }
    }
    // AddField marks the bits as unknown and the fields as unsorted, so both are set only after
    // the loop. Claiming the Full state keeps a sort at that level from moving fields out of the
    // order of their data.
    mFormatBits = bits;
    mSortState = std::int8_t(EVtxFieldSupport::Full);
}

// Tells whether a format has the layout that SetFormatBits packs for these bits. Each wanted field
// must sit at the running offset, in stream 0 and without instancing, but its index in the list is
// free. The final count rejects a format with further fields.
bool VertexFormat::HasStandardLayout(const AVertexFormat& format, EVertexFormat bits) {
    int count = 0;
    int offset = 0;
    for (const StandardField& standard : kStandardFields) {
        if (!HasAny(bits, standard.bit)) {
            continue;
        }
        const auto isInPlace = [&](const VertexField& field) {
            return field.FieldUsage() == standard.usage && field.FieldType() == standard.type &&
                   field.Offset() == offset && field.StreamIndex() == 0 && field.InstanceCount() == 0;
        };
        if (FindField(format, isInPlace) < 0) {
            return false;
        }
        ++count;
        offset += SizeInWords(standard.type);
    }
    return count == format.FieldCount();
}

// Fields

bool VertexFormat::DeviceHasTexCoordSet(int set) const {
    // Without a device or its capabilities no limit is known, so each set is accepted.
    const ADeviceCaps* caps = VirtualDevice() ? VirtualDevice()->Caps() : nullptr;
    return !caps || set < caps->MaxTexcoords();
}

// Appends a copy and gives its index, or -1 when the device lacks the texture-coordinate set or
// the format is full.
int VertexFormat::AddField(const VertexField& field) {
    if (BaseUsage(field.FieldUsage()) == EUsage::TexCoord &&
        !DeviceHasTexCoordSet(UsageSet(field.FieldUsage()))) {
        return -1;
    }
    DisposeResource();
    mFormatBits = EVertexFormat::NonStandard;
    if (mFieldCount == kMaxFields) {
        return -1;
    }

    mFields[mFieldCount++] = field;
    // Taken from all fields, so the count has to go up first. The size is in bytes and the stride
    // in words: 32 bytes make 8.
    mStride = int(SizeInMemory(EMemoryScope::All) / sizeof(float));
    mSortState = kUnsorted;
    return mFieldCount - 1;
}

void VertexFormat::ClearFields() {
    DisposeResource();
    mStride = -1;
    mFormatBits = mNonStandardBits = EVertexFormat::None;
    mFieldCount = 0;
    FieldsChanged();
}

// Measures the span of stream indices, not the number of distinct ones: fields in streams 0 and 2
// give 3. An empty range has no lowest or highest element to read, hence the early return.
int VertexFormat::StreamCount() const {
    if (mFieldCount == 0) {
        return 0;
    }
    const auto fields = Fields();
    const auto [lowest, highest] =
        std::ranges::minmax_element(fields, {}, [](const VertexField& field) { return field.StreamIndex(); });
    return highest->StreamIndex() - lowest->StreamIndex() + 1;
}

// Packs the fields in list order as if they shared one stream, so the result depends on how the
// list is sorted at the time.
void VertexFormat::SetStdOffsets() {
    int offset = 0;
    for (VertexField& field : Fields()) {
        field.Offset(offset);
        offset += field.SizeInWords();
    }
}

void VertexFormat::ToSingleStream() {
    for (VertexField& field : Fields()) {
        field.StreamIndex(0);
    }
    SetStdOffsets();
}

// Each field gets a stream of its own, numbered by its place in the list. DynamicBuffer counts on
// stream i holding field i.
void VertexFormat::ToMultiStream() {
    for (int i = 0; i < mFieldCount; ++i) {
        mFields[i].StreamIndex(i);
        mFields[i].Offset(0);
    }
}

// Sorting

int VertexFormat::SupportedUsageOrder(EUsage usage, EVtxFieldSupport support) {
    // The place in the table is the rank, and -1 marks a usage that is unknown or needs a higher
    // support level. Tangent has rank 6 at the Tangents level but -1 at Basic.
    const UsageInfo* info = InfoOf(usage);
    return info && info->support <= support ? int(info - kUsages) : -1;
}

// A Shell sort with Knuth's gaps. It is not stable, and how it orders ties shows in the layouts that are made
// from sorted fields, so no other sort can take its place.
VertexFormat::FieldOrder VertexFormat::SortByUsageByIndex(std::span<const VertexField> fields,
                                                          EVtxFieldSupport support) {
    // Streams come first, then usage, then usage index. Scaling the rank by kMaxUsageSets leaves
    // room for the indices of one usage before the next begins, as long as they run from 0 to
    // below that number. Unsupported usages have rank -1 and so land ahead of the supported ones
    // in their stream.
    const auto key = [&](const VertexField& field) {
        const int rank =
            SupportedUsageOrder(field.FieldUsage(), support) * kMaxUsageSets + field.UsageIndex();
        return std::pair(field.StreamIndex(), rank);
    };
    const auto less = [&](const VertexField& a, const VertexField& b) {
        if (const auto order = key(a) <=> key(b); order != 0) {
            return order < 0;
        }
        return a.UsageName() == b.UsageName() ? NameIsLess(a.FieldName(), b.FieldName())
                                              : NameIsLess(a.UsageName(), b.UsageName());
    };

    // The sort moves indices and not fields: order[i] is the index of the field that belongs at
    // place i. Entries past the count keep their own index.
    FieldOrder order;
    std::iota(order.begin(), order.end(), 0);
    const int count = int(fields.size());
    int gap = 1;
    // Finds the first gap above the count; the next loop divides before use. Five fields take the
    // gap through 1, 4 and 13, then sort with 4 and 1.
    while (gap <= count) {
        gap = 3 * gap + 1;
    }
    while ((gap /= 3) > 0) {
        for (int next = gap; next < count; ++next) {
            for (int i = next; i >= gap && less(fields[order[i]], fields[order[i - gap]]); i -= gap) {
                std::swap(order[i], order[i - gap]);
            }
        }
    }
    return order;
}

// Offsets and streams travel with the fields, so only their numbering changes and not the vertex
// layout.
void VertexFormat::SortFields(EVtxFieldSupport support) {
    if (mSortState == std::int8_t(support)) {
        return;
    }
    // Follows each cycle of the permutation, marking a slot as done by pointing it at itself.
    FieldOrder source = SortByUsageByIndex(Fields(), support);
    for (int start = 0; start < mFieldCount; ++start) {
        int slot = start;
        // With A, B, C and the order 2, 0, 1, the first swap gives C, B, A and the second C, A, B.
        // The source of slot 1 is then the start, so the cycle is closed, and that last slot is
        // marked after the loop.
        for (; source[slot] != start; slot = std::exchange(source[slot], slot)) {
            std::swap(mFields[slot], mFields[source[slot]]);
        }
        source[slot] = std::uint8_t(slot);
    }
    mSortState = std::int8_t(support);
}

// Sorts, then lays the fields out afresh as one stream or as one for each field. A format already
// sorted at this level returns before the layout step and keeps its streams and offsets, whatever
// multiStream says.
void VertexFormat::SortFields(bool multiStream, EVtxFieldSupport support) {
    if (mSortState == std::int8_t(support)) {
        return;
    }
    SortFields(support);
    if (multiStream) {
        ToMultiStream();
    } else {
        ToSingleStream();
    }
}

bool VertexFormat::CheckFieldOrder(EVtxFieldSupport support) const {
    const auto fail = [](const wchar_t* message) {
        ObjModel::Error(message);
        return false;
    };
    for (int i = 0; i + 1 < mFieldCount; ++i) {
        const VertexField& field = mFields[i];
        const VertexField& next = mFields[i + 1];
        if (next.StreamIndex() < field.StreamIndex()) {
            return fail(L"bad stream index sort");
        }
        // Ranks are compared only within one stream; the next stream may begin again with the
        // lowest usage.
        if (next.StreamIndex() == field.StreamIndex() &&
            SupportedUsageOrder(next.FieldUsage(), support) <
                SupportedUsageOrder(field.FieldUsage(), support)) {
            return fail(L"bad field usage sort");
        }
        const auto conflicts = [&](const VertexField& later) {
            return later.FieldUsage() == field.FieldUsage() && later.UsageIndex() == field.UsageIndex();
        };
        // Conflicts are sought among all later fields, not just the next one, and across streams.
        // Named fields and those with the index -1 are exempt.
        if (field.FieldUsage() != EUsage::Named && field.UsageIndex() != -1 &&
            std::ranges::any_of(Fields().subspan(i + 1), conflicts)) {
            return fail(L"field usage index conflict");
        }
    }
    return true;
}

// Named fields

EUsage VertexFormat::GetStandardUsageByName(UString* name, EVtxFieldSupport support) {
    // Letter case is ignored, and usages above the support level are passed over: "Bitangent"
    // gives Binormal at the Tangents level but Named at Basic.
    for (const UsageInfo& info : kUsages) {
        if (info.support <= support && !info.standardName.empty() &&
            EqualsNoCase(ViewOf(name), info.standardName)) {
            return info.usage;
        }
    }
    return EUsage::Named;
}

// One more than the highest index of this usage among the first fieldCount fields, or 0 without
// any. Indices 0 and 2 give 3, so gaps are not filled. The usage must be a base usage, as the
// fields' usages are reduced to theirs.
short VertexFormat::NextUsageIndex(int fieldCount, EUsage usage) const {
    int next = 0;
    for (const VertexField& field : Fields().first(std::clamp(fieldCount, 0, mFieldCount))) {
        if (BaseUsage(field.FieldUsage()) == usage) {
            next = std::max(next, field.UsageIndex() + 1);
        }
    }
    return short(next);
}

bool VertexFormat::ResolveNamedFields(bool multiStream, EVtxFieldSupport support) {
    // Sorting comes first, because each new usage index is counted from the fields that stand
    // before it.
    SortFields(multiStream, support);
    for (int i = 0; i < mFieldCount; ++i) {
        VertexField& field = mFields[i];
        if (!field.UsageName() && SupportedUsageOrder(field.FieldUsage(), support) >= 0) {
            continue;
        }
        const EUsage standard = GetStandardUsageByName(field.UsageName(), support);
        // A name that matches no standard usage becomes a texture coordinate. After texture
        // coordinates with the indices 0 and 1, it gets the index 2.
        const EUsage usage = standard == EUsage::Named ? EUsage::TexCoord : standard;
        field.FieldUsage(usage);
        field.UsageIndex(NextUsageIndex(i, usage));
        mFormatBits = EVertexFormat::NonStandard; // To be computed anew.
    }

    // The usage of a texture coordinate includes its set, so it is brought into line with the
    // index. A field whose index is out of range is reported and keeps its usage.
    for (VertexField& field : Fields()) {
        if (BaseUsage(field.FieldUsage()) != EUsage::TexCoord) {
            continue;
        }
        if (field.UsageIndex() >= 0 && field.UsageIndex() < kMaxUsageSets) {
            field.FieldUsage(TexCoordUsage(field.UsageIndex()));
        } else {
            ObjModel::Error(L"Too many texture interpolants used.");
        }
    }

    // The usages have changed, but the stored state would make SortFields return at once. Clearing
    // it forces a new sort and new offsets.
    mSortState = kUnsorted;
    SortFields(multiStream, support);
    return true;
}

bool VertexFormat::HasNamedFields() const {
    return FindField(*this, [](const VertexField& field) { return field.UsageName() != nullptr; }) >= 0;
}

UString* VertexFormat::GetUsageName(EUsage usage) const {
    // Built once, on the first call, with one row for each table entry. Only the
    // texture-coordinate row is filled for all sets, with the set number added to the semantic:
    // set 2 is TEXCOORD2.
    static const auto names = [] {
        std::array<std::array<UString*, kMaxUsageSets>, std::size(kUsages)> table{};
        for (std::size_t i = 0; i < table.size(); ++i) {
            table[i][0] = Intern(kUsages[i].semantic);
        }
        const UsageInfo* texCoord = InfoOf(EUsage::TexCoord);
        for (int set = 0; set < kMaxUsageSets; ++set) {
            table[texCoord - kUsages][set] = Intern((KString(texCoord->semantic) + set).View());
        }
        return table;
    }();
    const UsageInfo* info = InfoOf(usage);
    return info && info->semantic ? names[info - kUsages][UsageSet(usage)] : VYR_NAME(L"unknown");
}

// Lookups

int VertexFormat::IndexOf(UString* usageName) const {
    // Without this, a null name would match the first field that has no usage name.
    if (!usageName) {
        return -1;
    }
    // A usage name set on a field wins over the standard meaning of that name. Names are compared
    // by pointer, so the argument must be the same string object, as interning provides.
    const int named =
        FindField(*this, [&](const VertexField& field) { return field.UsageName() == usageName; });
    if (named >= 0) {
        return named;
    }
    const EUsage usage = GetStandardUsageByName(usageName, EVtxFieldSupport::Full);
    return usage != EUsage::Named ? IndexOf(usage) : -1;
}

int VertexFormat::IndexOf(EUsage usage) const {
    return FindField(*this, [&](const VertexField& field) { return field.FieldUsage() == usage; });
}

int VertexFormat::IndexOf(EUsage usage, int usageIndex) const {
    return FindField(*this, [&](const VertexField& field) {
        return field.FieldUsage() == usage && field.UsageIndex() == usageIndex;
    });
}

int VertexFormat::IndexOfName(UString* fieldName) const {
    return FindField(*this, [&](const VertexField& field) { return field.FieldName() == fieldName; });
}

int VertexFormat::Offset(EUsage usage) const {
    const int index = IndexOf(usage);
    // A missing usage gives -1, since 0 is a valid offset.
    return index >= 0 ? mFields[index].Offset() : -1;
}

int VertexFormat::SizeOf(EUsage usage) const {
    const int index = IndexOf(usage);
    return index >= 0 ? mFields[index].SizeInWords() : 0;
}

// Comparison

/// Sorts a format and answers the order in which to compare its fields. The two differ for a format that was
/// built from its bits: it counts as sorted, and keeps the order of its data.
VertexFormat::FieldOrder VertexFormat::SortForComparison(const AVertexFormat& format) {
    // The cast lets a comparison reorder the fields of a const format, so an index found earlier
    // may name another field afterwards. Offsets do not change.
    const_cast<AVertexFormat&>(format).SortFields(EVtxFieldSupport::Full);
    return SortByUsageByIndex(format.Fields(), EVtxFieldSupport::Full);
}

// Formats that list the same fields in a different order are equal, as long as streams and offsets
// agree. Counts and bits come first because they can spare unequal formats the sort.
bool VertexFormat::ValueEquals(const AVertexFormat* other) const {
    if (other == this) {
        return true;
    }
    if (!other || mFieldCount != other->FieldCount() || StreamCount() != other->StreamCount() ||
        FormatBits() != other->FormatBits()) {
        return false;
    }
    const FieldOrder mine = SortForComparison(*this);
    const FieldOrder theirs = SortForComparison(*other);
    for (int i = 0; i < mFieldCount; ++i) {
        if (!mFields[mine[i]].ValueEquals(&other->Field(theirs[i]))) {
            return false;
        }
    }
    return true;
}

bool VertexFormat::HasEnoughFields(const AVertexFormat* other) const {
    if (other == this) {
        return true;
    }
    if (!other || mFieldCount < other->FieldCount() || StreamCount() < other->StreamCount()) {
        return false;
    }
    const FieldOrder mine = SortForComparison(*this);
    const FieldOrder theirs = SortForComparison(*other);
    int matched = 0;
    // Both lists are in the same order, so one pass is enough. Position, Normal, TexCoord against
    // Position, TexCoord: the first field matches, Normal is passed over, the third matches, and 2
    // of 2 are found.
    for (int i = 0; i < mFieldCount && matched < other->FieldCount(); ++i) {
        matched += mFields[mine[i]].ValueConforms(&other->Field(theirs[matched]));
    }
    return matched == other->FieldCount();
}

// The device

void VertexFormat::Activate(ADrawContext* context) {
    DeviceOf(*context).SetVertexFormat(this);
}

// Takes over the caller's reference without adding one, and releases the wrapper held before.
// Setting the same wrapper again must not release it, hence the test.
void VertexFormat::DeviceObject(DeviceObjectWrapper* wrapper) {
    if (DeviceObjectWrapper* previous = std::exchange(mDeviceObject, wrapper);
        previous && previous != wrapper) {
        previous->Release();
    }
}

void* VertexFormat::DeviceObject() const {
    return mDeviceObject ? mDeviceObject->Native() : nullptr;
}

// Adds up the field sizes, which makes the bytes of one vertex; AddField derives the stride from
// this.
std::uint64_t VertexFormat::SizeInMemory(EMemoryScope scope) const {
    if (scope != EMemoryScope::All && scope != EMemoryScope::System) {
        return 0;
    }
    std::uint64_t bytes = 0;
    for (const VertexField& field : Fields()) {
        bytes += std::uint64_t(field.SizeInMemory());
    }
    return bytes;
}

// Only the native object is dropped. The fields stay, so the format can still be compared and
// copied.
bool VertexFormat::OnDeviceLost() {
    DisposeResource();
    return true;
}

bool VertexFormat::OnDeviceDispose() {
    DisposeResource();
    return true;
}

void VertexFormat::DisposeResource() {
    DeviceObject(nullptr);
}

} // namespace Vyr::Devices
