// A reconstruction filter describes its settings to a user interface as effect parameters, so what makes,
// keeps and drops them stands with the parameters, the filter's constructors and destructor among it.

#include "vyr/effects/parameters/ParameterSet.h"
#include "vyr/textures/ReconstructionFilter.h"

namespace Vyr::Devices {

AFilter1::AFilter1(UString* name) : IPlugInObject(name) {}

AFilter1::AFilter1(const AFilter1& other)
    : IPlugInObject(other), AAttachable(), mPedestal(other.mPedestal), mHeightScale(other.mHeightScale) {}

AFilter1& AFilter1::operator=(const AFilter1&) = default;

AFilter1::~AFilter1() = default;

int AFilter1::ParameterCount() const {
    return mParameters ? mParameters->Count() : 0;
}

AParameter* AFilter1::GetParameter(int index) const {
    return mParameters ? (*mParameters)[index] : nullptr;
}

int AFilter1::FindParamName(UString* name) const {
    return mParameters ? mParameters->IndexOfName(name) : -1;
}

int AFilter1::FindParamSemantic(UString* semantic) const {
    return mParameters ? mParameters->IndexOfSemantic(semantic) : -1;
}

void AFilter1::AddParameter(AParameter* parameter) {
    if (!mParameters) {
        mParameters = new AParameterSet;
    }
    if (mParameters && parameter) {
        mParameters->Add(parameter);
    }
}

void AFilter1::DescribeSetting(UString* name, float initialValue) {
    const AutoPtr<AParameter> parameter =
        new AParameter(name, initialValue, /*isPublic=*/true, /*optimizable=*/false);
    AddParameter(parameter);
}

} // namespace Vyr::Devices
