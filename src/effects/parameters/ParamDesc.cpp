/*
 * Keeps what a user interface needs to present a parameter: a label, a type name, a numeric range,
 * a list of options and a default value. Every constructor leads to the first one, which boxes the
 * default through AParameter::BoxParameter. The boxed cell belongs to the description, and
 * AParameter::DisposeValue is given the type it was boxed under, so mDefaultType and mDefault must
 * change together, as they do in SetDefault.
 */
#include "vyr/effects/parameters/ParamDesc.h"

#include "vyr/effects/parameters/Parameter.h"

#include <utility>

namespace Vyr::Devices {

AParamDesc::AParamDesc(const KString& uiName, UString* uiType, EParameterType type, const void* defaultValue)
    : mUIName(uiName), mUIType(uiType) {
    SetDefault(type, defaultValue);
}

AParamDesc::AParamDesc(const KString& uiName, int optionCount, UString* const* options, int defaultIndex)
    : AParamDesc(uiName, VYR_NAME(L"choice"), EParameterType::Enum, &defaultIndex) {
    SetRange(0.0f, static_cast<float>(optionCount), 1.0f);
    SetOptions(optionCount, options);
}

AParamDesc::AParamDesc(const KString& uiName, int minimum, int maximum, int step, int defaultValue)
    : AParamDesc(uiName, VYR_NAME(L"integer"), EParameterType::Int, &defaultValue) {
    SetRange(static_cast<float>(minimum), static_cast<float>(maximum), static_cast<float>(step));
}

AParamDesc::AParamDesc(const KString& uiName, float minimum, float maximum, float step, float defaultValue)
    : AParamDesc(uiName, VYR_NAME(L"float"), EParameterType::Float, &defaultValue) {
    SetRange(minimum, maximum, step);
}

AParamDesc::AParamDesc(const KString& uiName, bool defaultValue)
    : AParamDesc(uiName, VYR_NAME(L"bool"), EParameterType::Bool, &defaultValue) {}

// Boxes the default again rather than taking the pointer: both objects dispose of their mDefault,
// so a shared cell would be released twice.
AParamDesc::AParamDesc(const AParamDesc& other)
    : AParamDesc(other.mUIName, other.mUIType, other.mDefaultType, other.mDefault) {
    mUIObjectName = other.mUIObjectName;
    mUIObject = other.mUIObject;
    mUsage = other.mUsage;
    mOnUpdate = other.mOnUpdate;
    mHooked = other.mHooked;
    SetRange(other.mMinimum, other.mMaximum, other.mStep);
    SetOptions(other.mOptionCount, other.Options());
}

AParamDesc::~AParamDesc() {
    AParameter::DisposeValue(mDefaultType, mDefault, 0);
}

IClone* AParamDesc::Clone() const {
    return new (std::nothrow) AParamDesc(*this);
}

void AParamDesc::UIName(const KString* name) {
    mUIName = name ? *name : KString();
}

void AParamDesc::SetRange(float minimum, float maximum, float step) {
    mMinimum = minimum;
    mMaximum = maximum;
    mStep = step;
}

void AParamDesc::SetRange(float minimum, float maximum, float step, float defaultValue) {
    SetRange(minimum, maximum, step);
    SetDefault(EParameterType::Float, &defaultValue);
}

void AParamDesc::SetDefault(EParameterType type, const void* value) {
    // The old cell goes last: `value` may point into it.
    void* cell = nullptr;
    AParameter::BoxParameter(type, cell, 0, value, 0);
    // std::exchange stores the new pair before DisposeValue is entered and hands it the old type
    // with the old cell.
    AParameter::DisposeValue(std::exchange(mDefaultType, type), std::exchange(mDefault, cell), 0);
}

void AParamDesc::SetOptions(int count, UString* const* options) {
    mOptionCount = count;
    // Copies the pointers, not the strings, so the UString objects must stay valid while they can
    // be read here.
    mOptions = options && count > 0 ? std::vector(options, options + count) : std::vector<UString*>();
}

// The cast turns -1 into a huge unsigned number, so one comparison rejects negative and too large
// indexes alike.
UString* AParamDesc::Option(int index) const {
    return static_cast<std::size_t>(index) < mOptions.size() ? mOptions[index] : nullptr;
}

} // namespace Vyr::Devices
