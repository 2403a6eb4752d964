#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/Attachable.h"
#include "vyr/objects/AutoPtr.h"

#include <new>

namespace Vyr::Devices {

class AParameter;
class AParameterSet;

/// Gives the weight of a sample by its distance from the centre of a kernel. The class factory makes each
/// filter by its name, and lists them under "Filter1".
class VYR_DEVICES_API AFilter1 : public IPlugInObject, public AAttachable {
public:
    /// A copy has the settings but neither parameters nor attachments; assignment shares the parameters.
    AFilter1(const AFilter1& other);
    AFilter1& operator=(const AFilter1& other);
    ~AFilter1() override;

    AFilter1* Clone() const override = 0;
    virtual void Delete() { delete this; }

    using IPlugInObject::Name;
    /// An error: a filter keeps the name of its kind.
    void Name(UString* name) override;
    UString* SuperClass() const override;

    /// Inside the kernel a weight is multiplied by the height scale, and then the pedestal is added.
    virtual float HeightScale() const { return mHeightScale; }
    virtual void HeightScale(float scale) { mHeightScale = scale; }
    virtual float Pedestal() const { return mPedestal; }
    virtual void Pedestal(float pedestal) { mPedestal = pedestal; }

    /// The distance beyond which the weight is 0.
    virtual float KernelSize() const = 0;
    /// Only for a filter of variable size.
    virtual void KernelSize(float size) = 0;
    virtual bool IsVariableSize() const = 0;
    virtual bool IsSeparable() const { return true; }

    /// The sign of the offset does not matter. Weights are not normalised.
    virtual float EvalWeight(float offset) const = 0;

    // The parameters describe the filter's settings to a user interface, with their initial values. Changing
    // and committing them does not change the filter.
    virtual void CommitChanges() {}
    /// Null for a filter without parameters.
    virtual AParameterSet* Parameters() const { return mParameters; }
    virtual int ParameterCount() const;
    /// Null outside the count.
    virtual AParameter* GetParameter(int index) const;
    /// The parameter's index, or -1.
    virtual int FindParamName(UString* name) const;
    virtual int FindParamSemantic(UString* semantic) const;

protected:
    explicit AFilter1(UString* name);

    virtual void AddParameter(AParameter* parameter);
    void DescribeSetting(UString* name, float initialValue);

    /// Applies the height scale and the pedestal.
    float Adjust(float weight) const { return weight * mHeightScale + mPedestal; }

private:
    float mPedestal = 0;
    float mHeightScale = 1;
    AutoPtr<AParameterSet> mParameters;
};

/// Base of the filters whose kernel size follows from their formula. Setting it gives a warning.
class VYR_DEVICES_API AFixedSizeFilter1 : public AFilter1 {
public:
    float KernelSize() const override { return mKernelSize; }
    void KernelSize(float size) override;
    bool IsVariableSize() const override { return false; }

protected:
    AFixedSizeFilter1(UString* name, float kernelSize) : AFilter1(name), mKernelSize(kernelSize) {}

private:
    float mKernelSize;
};

/// Base of the filters whose kernel size can be set. Their parameter "Sharpness" describes it.
class VYR_DEVICES_API AVariableSizeFilter1 : public AFilter1 {
public:
    float KernelSize() const override { return mKernelSize; }
    void KernelSize(float size) override { mKernelSize = size; }
    bool IsVariableSize() const override { return true; }

protected:
    AVariableSizeFilter1(UString* name, float kernelSize);

    float mKernelSize;
};

/// "PointFilter": 1 at the centre alone.
class VYR_DEVICES_API PointFilter1 : public AFixedSizeFilter1 {
public:
    PointFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) PointFilter1(*this); }
    float EvalWeight(float offset) const override;

    using AFixedSizeFilter1::KernelSize;
    /// Ignored without a warning.
    void KernelSize(float) override {}
};

/// "BoxFilter": 1 throughout the kernel, which reaches 0.5 at first.
class VYR_DEVICES_API BoxFilter1 : public AVariableSizeFilter1 {
public:
    BoxFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) BoxFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "TentFilter": falls evenly from 1 to 0 at the edge of the kernel, 1 at first.
class VYR_DEVICES_API LinearFilter1 : public AVariableSizeFilter1 {
public:
    LinearFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) LinearFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "QuadraticFilter": the quadratic B-spline.
class VYR_DEVICES_API QuadraticFilter1 : public AFixedSizeFilter1 {
public:
    QuadraticFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) QuadraticFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "SharpQuadraticFilter": a narrower bell of two parabolas that peaks at 1.
class VYR_DEVICES_API SharpQuadraticFilter1 : public AFixedSizeFilter1 {
public:
    SharpQuadraticFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) SharpQuadraticFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "CubicFilter": the cubic B-spline.
class VYR_DEVICES_API CubicFilter1 : public AFixedSizeFilter1 {
public:
    CubicFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) CubicFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "CatmullRomFilter": the interpolating cubic.
class VYR_DEVICES_API CatmullRomFilter1 : public AFixedSizeFilter1 {
public:
    CatmullRomFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) CatmullRomFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "MitNetFilter": six times the cubic of Mitchell and Netravali, "Reconstruction Filters in Computer
/// Graphics" (1988), on the line B + 2C = 1 that they recommend.
class VYR_DEVICES_API MitNetFilter1 : public AFixedSizeFilter1 {
public:
    MitNetFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) MitNetFilter1(*this); }
    float EvalWeight(float offset) const override;

    /// B: 0 gives the shape of Catmull-Rom, 1 that of the B-spline.
    virtual float Sharpness() const { return mSharpness; }
    virtual void Sharpness(float b) { mSharpness = b; }

private:
    float mSharpness = 0.5f;
};

/// "GaussianFilter": a bell that has fallen to 1/256 at the edge of the kernel, 1 at first.
class VYR_DEVICES_API GaussVariableFilter1 : public AVariableSizeFilter1 {
public:
    GaussVariableFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) GaussVariableFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "CookFilter": a Gaussian lowered to reach 0 at the edge of the kernel, 1.25 at first.
class VYR_DEVICES_API CookVariableFilter1 : public AVariableSizeFilter1 {
public:
    CookVariableFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) CookVariableFilter1(*this); }
    float EvalWeight(float offset) const override;
};

/// "BlendFilter": the sharp quadratic mixed with an even disc as large as the kernel, 3 at first.
class VYR_DEVICES_API BlendVariableFilter1 : public AVariableSizeFilter1 {
public:
    BlendVariableFilter1();
    AFilter1* Clone() const override { return new (std::nothrow) BlendVariableFilter1(*this); }
    float EvalWeight(float offset) const override;

    /// The share of the disc.
    virtual float Blend() const { return mBlend; }
    virtual void Blend(float blend) { mBlend = blend; }

private:
    float mBlend = 0.5f;
};

} // namespace Vyr::Devices
