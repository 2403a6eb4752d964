// An extended state setter saves and sets the alpha test that a draw context holds, and so reaches up to
// the draw.

#include "vyr/draw/DrawContext.h"
#include "vyr/states/StateSetter.h"
#include "vyr/system/VirtualDevice.h"

namespace Vyr::Devices {

// A context refuses references outside 0 to 1, so what is read from it needs no check.
ExtendedStateSetter::AlphaTest ExtendedStateSetter::AlphaTest::Of(const ADrawContext& context) {
    return {context.AlphaTestEnabled(), context.AlphaTestFunction(), context.AlphaTestReference()};
}

// The values are written as they stand. The setters and Of let in only what a context takes, so no
// check is made here.
void ExtendedStateSetter::AlphaTest::ApplyTo(ADrawContext& context) const {
    context.AlphaTestEnabled(enabled);
    context.AlphaTestFunction(function);
    context.AlphaTestReference(reference);
}

ExtendedStateSetter::ExtendedStateSetter(ADrawContext* context) {
    Initialization(context);
}

ExtendedStateSetter::ExtendedStateSetter(const ExtendedStateSetter&) = default;
ExtendedStateSetter& ExtendedStateSetter::operator=(const ExtendedStateSetter&) = default;
ExtendedStateSetter::~ExtendedStateSetter() = default;

// A null context, or one without a virtual device, leaves mDevice null. The alpha test is not read
// here; that waits for CommitIfValid.
void ExtendedStateSetter::Initialization(ADrawContext* context) {
    mContext = context;
    mDevice = context && context->HasVirtualDevice() ? &context->VirtualDevice() : nullptr;
}

// Takes a snapshot on first use and whenever the context's alpha test differs from the saved one.
// The snapshot also overwrites the pending values and clears the change flag, so a setter called
// before it loses its effect. The argument is ignored: the base class gets true only when a
// snapshot was taken.
bool ExtendedStateSetter::CommitIfValid(bool) {
    const AlphaTest current = mContext ? AlphaTest::Of(*mContext) : AlphaTest();
    if (!mFirstUse && current == mSavedAlphaTest) {
        return StateSetter::CommitIfValid(false);
    }
    mFirstUse = false;
    mSavedAlphaTest = current;
    mNewAlphaTest = current;
    mAlphaTestChanged = false;
    return StateSetter::CommitIfValid(true);
}

// The flag is not cleared here, so a second Commit without a new snapshot writes the same values
// again.
void ExtendedStateSetter::Commit() {
    if (mContext && mAlphaTestChanged) {
        mNewAlphaTest.ApplyTo(*mContext);
    }
    StateSetter::Commit();
}

void ExtendedStateSetter::RestorePreviousState() {
    if (mContext) {
        mSavedAlphaTest.ApplyTo(*mContext);
    }
    StateSetter::RestorePreviousState();
}

void ExtendedStateSetter::AlphaTestEnabled(bool value) {
    mNewAlphaTest.enabled = value;
    mAlphaTestChanged = true;
}

void ExtendedStateSetter::AlphaTestFunction(ECompare value) {
    mNewAlphaTest.function = value;
    mAlphaTestChanged = true;
}

void ExtendedStateSetter::AlphaTestReference(float value) {
    // A reference outside 0 to 1, or NaN, is dropped: after 0.5, a call with 1.5 leaves 0.5
    // pending.
    if (value >= 0.0f && value <= 1.0f) {
        mNewAlphaTest.reference = value;
    }
    mAlphaTestChanged = true;
}

} // namespace Vyr::Devices
