/*
 * Keeps values of its own for the parameters of a set and records which of them have changed since
 * the last ClearDirty. Cells, shapes and dirty marks are lists that share the parameter's index; a
 * null cell means that no own value is set. A setter checks the parameter's type, gets the cell
 * from CellToChange and ends in MarkChanged: without the second step an old value could be
 * disposed of by the wrong rules, and without the last the change would go unnoticed. Small single
 * values normally lie in mRooms, one block for all cells, and other values outside it.
 */
#include "vyr/effects/parameters/ParameterValues.h"

#include "effects/parameters/CellRules.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/Raster.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace Vyr::Devices {
namespace {

using TextureCell = CountedListCell<TextureInstance, TextureInstanceArray>;

bool IsTextureArray(const AParameter* parameter) {
    return parameter && parameter->IsTextureType() && parameter->CellArraySize() > 0;
}

bool ShowsLODTexture(const TextureInstance* instance) {
    return instance && instance->TheTexture() && instance->TheTexture()->AsLODTexture();
}

/// Calls `use` with the size of a value, as a constant for the sizes of the plain types, so that copying and
/// comparing so few bytes needs no call.
template <class Use>
decltype(auto) WithValueSize(std::size_t size, Use use) {
    switch (size) {
        case 1: return use(std::integral_constant<std::size_t, 1>());
        case 4: return use(std::integral_constant<std::size_t, 4>());
        case 8: return use(std::integral_constant<std::size_t, 8>());
        case 12: return use(std::integral_constant<std::size_t, 12>());
        case 16: return use(std::integral_constant<std::size_t, 16>());
        case 64: return use(std::integral_constant<std::size_t, 64>());
        default: return use(size);
    }
}

/// Single floats compare as numbers, so that the two zeros are one value; all else compares as bytes.
bool HoldsValue(const void* cell, EParameterType type, const void* value, std::size_t size) {
    // A write of -0.0 over 0.0 thus changes nothing, while NaN, unequal even to itself, counts as
    // new on each write. In a Float2 the two zeros differ, as their bytes do. For an array cell
    // only the first element is compared, which is the one SetValue writes.
    if (type == EParameterType::Float) {
        return *static_cast<const float*>(cell) == *static_cast<const float*>(value);
    }
    return WithValueSize(size, [&](auto bytes) { return std::memcmp(cell, value, bytes) == 0; });
}

} // namespace

ParameterValues::ParameterValues(const AParameterSet& parameters) : mParameters(parameters) {
    Init();
}

ParameterValues::ParameterValues(const ParameterValues& other)
    : IValueEquals(),
      IBaseInterface(),
      NetObjectCountImpl(other),
      mParameters(other.mParameters),
      mTextureLOD(other.TextureLOD()) {
    Init();
    // CopyValue marks what it copies as changed, so each mark, and after the loop the overall one,
    // is set to that of the other object.
    for (int i = 0; Covers(i) && other.Covers(i); ++i) {
        CopyValue(i, other, i);
        mDirty[i] = other.mDirty[i];
    }
    SetIsDirty(other.IsDirty());
}

ParameterValues::~ParameterValues() {
    // A value in its room needs no disposing; the rooms go with their block.
    const Room* const rooms = mRooms.get();
    for (std::size_t i = 0, count = mCells.size(); i < count; ++i) {
        if (void* const cell = mCells[i]; cell && !(rooms && cell == rooms[i].bytes)) {
            DeleteValue(static_cast<int>(i));
        }
    }
}

void ParameterValues::Init() {
    mCells.resize(mParameters.Count());
    mShapes.resize(mCells.size());
    mDirty.resize(mCells.size(), 1);
    for (int i = 0; Covers(i); ++i) {
        // Texture arrays get their list of empty entries at once, while other cells stay null
        // until the first write.
        if (IsTextureArray(mParameters[i])) {
            mParameters[i]->CopyValue(CellToChange(i), nullptr);
        }
    }
}

bool ParameterValues::MakeRooms() {
    // One block for the rooms of all cells; short of memory (`new` answers null here), each value takes a
    // block of its own.
    mRooms.reset(new (std::nothrow) Room[mCells.size()]);
    return mRooms != nullptr;
}

// Answers null when the value has to live outside the rooms: for an array, for a type without a
// fixed size or one too large, or when the block of rooms could not be made. That block is made
// for the first value that fits. A room may have held an earlier value, so it is cleared before it
// is used again.
void* ParameterValues::RoomFor(int index, std::size_t size) {
    if (size == 0 || size > sizeof(Room) || mParameters[index]->CellArraySize() > 0 ||
        !(mRooms || MakeRooms())) {
        return nullptr;
    }
    std::byte* const room = mRooms[index].bytes;
    std::memset(room, 0, sizeof(Room));
    return room;
}

