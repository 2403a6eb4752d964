#pragma once

#include "vyr/effects/parameters/ParameterTypes.h"
#include "vyr/foundation/Object.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/KString.h"

#include <vector>

namespace Vyr::Devices {

/// How a host's user interface presents a parameter. Nothing checks the range against the default.
class VYR_DEVICES_API AParamDesc : public IUIName,
                                   public IClone,
                                   public AAttachable,
                                   public NetObjectCountImpl<AParamDesc> {
public:
    VYR_COUNTED(AParamDesc)

    /// Kept for the host; the library never calls it.
    using UpdateCallback = void (*)(AParameter& parameter, void* userData);

    AParamDesc() = default;
    /// A "choice". Its maximum is the number of options.
    AParamDesc(const KString& uiName, int optionCount, UString* const* options, int defaultIndex);
    /// An "integer".
    AParamDesc(const KString& uiName, int minimum, int maximum, int step, int defaultValue);
    /// A "float".
    AParamDesc(const KString& uiName, float minimum, float maximum, float step, float defaultValue);
    /// A "bool".
    AParamDesc(const KString& uiName, bool defaultValue);
    /// Copies all but the attachments.
    AParamDesc(const AParamDesc& other);
    AParamDesc& operator=(const AParamDesc&) = delete;
    ~AParamDesc() override;
    IClone* Clone() const override;

    /// Null empties the name.
    void UIName(const KString* name) override;
    const KString* UIName() const override { return &mUIName; }
    UString* UIType() const { return mUIType; }
    void UIType(UString* type) { mUIType = type; }
    /// The kind of widget.
    UString* UIObjectName() const { return mUIObjectName; }
    void UIObjectName(UString* name) { mUIObjectName = name; }
    /// The host's widget; not owned.
    void* UIObject() const { return mUIObject; }
    void UIObject(void* object) { mUIObject = object; }
    /// The help text.
    UString* Usage() const { return mUsage; }
    void Usage(UString* usage) { mUsage = usage; }
    bool IsHooked() const { return mHooked; }
    void IsHooked(bool hooked) { mHooked = hooked; }
    UpdateCallback OnUpdateCB() const { return mOnUpdate; }
    void OnUpdateCB(UpdateCallback callback) { mOnUpdate = callback; }

    float MinValue() const { return mMinimum; }
    void MinValue(float minimum) { mMinimum = minimum; }
    float MaxValue() const { return mMaximum; }
    void MaxValue(float maximum) { mMaximum = maximum; }
    float StepValue() const { return mStep; }
    void StepValue(float step) { mStep = step; }
    void SetRange(float minimum, float maximum, float step);
    /// Also makes the default a float.
    void SetRange(float minimum, float maximum, float step, float defaultValue);

    EParameterType DefaultValueType() const { return mDefaultType; }
    /// A value cell of `DefaultValueType`.
    void* DefaultValue() const { return mDefault; }
    /// `value` points to a value of `DefaultValueType`; null gives an empty one.
    void DefaultValue(const void* value) { SetDefault(mDefaultType, value); }

    /// The count is stored even when no options are given.
    void SetOptions(int count, UString* const* options);
    int OptionCount() const { return mOptionCount; }
    /// Null when no options were given.
    UString* const* Options() const { return mOptions.empty() ? nullptr : mOptions.data(); }
    /// Null when there is no such option.
    UString* Option(int index) const;

private:
    AParamDesc(const KString& uiName, UString* uiType, EParameterType type, const void* defaultValue);
    void SetDefault(EParameterType type, const void* value);

    KString mUIName;
    UString* mUIType = nullptr;
    UString* mUIObjectName = nullptr;
    void* mUIObject = nullptr;
    UString* mUsage = nullptr;
    UpdateCallback mOnUpdate = nullptr;
    bool mHooked = false;
    float mMinimum = 0.0f;
    float mMaximum = 1.0f;
    float mStep = 0.004f;
    EParameterType mDefaultType = EParameterType::Undefined;
    void* mDefault = nullptr;
    int mOptionCount = 0;
    std::vector<UString*> mOptions;
};

} // namespace Vyr::Devices
