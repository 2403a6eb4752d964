#pragma once

#include "vyr/objects/List.h"

namespace Vyr::Objects {

/// Base of objects that carry other people's data under interned names. An attachment is plain (not owned),
/// counted (one reference is held) or an `IDelete` (owned). Nothing locks.
class VYR_OBJECTS_API AAttachable {
public:
    enum class EKind { Plain, RefCounted, Owned };

    struct Attachment {
        UString* name;
        void* data;
        EKind kind;
    };

    AAttachable() = default;
    /// Attachments stay with their object: a copy gets them only through `CloneAttachments`.
    AAttachable(const AAttachable&) {}
    AAttachable& operator=(const AAttachable&) { return *this; }
    virtual ~AAttachable();

    /// False when the name is taken or memory runs out; the object is then still the caller's.
    bool AddAttachment(UString* name, void* data);
    bool AddRefCountedAttachment(UString* name, ARefCounted* object);
    bool AddIDeleteAttachment(UString* name, IDelete* object);

    /// Replaces an attachment. False when there is none of that name; the object is then still the caller's.
    bool SetAttachment(UString* name, void* data);
    bool SetRefCountedAttachment(UString* name, ARefCounted* object);
    bool SetIDeleteAttachment(UString* name, IDelete* object);

    /// Null when there is no attachment of that name and kind.
    void* GetAttachmentData(UString* name) const;
    ARefCounted* GetAttachmentRefCountedData(UString* name) const;
    IDelete* GetAttachmentIDeleteData(UString* name) const;

    bool HasAttachment(UString* name) const { return IndexOf(name) >= 0; }
    bool RemoveAttachment(UString* name);
    void ClearAttachments();

    /// Replaces the attachments by the source's. Plain and counted ones are shared; an owned one is cloned if
    /// it is an `IClone` and otherwise left out.
    void CloneAttachments(const AAttachable& source);

    const _ArrayList<Attachment>& Attachments() const { return mAttachments; }

private:
    int IndexOf(UString* name) const;
    void* DataOf(UString* name, EKind kind) const;
    bool Attach(const Attachment& attachment);
    bool Replace(const Attachment& attachment);

    _ArrayList<Attachment> mAttachments;
};

} // namespace Vyr::Objects