// Writes go through here because a parameter may have been retyped or resized since its value was
// made. A value of the old shape is deleted first, while mShapes still tells how to dispose of it;
// only then is the new shape noted. The cell may come back null, and the caller then has to fill
// it.
void*& ParameterValues::CellToChange(int index) {
    const CellShape shape = ShapeOf(*mParameters[index]);
    if (mCells[index] && mShapes[index] != shape) {
        DeleteValue(index);
    }
    mShapes[index] = shape;
    return mCells[index];
}

void*& ParameterValues::WritableCell(int index) {
    void*& cell = CellToChange(index);
    if (!cell) {
        cell = RoomFor(index, RulesOf(mParameters[index]->Type()).elementSize);
    }
    return cell;
}

void ParameterValues::DeleteValue(int index) {
    // By what the cell was made for: its parameter may have been retyped, or have left the set, since.
    void* const cell = std::exchange(mCells[index], nullptr);
    // A value in its room is only forgotten, as the room belongs to mRooms and can serve the next
    // value.
    if (cell && !InRoom(index, cell)) {
        AParameter::DisposeValue(mShapes[index].type, cell, mShapes[index].arraySize);
    }
}

void ParameterValues::ClearDirty() {
    // The overall mark goes last: a thread that sees it clear may read the others without a lock.
    std::ranges::fill(mDirty, 0);
    SetIsDirty(false);
}

void ParameterValues::MarkAllChanged() {
    std::ranges::fill(mDirty, 1);
    ++mRevision;
    mLODTextures.store(LODTextures::Unknown, std::memory_order_relaxed);
    SetIsDirty(true);
}

void ParameterValues::MarkChanged(int index) {
    mDirty[index] = 1;
    // The revision rises with each change and is not reset by ClearDirty, unlike the marks.
    ++mRevision;
    mLODTextures.store(LODTextures::Unknown, std::memory_order_relaxed);
    SetIsDirty(true);
}

std::uint64_t ParameterValues::SizeInMemory(EMemoryScope scope) const {
    if (scope != EMemoryScope::All && scope != EMemoryScope::System) {
        return 0;
    }
    // The cell, its shape and the dirty mark of each index; the blocks that hold the values are not counted.
    return sizeof(*this) + mCells.size() * (sizeof(void*) + sizeof(CellShape) + sizeof(std::uint8_t));
}

bool ParameterValues::HasLODTexture() const {
    // The kept answer counts only while nothing is dirty: a change sets it back to Unknown, and
    // until ClearDirty each call searches anew.
    const LODTextures known = mLODTextures.load(std::memory_order_relaxed);
    if (known != LODTextures::Unknown && !IsDirty()) {
        return known == LODTextures::Present;
    }
    bool found = false;
    for (int i = 0; !found && ParameterAt(i); ++i) {
        const AParameter& parameter = *mParameters[i];
        found = parameter.IsTextureType() && ShowsLODTexture(AsTexture(i));
        // Entry 0 of an array was looked at through AsTexture above, so this starts at 1.
        for (int entry = 1; !found && IsTextureArray(&parameter) && entry < parameter.CellArraySize();
             ++entry) {
            found = ShowsLODTexture(AsTextureInstanceArray(i, entry));
        }
    }
    mLODTextures.store(found ? LODTextures::Present : LODTextures::Absent, std::memory_order_relaxed);
    return found;
}

// `type` must already be a real type, as only the parameter's side goes through RealType.
bool ParameterValues::HasType(int index, EType type) const {
    const AParameter* parameter = ParameterAt(index);
    return parameter && AParameter::RealType(parameter->Type()) == type;
}

// Does nothing for a type the parameter does not accept or for a value already held, so an equal
// write raises no dirty mark. A new cell is the index's room if RoomFor grants it, otherwise a
// block: 12 bytes for an array of 4 make a block of 12 * 4 = 48, of which the first 12 are
// written.
void ParameterValues::SetValue(int index, EType type, const void* value, std::size_t size) {
    const AParameter* parameter = ParameterAt(index);
    if (!parameter || !AcceptsValue(parameter->Type(), type)) {
        return;
    }
    void*& cell = CellToChange(index);
    if (cell && HoldsValue(cell, type, value, size)) {
        return;
    }
    // On an array parameter this writes the first element, and the cell still has to be the whole array.
    if (!cell && !(cell = RoomFor(index, size)) &&
        !(cell = NewBlock(size * std::max(parameter->CellArraySize(), 1)))) {
        return;
    }
    WithValueSize(size, [&](auto bytes) { std::memmove(cell, value, bytes); });
    MarkChanged(index);
}

