#pragma once

#include "vyr/buffers/IndexBuffer.h"
#include "vyr/objects/BuilderInterfaces.h"

#include <memory>

namespace Vyr::Devices {

class MappedIndices;

/// Collects indices in system memory and makes an index buffer of them. It can also edit an existing buffer
/// in place, and cannot grow while it does.
class VYR_DEVICES_API IndexBufferBuilder : public IIndexBufferBuilder,
                                           public IClone,
                                           public NetObjectCountImpl<IndexBufferBuilder> {
public:
    VYR_COUNTED(IndexBufferBuilder)

    static constexpr int kDefaultCapacity = 64;

    IndexBufferBuilder() : IndexBufferBuilder(kDefaultCapacity) {}
    explicit IndexBufferBuilder(int capacity, bool shortIndices = false);
    /// Copies the indices into just enough room; the primitive type is not copied.
    explicit IndexBufferBuilder(const IndexBufferBuilder* source);
    /// Starts to edit `buffer`.
    explicit IndexBufferBuilder(AIndexBuffer* buffer);
    /// A copy has indices of its own, unless `other` is editing: then the two share the edit, and the last
    /// to end it commits.
    IndexBufferBuilder(const IndexBufferBuilder& other);
    IndexBufferBuilder& operator=(const IndexBufferBuilder& other);
    ~IndexBufferBuilder() override;

    IndexBufferBuilder* Clone() const override { return new (std::nothrow) IndexBufferBuilder(this); }

    int Count() const override { return mCount; }
    /// False unless `count` lies within the capacity.
    virtual bool SetCount(int count);
    void Clear() override { mCount = 0; }
    int Capacity() const override { return mCapacity; }
    bool SetCapacity(int capacity) override;
    bool CheckSize(int start, int count) override;
    bool UseShortIndex() const { return mIsShort; }
    bool CheckShortIndex() const override;

    bool AddIndex(int index) override;
    bool AddTriangle(int a, int b, int c) override;
    bool AddIndices(int sourceStart, int count, const std::uint16_t* indices, int offset) override;
    bool AddIndices(int sourceStart, int count, const std::uint32_t* indices, int offset) override;
    /// Appends the indices of `source`, raised by `baseVertex` and by the source's own vertex index offset.
    /// A strip arrives as a list, with every triangle wound alike.
    virtual bool AddIndices(AIndexBuffer* source, int baseVertex, EPrimitiveType type);
    bool SetIndices(int start, int sourceStart, int count, const std::uint16_t* indices, int offset) override;
    bool SetIndices(int start, int sourceStart, int count, const std::uint32_t* indices, int offset) override;

    // These do not grow the builder: without room they do nothing, and likewise between 16-bit builders.
    virtual void AppendIndexBufferBuilder(const IndexBufferBuilder& other);
    virtual void InsertIndexBufferBuilder(const IndexBufferBuilder& other, int position);

    std::uint16_t& operator[](std::uint16_t position) override { return As<std::uint16_t>()[position]; }
    std::uint32_t& operator[](int position) override { return As<std::uint32_t>()[position]; }
    int GetAt(int position) const override;
    void SetAt(int position, std::uint32_t index) override;
    void* Indices() override { return mIndices; }

    /// Gives up the builder's own indices for those of `buffer`, which stays mapped until `EndEdit`. When it
    /// cannot be mapped, the builder is left with no indices and no room.
    virtual void EditBuffer(AIndexBuffer* buffer);
    /// Commits the edit and answers the buffer, or null when there was no edit. No capacity is left.
    virtual AIndexBuffer* EndEdit();
    virtual bool IsFixedCapacity() const { return mEdit != nullptr; }

    /// A new buffer with the builder's indices, cut to their low halves if `shortIndices` is asked; or,
    /// during an edit, the edited buffer. Null when the device takes only 16-bit indices and these do not
    /// fit.
    virtual AIndexBuffer* ToIndexBuffer(AVirtualDevice* device, bool shortIndices,
                                        EResourceUsage usage = EResourceUsage::Default,
                                        EAccessFlags access = EAccessFlags::None,
                                        EBufferState state = EBufferState::System, bool dualBuffer = false);

private:
    struct Edit;

    template <class Index>
    Index* As() const {
        return static_cast<Index*>(mIndices);
    }
    template <class Function>
    void Visit(Function function) const;
    template <class Source>
    bool Store(int start, int count, const Source* source, int offset);
    std::size_t Bytes(int count) const { return std::size_t(count) * (mIsShort ? 2 : 4); }
    void CopyIndices(const IndexBufferBuilder& source, int capacity);
    void DropIndices();

    std::unique_ptr<void, VyrDeleter> mStorage;
    std::shared_ptr<Edit> mEdit;
    void* mIndices = nullptr; // The storage, or the mapping of the edited buffer.
    int mCapacity = 0;
    int mCount = 0;
    bool mIsShort = false;
};

} // namespace Vyr::Devices
