/*
 * Implements a named, typed value stored in a cell, with flags, a UI description, a texture
 * description and annotations beside it. Constructors given a type settle it and the flags before
 * MakeCell runs; assignment and a change of type call DropCell while mType still describes the old
 * cell. Copying, retyping and rebinding report through NoteValueChange or NoteActivationChange.
 * Each parameter owns its descriptions and annotations alone, so copying one duplicates them.
 */
#include "vyr/effects/parameters/Parameter.h"

#include "effects/CopyOf.h"
#include "foundation/NewOrNull.h"
#include "vyr/effects/parameters/Annotations.h"
#include "vyr/effects/parameters/ParamDesc.h"
#include "vyr/effects/parameters/SystemShaderParameters.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/textures/TextureDesc.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Vyr::Devices {
namespace {

// Position of the mask's lowest set bit, so the shift follows the mask if the flag moves; a mask
// of 0x300 would give 8.
constexpr int kActivationGroupShift = std::countr_zero(std::uint32_t{AParameter::FlagActivationGroup});

KString UINameOf(const UString* name) {
    return KString(name ? name->Text() : L"");
}

// Passes ownership of `object` to `owner`; null just empties it. Handing back the object already
// held must do nothing, because reset would delete it and keep the dangling pointer.
template <class T>
void TakeOver(std::unique_ptr<T>& owner, T* object) {
    if (owner.get() != object) {
        owner.reset(object);
    }
}

} // namespace

AParameter::AParameter() {
    IsPublic(true);
}

AParameter::AParameter(UString* name, EType type, int arraySize, ESubType subType)
    : AParameter(name, nullptr, type, true, arraySize, subType) {}

// A negative arraySize is stored as 0, and the cell starts with the same array size as the
// parameter.
AParameter::AParameter(UString* name, UString* semantic, EType type, bool isPublic, int arraySize,
                       ESubType subType)
    : AUniqueName(name),
      mType(type),
      mSubType(subType),
      mArraySize(std::max(arraySize, 0)),
      mCellArraySize(mArraySize),
      mSemantic(semantic) {
    SetFlags((isPublic ? FlagPublic : FlagConstant) | FlagDirty, true);
    SetFlags(FlagExternalValue, !InternalStorage());
    MakeCell(nullptr, 0);
}

// `value` is untyped, so it must point at what `type` calls for: the constructors below pass a
// KString for String and an int for Enum.
AParameter::AParameter(UString* name, EType type, const void* value, bool isPublic, bool optimizable)
    : AUniqueName(name), mType(type) {
    SetFlags(isPublic ? FlagPublic : FlagConstant, true);
    SetFlags(FlagExternalValue, !InternalStorage());
    IsOptimizableParam(optimizable);
    MakeCell(value, 0);
    MarkChanged();
}

AParameter::AParameter(UString* name, const KString& text, bool isPublic)
    : AParameter(name, EType::String, &text, isPublic, false) {}

// The limits go to the description alone, and `value` serves both as the current value and as the
// description's default.
AParameter::AParameter(UString* name, int value, int minimum, int maximum, int step, bool isPublic,
                       bool optimizable)
    : AParameter(name, value, isPublic, optimizable) {
    mDesc = MakeUnique<AParamDesc>(UINameOf(name), minimum, maximum, step, value);
}

AParameter::AParameter(UString* name, float value, float minimum, float maximum, float step, bool isPublic,
                       bool optimizable)
    : AParameter(name, value, isPublic, optimizable) {
    mDesc = MakeUnique<AParamDesc>(UINameOf(name), minimum, maximum, step, value);
}

AParameter::AParameter(UString* name, int defaultIndex, int optionCount, UString* const* options,
                       bool isPublic, bool optimizable)
    : AParameter(name, EType::Enum, &defaultIndex, isPublic, optimizable) {
    mDesc = MakeUnique<AParamDesc>(UINameOf(name), optionCount, options, defaultIndex);
}

// The reference count and attachment bases start fresh instead of being copied, since they concern
// the source object and not its contents.
AParameter::AParameter(const AParameter& other)
    : ARefCounted(),
      AUniqueName(other),
      AFlags(other),
      ACategory(other),
      IClone(),
      AAttachable(),
      NetObjectCountImpl(other) {
    CopyContents(other);
}

AParameter& AParameter::operator=(const AParameter& other) {
    // Self-assignment would drop the cell and then try to copy from it.
    if (this != &other) {
        AUniqueName::operator=(other);
        AFlags::operator=(other);
        ACategory::operator=(other);
        DropCell();
        CopyContents(other); // which takes the other's function and leaves the binding out
        NoteActivationChange();
        NoteValueChange();
    }
    return *this;
}

std::atomic<std::uint64_t> AParameter::sActivationChanges = 1;
std::atomic<std::uint64_t> AParameter::sValueChanges = 1;

void AParameter::ActivationFunction(ParameterActivationFunction function) {
    if (function != mActivationFunction) {
        mActivationFunction = function;
        NoteActivationChange();
    }
}

void AParameter::ActivationContext(void* context) {
    if (context != mActivationContext) {
        mActivationContext = context;
        NoteActivationChange();
    }
}

AParameter::~AParameter() {
    DropCell();
}

