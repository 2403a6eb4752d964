/*
 * Gives a parameter the storage for its value and changes that value, whatever its type. The cell
 * is an untyped pointer; RulesOf answers, for a type, how to assign and dispose of what it points
 * to and how large one element is. MakeCell makes the cell and DropCell ends it, while the setters
 * write through the rules and end in MarkChanged. Type and array size decide how a cell is made,
 * so it has to be disposed of under the same two values.
 */
#include "effects/parameters/CellRules.h"
#include "vyr/effects/EffectInstance.h"
#include "vyr/effects/parameters/Parameter.h"
#include "vyr/objects/ObjModel.h"

#include <utility>

namespace Vyr::Devices {
namespace {

using TextureCell = CountedListCell<TextureInstance, TextureInstanceArray>;

void ReportBadType() {
    ObjModel::Error(L"bad param type");
}

void AssignSingle(EParameterType type, void*& cell, const void* source) {
    const auto assign = RulesOf(type).assign;
    assign ? assign(cell, source) : ReportBadType();
}

} // namespace

// For a single value the old pointer in `cell` is forgotten, not disposed of, so the caller must
// have released it before. The result tells something only for arrays: a single value answers
// false even when it was assigned.
bool AParameter::BoxParameter(EType type, void*& cell, int arraySize, const void* source, int sourceCount) {
    const CellRules& rules = RulesOf(type);
    if (arraySize <= 0) {
        if (rules.assign) {
            cell = nullptr;
        }
        AssignSingle(type, cell, source);
        return false;
    }
    if (!rules.assignArray) {
        ObjModel::Error(L"Unrecognized type in BoxParameter().");
        return false;
    }
    return rules.assignArray(cell, arraySize, source, sourceCount);
}

void AParameter::DisposeValue(EType type, void* cell, int arraySize) {
    if (cell) {
        const CellRules& rules = RulesOf(type);
        const auto dispose = arraySize > 0 && rules.disposeArray ? rules.disposeArray : rules.dispose;
        dispose ? dispose(cell) : ReportBadType();
    }
}

void AParameter::MakeCell(const void* source, int sourceCount) {
    const CellRules& rules = RulesOf(mType);
    // A small single value lives inside the parameter and needs no block of its own. Arrays, and
    // types without a fixed element size, go to BoxParameter.
    if (mCellArraySize <= 0 && rules.elementSize > 0 && rules.elementSize <= sizeof(mCellInPlace)) {
        mCell = mCellInPlace;
        rules.assign(mCell, source);
        return;
    }
    BoxParameter(mType, mCell, mCellArraySize, source, sourceCount);
}

void AParameter::DropCell() {
    void* const cell = std::exchange(mCell, nullptr);
    // The in-place cell is part of the parameter itself, so only a cell made elsewhere goes to
    // DisposeValue.
    if (cell != mCellInPlace) {
        DisposeValue(mType, cell, mCellArraySize);
    }
}

// Keeps an existing single cell and assigns over it, where BoxParameter would start from null. For
// an array, a source other than null must hold as many entries as this parameter, since its own
// size is passed as the source count.
void AParameter::CopyValue(void*& cell, const void* source) const {
    if (mCellArraySize > 0) {
        BoxParameter(mType, cell, mCellArraySize, source, mCellArraySize);
    } else {
        AssignSingle(mType, cell, source);
    }
}

bool AParameter::InternalStorage() const {
    // Holds only while Undefined is the lowest type and StructuredBuffer the highest.
    if (mType < EType::Undefined || mType > EType::StructuredBuffer) {
        ReportBadType();
    }
    return RulesOf(mType).internalStorage;
}

bool AParameter::IsArrayOf(EType element) const {
    return mCellArraySize > 0 && AcceptsArray(mType, element);
}

void AParameter::SetArray(EType element, const void* values, int count) {
    if (IsArrayOf(element) &&
        CopyIntoArray(mCell, mCellArraySize, values, count, RulesOf(element).elementSize)) {
        MarkChanged();
    }
}

void AParameter::SetObject(EType type, const void* object) {
    RulesOf(type).assign(mCell, object);
    MarkChanged();
}

void AParameter::AsString(const wchar_t* text) {
    // The string lives only for this call, so the rule for String has to copy it.
    const KString value(text);
    SetObject(EType::String, &value);
}

void AParameter::AsString(const KString* text) {
    const KString empty;
    // Null is stored as an empty string.
    SetObject(EType::String, text ? text : &empty);
}

void AParameter::AsUStringArray(const ListOfPUStrings* list) {
    SetObject(EType::StringArray, list);
}

void AParameter::AsEffectInstanceArray(const EffectInstanceArray* list) {
    SetObject(EType::EffectInstanceArray, list);
}

void AParameter::AddEffectInstance(EffectInstance* instance) {
    AsEffectInstanceArray()->Add(instance);
    MarkChanged();
}

void AParameter::InsertEffectInstance(int position, EffectInstance* instance) {
    AsEffectInstanceArray()->Insert(position, instance);
    MarkChanged();
}

bool AParameter::RemoveEffectInstanceAt(int position) {
    EffectInstanceArray& list = *AsEffectInstanceArray();
    if (position < 0 || position >= list.Count()) {
        return false;
    }
    list.RemoveAt(position);
    MarkChanged();
    return true;
}

bool AParameter::RemoveEffectInstance(EffectInstance* instance) {
    return RemoveEffectInstanceAt(AsEffectInstanceArray()->IndexOf(instance));
}

TextureInstance* AParameter::AsTexture() const {
    return mCellArraySize == 0 ? Cell<TextureInstance>() : AsTextureInstanceArray(0);
}

void AParameter::AsTexture(TextureInstance* texture) {
    // An array parameter takes the texture as its entry 0, which the getter reads too.
    mCellArraySize == 0 ? SetObject(EType::Texture2, texture) : AsTextureInstanceArray(0, texture);
}

TextureInstance* AParameter::AsTextureInstanceArray(int entry) const {
    return IsTextureType() && mCellArraySize > 0 ? TextureCell::Entry(mCell, entry) : nullptr;
}

void AParameter::AsTextureInstanceArray(int entry, TextureInstance* texture) {
    if (IsTextureType() && mCellArraySize > 0 && TextureCell::SetEntry(mCell, entry, texture)) {
        MarkChanged();
    }
}

void AParameter::AsSampler(ASamplerState* sampler) {
    if (mType == EType::Sampler && IsExternalValue()) {
        SetObject(EType::Sampler, sampler);
    }
}

void AParameter::AsStruct(AStructWrapper* wrapper) {
    if (!IsSameStruct(AsStruct(), wrapper)) {
        SetObject(EType::Struct, wrapper);
    }
}

} // namespace Vyr::Devices
