#pragma once

#include "vyr/foundation/Fwd.h"
#include "vyr/fragments/Fragment.h"
#include "vyr/objects/List.h"

namespace Vyr::Devices {

class InParameter;
class OutParameter;

/// One reversible change of wiring. Most often both targets are one input, which moves to another source.
struct ConnectionOperation {
    OutParameter* mOldSource = nullptr;
    OutParameter* mNewSource = nullptr;
    InParameter* mOldTarget = nullptr; ///< Null when there is no connection to restore.
    InParameter* mNewTarget = nullptr;

    bool operator==(const ConnectionOperation&) const = default;
};

/// How shared fragments were wired to a material for one compile, so that it can be undone afterwards. The
/// parameters are not held: their fragments must outlive the record's use.
struct VYR_DEVICES_API FragmentConnectData {
    FragmentConnectData() = default;
    // Declared so that a move copies too, and leaves its source able to undo the wiring.
    FragmentConnectData(const FragmentConnectData&) = default;
    FragmentConnectData& operator=(const FragmentConnectData&) = default;

    void AddConnectionOperation(const ConnectionOperation& operation) { mOperations.Add(operation); }

    /// For each operation in order, cuts the old target and makes the new connection.
    void Apply() const;
    /// For each operation in order, cuts the new target and makes the old connection.
    void Recover() const;

    /// The shader language that the wiring is compiled in, when known: the wiring then brings in no library
    /// fragment without a form in it.
    UString* mRenderer = nullptr;
    UString* mLanguage = nullptr;
    float mLanguageVersion = 0;

    /// Inputs that were connected without an operation; the undo cuts them and removes what fed them.
    _ArrayList<InParameter*> mConnectedInputs;
    _ArrayList<ConnectionOperation> mOperations;
    /// Fragments that the wiring made, held as long as the record: those that the compile graph does not take
    /// in go with it.
    _ArrayList<AFragment*, RefCountedLifetime> mMadeFragments;
};

} // namespace Vyr::Devices