// Overwrites mCell without releasing it, so the caller must have dropped any old cell and already
// copied the base classes.
void AParameter::CopyContents(const AParameter& other) {
    // The flags came over with the base class, so a clean source would otherwise leave the copy
    // clean.
    IsDirty(true);
    mType = other.mType;
    mSubType = other.mSubType;
    mArraySize = other.mArraySize;
    mCellArraySize = other.mCellArraySize;
    mSemantic = other.mSemantic;
    mIndex = other.mIndex;
    mActivationFunction = other.mActivationFunction;
    // The copy keeps the activation function but has no context until ActivationContext supplies
    // one.
    mActivationContext = nullptr;
    mTextureActivateStamp = 0;
    MakeCell(other.mCell, mCellArraySize);
    mDesc = CopyOf(other.mDesc);
    mTextureDesc = CopyOf(other.mTextureDesc);
    mAnnotations = CopyOf(other.mAnnotations);
}

IClone* AParameter::Clone() const {
    return new AParameter(*this);
}

// Both sizes count because they can part: with an arraySize of 4, MaxLightCount(8) leaves
// mArraySize at 8 and mCellArraySize at 4.
bool AParameter::HasShapeOf(const AParameter& other) const {
    return mArraySize == other.mArraySize && mCellArraySize == other.mCellArraySize;
}

// Needs the exact same type and shape and takes all the source's flags too; a null or unlike
// source is ignored silently.
void AParameter::Copy(const AParameter* source) {
    if (source && source->mType == mType && HasShapeOf(*source)) {
        AFlags::operator=(*source);
        CopyValue(mCell, source->mCell);
        // A clean source must not hide the change from those that read this value.
        NoteValueChange();
    }
}

// Looser than Copy: types need only share a RealType, and of the source's flags just the set state
// is carried over explicitly.
void AParameter::CopyValue(const AParameter* source) {
    if (source && RealType(source->mType) == RealType(mType) && HasShapeOf(*source)) {
        CopyValue(mCell, source->mCell);
        IsSet(source->IsSet());
        NoteValueChange();
    }
}

void AParameter::Type(EType type) {
    DropCell();
    mType = type;
    mCellArraySize = 0;
    UnSet();
    // Asked again once mType is new, as the answer for the old type may no longer hold.
    SetFlags(FlagExternalValue, !InternalStorage());
    MakeCell(nullptr, 0);
    NoteValueChange();
}

void AParameter::SubType(ESubType subType) {
    if (IsTextureType() || IsBufferType()) {
        mSubType = subType;
    }
}

// Changes the declared size alone; the existing cell is neither rebuilt nor resized.
void AParameter::MaxLightCount(int count) {
    SetFlags(FlagLightCount, true);
    mArraySize = count;
}

EParameterActivationGroup AParameter::ActivationGroup() const {
    return static_cast<EParameterActivationGroup>((Flags() & FlagActivationGroup) >> kActivationGroupShift);
}

void AParameter::ActivationGroup(EParameterActivationGroup group) {
    // Clears the old group first, since setting only adds bits: going from group 2 to 1 would
    // otherwise read back as 3. The mask below keeps an oversized group from spilling into other
    // flags.
    SetFlags(FlagActivationGroup, false);
    SetFlags((static_cast<std::uint32_t>(group) << kActivationGroupShift) & FlagActivationGroup, true);
}

// The result tells whether the type allows the flag, not its new state: passing false on a Float3
// clears it and returns true.
bool AParameter::IsLocaleDependent(bool on) {
    const bool canBe = mType == EType::Float3 || RealType(mType) == EType::Float4x4;
    if (canBe) {
        SetFlags(FlagLocaleDependent, on);
    }
    return canBe;
}

void AParameter::Desc(AParamDesc* desc) {
    TakeOver(mDesc, desc);
}

void AParameter::TextureDesc(ATextureDesc* desc) {
    TakeOver(mTextureDesc, desc);
}

// Creates the set on first use, so even a caller that only wants to look leaves an empty one
// behind.
Annotations& AParameter::GetAnnotations() {
    if (!mAnnotations) {
        mAnnotations = MakeUnique<Annotations>();
    }
    return *mAnnotations;
}

// System annotations get the first try; only one that ProcessSystemAnnotation declines is stored,
// and `count` is not passed on to that store.
bool AParameter::AddAnnotation(const char* name, EType type, const void* value, int count) {
    return ProcessSystemAnnotation(*this, name, type, value, count) ||
           GetAnnotations().Add(name, type, value);
}

// Null without a description, and also when the index falls outside the list, such as 3 with three
// options.
UString* AParameter::SelectedOption() const {
    return mDesc ? mDesc->Option(AsEnum()) : nullptr;
}

// Matches by pointer, so an equal text in another UString is not found. The loop runs on after a
// match: if an option is listed at 0 and 2, index 2 remains.
void AParameter::SelectedOption(UString* option) {
    for (int i = 0; mDesc && i < mDesc->OptionCount(); ++i) {
        if (mDesc->Option(i) == option) {
            AsEnum(i);
        }
    }
    MarkChanged();
}

// Logs the parameter's name, or an empty text if it has none, and always returns false.
bool AParameter::RefuseValueOf(EType) const {
    ObjModel::Warning(L"A parameter value of another type than the parameter's is refused:",
                      Name() ? Name()->Text() : L"");
    return false;
}

} // namespace Vyr::Devices
