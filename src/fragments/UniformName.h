#pragma once

// A not-sharable input of a fragment is a uniform of its own in a generated effect, named for the fragment
// and the input. The graph gives the input that name, the effect binds the instance's values by it, and a
// material that reads a compiled effect's values back looks them up by it.

#include "vyr/foundation/Fwd.h"
#include "vyr/objects/KString.h"
#include "vyr/objects/UString.h"

namespace Vyr::Devices {

/// "<fragment>_<input>", interned. The pieces are names or texts.
template <class FragmentName, class InputName>
UString* FragmentInputUniformName(const FragmentName& fragment, const InputName& input) {
    return Intern(KString().Add(fragment, '_', input).View());
}

} // namespace Vyr::Devices
