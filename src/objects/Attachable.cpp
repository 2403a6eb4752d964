/*
 * Keeps a list of named attachments whose kind decides their lifetime: a plain pointer is only
 * stored, a counted object is held by a reference, and an owned one is deleted with its entry.
 * Adding goes through Attach, which refuses a name in use, and setting goes through Replace, which
 * refuses a name not in use. The getters go through DataOf, which answers null if the entry is of
 * another kind. Names are compared by pointer, so a caller must pass the same UString object and
 * not an equal text.
 */
#include "vyr/objects/Attachable.h"

#include "vyr/objects/RefCounted.h"

namespace Vyr::Objects {
namespace {

using Attachment = AAttachable::Attachment;
using EKind = AAttachable::EKind;

// An owned object needs nothing here, since ownership comes with the pointer.
void Acquire(const Attachment& attachment) {
    if (attachment.data && attachment.kind == EKind::RefCounted) {
        static_cast<ARefCounted*>(attachment.data)->AddRef();
    }
}

// The casts from void* do not adjust the address. They hold only because the typed Add and Set
// methods converted the pointer to ARefCounted* or IDelete* before it was stored.
void Release(const Attachment& attachment) {
    if (attachment.data && attachment.kind == EKind::RefCounted) {
        static_cast<ARefCounted*>(attachment.data)->ReleaseRef();
    } else if (attachment.data && attachment.kind == EKind::Owned) {
        static_cast<IDelete*>(attachment.data)->Delete();
    }
}

IDelete* CloneOwned(const Attachment& attachment) {
    const auto* cloneable = dynamic_cast<const IClone*>(static_cast<const IDelete*>(attachment.data));
    IClone* clone = cloneable ? cloneable->Clone() : nullptr;
    auto* owned = dynamic_cast<IDelete*>(clone);
    if (!owned) {
        // A copy that is no IDelete could not be kept as an owned attachment and would leak.
        // Deleting null, when there was no copy, does nothing.
        delete clone;
    }
    return owned;
}

} // namespace

AAttachable::~AAttachable() {
    ClearAttachments();
}

bool AAttachable::AddAttachment(UString* name, void* data) {
    return Attach({name, data, EKind::Plain});
}

bool AAttachable::AddRefCountedAttachment(UString* name, ARefCounted* object) {
    return Attach({name, object, EKind::RefCounted});
}

// If this answers false, the object still belongs to the caller.
bool AAttachable::AddIDeleteAttachment(UString* name, IDelete* object) {
    return Attach({name, object, EKind::Owned});
}

bool AAttachable::SetAttachment(UString* name, void* data) {
    return Replace({name, data, EKind::Plain});
}

bool AAttachable::SetRefCountedAttachment(UString* name, ARefCounted* object) {
    return Replace({name, object, EKind::RefCounted});
}

bool AAttachable::SetIDeleteAttachment(UString* name, IDelete* object) {
    return Replace({name, object, EKind::Owned});
}

void* AAttachable::GetAttachmentData(UString* name) const {
    return DataOf(name, EKind::Plain);
}

ARefCounted* AAttachable::GetAttachmentRefCountedData(UString* name) const {
    return static_cast<ARefCounted*>(DataOf(name, EKind::RefCounted));
}

IDelete* AAttachable::GetAttachmentIDeleteData(UString* name) const {
    return static_cast<IDelete*>(DataOf(name, EKind::Owned));
}

bool AAttachable::RemoveAttachment(UString* name) {
    const int index = IndexOf(name);
    if (index < 0) {
        return false;
    }
    // The entry leaves the list before its object is released, because the release may run a
    // destructor that uses this list again.
    const Attachment removed = mAttachments[index];
    mAttachments.RemoveAt(index);
    Release(removed);
    return true;
}

void AAttachable::ClearAttachments() {
    // Reads the count afresh in each round, so a release that changes the list does no harm to the
    // loop.
    while (!mAttachments.IsEmpty()) {
        RemoveAttachment(mAttachments[mAttachments.Count() - 1].name);
    }
}

void AAttachable::CloneAttachments(const AAttachable& source) {
    // Clearing first would otherwise empty the source as well.
    if (this == &source) {
        return;
    }
    ClearAttachments();
    for (const Attachment& attachment : source.mAttachments) {
        // Plain and counted objects are shared with the source. An owned one must be copied, or
        // both lists would delete it; one that cannot be copied is left out.
        if (attachment.kind != EKind::Owned) {
            Attach(attachment);
        } else if (IDelete* clone = CloneOwned(attachment);
                   clone && !AddIDeleteAttachment(attachment.name, clone)) {
            clone->Delete();
        }
    }
}

int AAttachable::IndexOf(UString* name) const {
    for (int i = 0; i < mAttachments.Count(); ++i) {
        if (mAttachments[i].name == name) {
            return i;
        }
    }
    return -1;
}

void* AAttachable::DataOf(UString* name, EKind kind) const {
    const int index = IndexOf(name);
    return index >= 0 && mAttachments[index].kind == kind ? mAttachments[index].data : nullptr;
}

bool AAttachable::Attach(const Attachment& attachment) {
    if (HasAttachment(attachment.name) || !mAttachments.Add(attachment)) {
        return false;
    }
    // Comes last, so that a refused attachment leaves the reference count alone.
    Acquire(attachment);
    return true;
}

bool AAttachable::Replace(const Attachment& attachment) {
    const int index = IndexOf(attachment.name);
    if (index < 0) {
        return false;
    }
    const Attachment old = std::exchange(mAttachments[index], attachment);
    // Setting the same object again must do nothing: for an owned one, the release would delete
    // what was just stored. Otherwise the new object is acquired first, since the old one may be
    // all that keeps it alive.
    if (old.data != attachment.data || old.kind != attachment.kind) {
        Acquire(attachment);
        Release(old);
    }
    return true;
}

} // namespace Vyr::Objects