const void* ParameterValues::ResolveAs(int index, EType type) const {
    const AParameter* parameter = ParameterAt(index);
    if (!parameter) {
        ObjModel::Warning(L"A parameter value is asked for at an index without a parameter.");
        return nullptr;
    }
    if (AParameter::RealType(parameter->Type()) != type) {
        parameter->RefuseValueOf(type);
        return nullptr;
    }
    return Resolve(index);
}

const void* ParameterValues::ResolveArray(int index, EType element) const {
    const AParameter* parameter = ParameterAt(index);
    // An array of another element type answers null without a report, unlike a wrong type in
    // ResolveAs.
    return parameter && parameter->IsArrayOf(element) ? Resolve(index) : nullptr;
}

void ParameterValues::SetArray(int index, EType element, const void* values, int count) {
    const AParameter* parameter = ParameterAt(index);
    if (!parameter || !values || count <= 0 || !parameter->IsArrayOf(element) ||
        !AcceptsValue(parameter->Type(), element)) {
        return;
    }
    if (CopyIntoArray(CellToChange(index), parameter->CellArraySize(), values, count,
                      RulesOf(element).elementSize)) {
        MarkChanged(index);
    }
}

void ParameterValues::SetObject(int index, const void* object) {
    // Nothing is checked here: the caller must have checked the index and the type. Each call
    // counts as a change, even with the object already held.
    RulesOf(mParameters[index]->Type()).assign(CellToChange(index), object);
    MarkChanged(index);
}

TextureInstance* ParameterValues::AsTexture(int index) const {
    const AParameter* parameter = ParameterAt(index);
    if (IsTextureArray(parameter)) {
        return AsTextureInstanceArray(index, 0);
    }
    return parameter && parameter->IsTextureType() ? Object<TextureInstance>(index) : nullptr;
}

IBuffer* ParameterValues::AsBuffer(int index) const {
    const AParameter* parameter = ParameterAt(index);
    return parameter && parameter->IsBufferType() ? Object<IBuffer>(index) : nullptr;
}

void ParameterValues::AsTexture(int index, TextureInstance* texture) {
    const AParameter* parameter = ParameterAt(index);
    if (IsTextureArray(parameter)) {
        AsTextureInstanceArray(index, 0, texture);
    } else if (parameter && parameter->IsTextureType()) {
        SetObject(index, texture);
    }
}

TextureInstance* ParameterValues::AsTextureInstanceArray(int index, int entry) const {
    const AParameter* parameter = ParameterAt(index);
    if (!IsTextureArray(parameter)) {
        return nullptr;
    }
    // An empty entry falls back to the parameter's own: with only entry 1 set here, entry 0
    // answers the parameter's entry 0.
    TextureInstance* texture = TextureCell::Entry(Live(index), entry);
    return texture ? texture : parameter->AsTextureInstanceArray(entry);
}

void ParameterValues::AsTextureInstanceArray(int index, int entry, TextureInstance* texture) {
    if (!IsTextureArray(ParameterAt(index))) {
        return;
    }
    void*& cell = CellToChange(index);
    if (!cell) {
        // A parameter that became an array after the values were made starts from empty entries too.
        mParameters[index]->CopyValue(cell, nullptr);
    }
    // Compared with the entry held here and not with the parameter's fallback, so a texture equal
    // to the parameter's own is still stored.
    if (TextureCell::Entry(cell, entry) != texture && TextureCell::SetEntry(cell, entry, texture)) {
        MarkChanged(index);
    }
}

ASamplerState* ParameterValues::AsSampler(int index) const {
    return HasType(index, EType::Sampler) ? Object<ASamplerState>(index) : nullptr;
}

void ParameterValues::AsSampler(int index, ASamplerState* sampler) {
    if (HasType(index, EType::Sampler) && Live(index) != sampler) {
        SetObject(index, sampler);
    }
}

void ParameterValues::AsStruct(int index, AStructWrapper* wrapper) {
    if (HasType(index, EType::Struct) && !IsSameStruct(static_cast<AStructWrapper*>(Live(index)), wrapper)) {
        SetObject(index, wrapper);
    }
}

void ParameterValues::AsBuffer(int index, IBuffer* buffer) {
    const AParameter* parameter = ParameterAt(index);
    if (parameter && parameter->IsBufferType() && Live(index) != buffer) {
        SetObject(index, buffer);
    }
}

void ParameterValues::AsString(int index, KString* text) {
    // The cell takes the caller's pointer itself, with no copy, and DeleteValue later disposes of
    // it. The test against the held pointer also keeps a string that is set again from being
    // disposed of and then stored.
    if (HasType(index, EType::String) && Live(index) != text) {
        DeleteValue(index);
        CellToChange(index) = text;
        MarkChanged(index);
    }
}

