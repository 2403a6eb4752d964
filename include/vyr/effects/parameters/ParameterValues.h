#pragma once

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/system/Types.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace Vyr::Devices {

/// The values that one effect instance gives the parameters of a set: a cell and a dirty mark per index.
///
/// An empty cell means the parameter's own value. A setter does nothing for an index outside the set or a
/// parameter of another type, and marks only a real change. A cell made before its parameter took another
/// type or array size reads as empty, and the next write makes it anew for the parameter as it is now. There
/// is no lock; only the overall dirty mark and the level of detail may be touched by several threads.
class VYR_DEVICES_API ParameterValues : public IValueEquals<ParameterValues>,
                                        public IBaseInterface,
                                        public NetObjectCountImpl<ParameterValues> {
public:
    VYR_INTERFACE(ParameterValues, IBaseInterface, L"ParameterValues")
    VYR_COUNTED(ParameterValues)

    using EType = AParameter::EType;

    /// Covers the parameters that `parameters` has now, all dirty. The set is not held and must outlive this.
    explicit ParameterValues(const AParameterSet& parameters);
    ParameterValues(const ParameterValues& other);
    ParameterValues& operator=(const ParameterValues&) = delete;
    ~ParameterValues() override;

    const AParameterSet& Parameters() const { return mParameters; }
    /// The number of parameters that the set had when the values were made.
    int Count() const { return static_cast<int>(mCells.size()); }
    bool HasValue(int index) const { return Storage(index) != nullptr; }
    /// The cell; null when it is empty or the index lies outside the set.
    void* Storage(int index) const { return Covers(index) ? Live(index) : nullptr; }

    /// The index must lie within the set.
    bool IsDirty(int index) const { return mDirty[index] != 0; }
    bool IsDirty() const { return mAnyDirty.load(std::memory_order_acquire); }
    void SetIsDirty(bool dirty) { mAnyDirty.store(dirty, std::memory_order_release); }
    void ClearDirty();
    /// Marks every value changed, as for values that replace others wholesale: a reader that kept what it
    /// took from the old ones takes them all anew.
    void MarkAllChanged();
    /// Differs after every change of a value. For readers that must leave the dirty marks to another.
    unsigned Revision() const { return mRevision; }

    /// The level of detail for which textures are activated; -1 until set.
    int TextureLOD() const { return mTextureLOD.load(std::memory_order_relaxed); }
    void TextureLOD(int level) { mTextureLOD.store(level, std::memory_order_relaxed); }
    /// Whether any texture value is a `LODTexture`. The answer is kept until a value changes.
    bool HasLODTexture() const;

    /// Compares what the getters answer; values over different sets are never equal.
    bool ValueEquals(const ParameterValues* other) const override;
    virtual std::uint64_t SizeInMemory(EMemoryScope scope) const;

    /// @name Values by C++ type
    /// The named accessors below are these four. A getter asked for an index outside the set, a parameter
    /// that has left it or one of another type warns, and reads zero.
    /// @{
    template <ParameterValue T>
    const T& Value(int index) const {
        static const T kNone{};
        const void* const cell = ResolveAs(index, ParameterTypeOf<T>);
        return cell ? *static_cast<const T*>(cell) : kNone;
    }
    template <ParameterValue T>
    void Value(int index, const T& value) {
        SetValue(index, ParameterTypeOf<T>, &value, sizeof(T));
    }
    /// Null unless the parameter is an array of T.
    template <ParameterValue T>
    const T* Array(int index) const {
        return static_cast<const T*>(ResolveArray(index, ParameterTypeOf<T>));
    }
    /// Writes the first `count` elements. Those that were never written read as zero.
    template <ParameterValue T>
    void Array(int index, const T* values, int count) {
        SetArray(index, ParameterTypeOf<T>, values, count);
    }
    /// @}

// Declares As<Name>Array as a getter and a setter, and the setter As<Name>.
#define VYR_SETTERS_AND_ARRAYS(Name, T)                                   \
    void As##Name(int index, const T& value) { Value(index, value); }     \
    const T* As##Name##Array(int index) const { return Array<T>(index); } \
    void As##Name##Array(int index, const T* values, int count) { Array(index, values, count); }

// The same, and the getter As<Name>.
#define VYR_VALUE_ACCESSORS(Name, T)                               \
    const T& As##Name(int index) const { return Value<T>(index); } \
    VYR_SETTERS_AND_ARRAYS(Name, T)

    /// False outside the set.
    bool AsBool(int index) const { return Covers(index) && Value<bool>(index); }
    VYR_SETTERS_AND_ARRAYS(Bool, bool) // AsBool, AsBoolArray
    /// -1 outside the set.
    int AsInt(int index) const { return Covers(index) ? Value<int>(index) : -1; }
    VYR_SETTERS_AND_ARRAYS(Int, int)         // AsInt, AsIntArray
    VYR_VALUE_ACCESSORS(Int2, vec2<int>)     // AsInt2, AsInt2Array
    VYR_VALUE_ACCESSORS(Int3, vec3<int>)     // AsInt3, AsInt3Array
    VYR_VALUE_ACCESSORS(Int4, vec4<int>)     // AsInt4, AsInt4Array
    VYR_VALUE_ACCESSORS(Uint, unsigned)      // AsUint, AsUintArray
    VYR_VALUE_ACCESSORS(Float, float)        // AsFloat, AsFloatArray
    VYR_VALUE_ACCESSORS(Float2, vec2<float>) // AsFloat2, AsFloat2Array
    VYR_VALUE_ACCESSORS(Float3, vec3<float>) // AsFloat3, AsFloat3Array
    VYR_VALUE_ACCESSORS(Float4, vec4<float>) // AsFloat4, AsFloat4Array
    VYR_VALUE_ACCESSORS(Matrix, mat4<float>) // AsMatrix, AsMatrixArray

#undef VYR_VALUE_ACCESSORS
#undef VYR_SETTERS_AND_ARRAYS

    /// @name Objects
    /// A counted object gains one reference. The getters answer null outside the set.
    /// @{
    /// On an array, its first entry.
    TextureInstance* AsTexture(int index) const;
    /// Marks the index also for the instance already held, whose contents may have changed.
    void AsTexture(int index, TextureInstance* texture);
    /// An empty entry means the parameter's own.
    TextureInstance* AsTextureInstanceArray(int index, int entry) const;
    void AsTextureInstanceArray(int index, int entry, TextureInstance* texture);
    ASamplerState* AsSampler(int index) const;
    void AsSampler(int index, ASamplerState* sampler);
    AStructWrapper* AsStruct(int index) const {
        return HasType(index, EType::Struct) ? Object<AStructWrapper>(index) : nullptr;
    }
    /// An owned wrapper over the data already held changes nothing, and gains no reference.
    void AsStruct(int index, AStructWrapper* wrapper);
    IBuffer* AsBuffer(int index) const;
    void AsBuffer(int index, IBuffer* buffer);
    KString* AsString(int index) const {
        return HasType(index, EType::String) ? Object<KString>(index) : nullptr;
    }
    /// Takes `text` over, provided that the parameter is a string.
    void AsString(int index, KString* text);
    /// @}

    /// @name Lists of effect instances
    /// The first change starts from a copy of the parameter's own list.
    /// @{
    /// An empty list for a parameter of another type.
    const EffectInstanceArray& AsEffectInstanceArray(int index) const;
    void AsEffectInstanceArray(int index, const EffectInstanceArray* list);
    void AddEffectInstance(int index, EffectInstance* instance);
    void InsertEffectInstance(int index, int position, EffectInstance* instance);
    bool RemoveEffectInstanceAt(int index, int position);
    bool RemoveEffectInstance(int index, EffectInstance* instance);
    /// @}

    /// @name Setting by name
    /// False when the set has no such name; true also when the parameter is of another type.
    /// @{
    /// A count of 0 sets a single value, any other the array.
    template <ParameterValue T>
    bool SetPointerByName(UString* name, const T* values, int count) {
        const int index = mParameters.IndexOfName(name);
        count > 0 ? Array(index, values, count) : Value(index, *values);
        return index >= 0;
    }
    bool SetPointerByName(UString* name, TextureInstance* texture, int count);
    bool SetPointerByName(UString* name, ASamplerState* sampler, int count);
    bool SetPointerByName(UString* name, AStructWrapper* wrapper, int count);
    /// @}

    /// @name Copying values
    /// False, and no change, when the two sides are not stored alike.
    /// @{
    /// From a parameter's own value.
    bool CopyValue(int index, const AParameter* source);
    /// From another cell; an empty one empties this one.
    bool CopyValue(int index, const ParameterValues& source, int sourceIndex);
    /// Into a parameter's own value, leaving its set bit alone and making it dirty.
    bool CopyValue(AParameter* target, int index) const;
    /// @}

private:
    enum class LODTextures : std::uint8_t { Unknown, Absent, Present };

    /// Where a cell keeps a single value of plain bytes that fits, so that writing one allocates nothing.
    struct Room {
        alignas(8) std::byte bytes[16];
    };

    /// The type and array size that a cell's value was made for, by which it is disposed of.
    struct CellShape {
        EType type = EType::Undefined;
        int arraySize = 0;
        bool operator==(const CellShape&) const = default;
    };
    static CellShape ShapeOf(const AParameter& parameter) {
        return {parameter.Type(), parameter.CellArraySize()};
    }

    bool Covers(int index) const { return static_cast<std::size_t>(index) < mCells.size(); }
    /// Null outside the set.
    const AParameter* ParameterAt(int index) const { return Covers(index) ? mParameters[index] : nullptr; }
    /// The cell, when it holds a value made for the parameter as it is now; else null.
    void* Live(int index) const {
        const AParameter* parameter = mParameters[index];
        return mCells[index] && parameter && ShapeOf(*parameter) == mShapes[index] ? mCells[index] : nullptr;
    }
    /// The cell in force: this one's, else the parameter's own; null for a parameter that left the set.
    void* Resolve(int index) const {
        void* const cell = Live(index);
        const AParameter* const parameter = mParameters[index];
        return cell ? cell : parameter ? parameter->Storage() : nullptr;
    }
    /// The cell in force for a single value stored as `type`; null, with a warning, when there is none.
    const void* ResolveAs(int index, EType type) const;
    template <class T>
    T* Object(int index) const {
        return Covers(index) ? static_cast<T*>(Resolve(index)) : nullptr;
    }

    void Init();
    bool HasType(int index, EType type) const;
    const void* ResolveArray(int index, EType element) const;
    void SetValue(int index, EType type, const void* value, std::size_t size);
    void SetArray(int index, EType element, const void* values, int count);
    void SetObject(int index, const void* object);
    bool CopyCell(int index, const AParameter& source, const void* cell);
    /// The room of a cell, zeroed, for a value of `size` bytes; null when the value does not fit it.
    void* RoomFor(int index, std::size_t size);
    /// False when memory is short.
    bool MakeRooms();
    bool InRoom(int index, const void* value) const { return mRooms && value == mRooms[index].bytes; }
    /// The cell to change, for a parameter within the set: a value made for another shape is dropped first.
    void*& CellToChange(int index);
    /// The cell to write a value into: an empty one is given its room when the parameter's value fits it.
    void*& WritableCell(int index);
    void DeleteValue(int index);
    EffectInstanceArray* OwnInstanceList(int index);
    void MarkChanged(int index);
    bool EqualsAt(int index, const ParameterValues& other) const;

    const AParameterSet& mParameters;
    std::vector<void*> mCells;
    std::vector<CellShape> mShapes;
    /// Null, or a room for each cell, made with the first value that takes one and never moved.
    std::unique_ptr<Room[]> mRooms;
    std::vector<std::uint8_t> mDirty;
    std::atomic<bool> mAnyDirty = true;
    mutable std::atomic<LODTextures> mLODTextures = LODTextures::Unknown;
    std::atomic<int> mTextureLOD = -1;
    unsigned mRevision = 0;
};

} // namespace Vyr::Devices