const EffectInstanceArray& ParameterValues::AsEffectInstanceArray(int index) const {
    const auto* list =
        HasType(index, EType::EffectInstanceArray) ? Object<EffectInstanceArray>(index) : nullptr;
    return list ? *list : EffectInstanceArray::Empty();
}

void ParameterValues::AsEffectInstanceArray(int index, const EffectInstanceArray* list) {
    if (HasType(index, EType::EffectInstanceArray)) {
        SetObject(index, list);
    }
}

// Gives the list that edits may change. An empty cell is first filled from the parameter's own
// list by the assign rule, so that adding one instance does not lose those of the parameter.
EffectInstanceArray* ParameterValues::OwnInstanceList(int index) {
    if (!HasType(index, EType::EffectInstanceArray)) {
        return nullptr;
    }
    void*& cell = CellToChange(index);
    if (!cell) {
        RulesOf(EType::EffectInstanceArray).assign(cell, mParameters[index]->Storage());
    }
    return static_cast<EffectInstanceArray*>(cell);
}

void ParameterValues::AddEffectInstance(int index, EffectInstance* instance) {
    if (EffectInstanceArray* list = OwnInstanceList(index)) {
        list->Add(instance);
        MarkChanged(index);
    }
}

void ParameterValues::InsertEffectInstance(int index, int position, EffectInstance* instance) {
    if (EffectInstanceArray* list = OwnInstanceList(index)) {
        list->Insert(position, instance);
        MarkChanged(index);
    }
}

bool ParameterValues::RemoveEffectInstanceAt(int index, int position) {
    EffectInstanceArray* list = OwnInstanceList(index);
    if (!list || position < 0 || position >= list->Count()) {
        return false;
    }
    list->RemoveAt(position);
    MarkChanged(index);
    return true;
}

bool ParameterValues::RemoveEffectInstance(int index, EffectInstance* instance) {
    const EffectInstanceArray* list = OwnInstanceList(index);
    return list && RemoveEffectInstanceAt(index, list->IndexOf(instance));
}

// The answer tells that the name is in the set, not that the value was taken: for a parameter that
// is no texture it is still true, though nothing is stored.
bool ParameterValues::SetPointerByName(UString* name, TextureInstance* texture, int) {
    const int index = mParameters.IndexOfName(name);
    AsTexture(index, texture);
    return index >= 0;
}

bool ParameterValues::SetPointerByName(UString* name, ASamplerState* sampler, int) {
    const int index = mParameters.IndexOfName(name);
    AsSampler(index, sampler);
    return index >= 0;
}

bool ParameterValues::SetPointerByName(UString* name, AStructWrapper* wrapper, int) {
    const int index = mParameters.IndexOfName(name);
    AsStruct(index, wrapper);
    return index >= 0;
}

bool ParameterValues::CopyValue(int index, const AParameter* source) {
    return source && CopyCell(index, *source, source->Storage());
}

bool ParameterValues::CopyValue(int index, const ParameterValues& source, int sourceIndex) {
    const AParameter* parameter = source.ParameterAt(sourceIndex);
    return parameter && CopyCell(index, *parameter, source.Live(sourceIndex));
}

bool ParameterValues::CopyValue(AParameter* target, int index) const {
    const AParameter* parameter = ParameterAt(index);
    // Both must agree in real type and in shape, since the target copies as many entries as it has
    // itself.
    if (!target || !HasType(index, AParameter::RealType(target->Type())) || !target->HasShapeOf(*parameter)) {
        return false;
    }
    target->CopyValue(target->mCell, Resolve(index));
    // The target's set bit stays; the write still reaches those that read its value.
    target->NoteValueChange();
    return true;
}

// Textures go to any texture type and buffers to any buffer type; all else needs the same real
// type. Except for buffers the shapes must match too, since CopyValue takes the target's array
// size for that of the source. An empty source cell empties the target, which counts as a change
// as well.
bool ParameterValues::CopyCell(int index, const AParameter& source, const void* cell) {
    const AParameter* target = ParameterAt(index);
    if (!target) {
        return false;
    }
    const bool sameKind = source.IsTextureType()  ? target->IsTextureType()
                          : source.IsBufferType() ? target->IsBufferType()
                                                  : HasType(index, AParameter::RealType(source.Type()));
    if (!sameKind || !(source.IsBufferType() || target->HasShapeOf(source))) {
        return false;
    }
    if (!cell) {
        DeleteValue(index);
    } else if (source.IsBufferType()) {
        // A buffer is one object whatever array size the shader gives it.
        RulesOf(target->Type()).assign(CellToChange(index), cell);
    } else {
        // WritableCell is used rather than CellToChange, so that a small single value goes into
        // its room.
        target->CopyValue(WritableCell(index), cell);
    }
    MarkChanged(index);
    return true;
}

} // namespace Vyr::Devices
