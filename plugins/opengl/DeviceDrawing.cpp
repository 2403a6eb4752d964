#include "opengl/Buffer.h"
#include "opengl/Device.h"
#include "opengl/ImageOwner.h"
#include "opengl/effects/EffectPass.h"
#include "vyr/buffers/IndexBuffer.h"
#include "vyr/buffers/VertexBuffer.h"
#include "vyr/geometry/MultiDrawIndirectInventory.h"
#include "vyr/geometry/MultiDrawInventory.h"
#include "vyr/objects/ObjModel.h"
#include "vyr/system/Sys.h"
#include "vyr/textures/FormatConvertor.h"
#include "vyr/textures/Target.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Vyr::Devices::OpenGL {
namespace {

constexpr int kMaxPatchSize = 32;

/// `LayoutOf`, read from a table, as a draw asks it at every call.
PrimitiveLayout LayoutFor(EPrimitiveType type) {
    constexpr int kPatchList1 = ToBits(EPrimitiveType::PatchList1);
    static constexpr auto kLayouts = [] {
        std::array<PrimitiveLayout, kPatchList1> layouts;
        for (int i = 0; i < kPatchList1; ++i) {
            layouts[i] = LayoutOf(static_cast<EPrimitiveType>(i));
        }
        return layouts;
    }();
    const int topology = ToBits(Topology(type));
    return topology < kPatchList1 ? kLayouts[topology] : PrimitiveLayout{topology - kPatchList1 + 1, 0};
}

/// `GL_POINTS` is 0, so "none" needs a value of its own.
std::optional<GLenum> ModeOf(EPrimitiveType type) {
    switch (Topology(type)) {
        case EPrimitiveType::PointList: return GL_POINTS;
        case EPrimitiveType::LineList: return GL_LINES;
        case EPrimitiveType::LineStrip: return GL_LINE_STRIP;
        case EPrimitiveType::TriangleList: return GL_TRIANGLES;
        case EPrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
        case EPrimitiveType::LineListAdjacency: return GL_LINES_ADJACENCY;
        case EPrimitiveType::LineStripAdjacency: return GL_LINE_STRIP_ADJACENCY;
        case EPrimitiveType::TriangleListAdjacency: return GL_TRIANGLES_ADJACENCY;
        case EPrimitiveType::TriangleStripAdjacency: return GL_TRIANGLE_STRIP_ADJACENCY;
        default: return std::nullopt;
    }
}

/// A pass that tessellates takes each primitive of a list as a patch, of `patchSize` points.
std::optional<GLenum> ModeFor(EPrimitiveType type, const EffectPass& pass, int& patchSize) {
    if (!pass.Tessellates()) {
        return ModeOf(type);
    }
    const auto [controlPoints, overlap] = LayoutOf(type);
    if (controlPoints < 1 || controlPoints > kMaxPatchSize || overlap > 0) {
        return std::nullopt;
    }
    patchSize = controlPoints;
    return GL_PATCHES;
}

Rectangle FromTopLeft(const _Box2& box, int targetHeight) {
    return {box.min.x, static_cast<float>(targetHeight) - box.max.y, std::max(box.max.x - box.min.x, 0.0f),
            std::max(box.max.y - box.min.y, 0.0f)};
}

/// The bits in which OpenGL measures a depth bias. For a float it is the mantissa at depths from 0.5 to 1.
int DepthBitsOf(const ATarget* depthTarget) {
    constexpr int kUsualBits = 24;
    return depthTarget
               ? std::min<int>(AFormatConvertor::GetFormatDesc(depthTarget->Format()).mRedBits, kUsualBits)
               : kUsualBits;
}

template <class Inventory>
bool HasDraws(const Inventory* inventory, int first, int count) {
    return inventory && first >= 0 && count > 0 && count <= inventory->Count() - first;
}

template <class Integer>
std::array<Integer, 4> Saturated(const vec4<float>& color) {
    const auto convert = [](double value) {
        using Limits = std::numeric_limits<Integer>;
        return static_cast<Integer>(
            std::isnan(value) ? 0 : std::clamp<double>(value, Limits::min(), Limits::max()));
    };
    return {convert(color.x), convert(color.y), convert(color.z), convert(color.w)};
}

void ClearColor(int index, const PixelFormat& format, const vec4<float>& color) {
    if (format.IsSignedInteger()) {
        glClearBufferiv(GL_COLOR, index, Saturated<GLint>(color).data());
    } else if (format.IsInteger()) {
        glClearBufferuiv(GL_COLOR, index, Saturated<GLuint>(color).data());
    } else {
        glClearBufferfv(GL_COLOR, index, std::array{color.x, color.y, color.z, color.w}.data());
    }
}

/// Its resolved copy, if any, no longer holds what a draw to it adds.
void MarkDrawn(Image* image) {
    if (image) {
        image->MarkChanged();
    }
}

} // namespace

// Draws after the first of a frame mostly go to the same targets. Each target was then activated and stamped
// for this frame already, and still has the image it had, which is marked as drawn again. Until the targets
// are bound anew, which the next draw hears of, the bindings hold them alive. A target that is paged out or
// disposed releases its image, and one made anew has a texture of another serial. Inline where the draw
// asks, so that a steady draw calls one function of ours less.
[[gnu::always_inline]] inline bool Device::SentTargetsStand() const {
    const SentTargets& sent = mSentTargets;
    if (sent.count < 0 || BindingsChanged(EBindings::Targets) || sent.frameStamp != Sys::FrameStamp()) {
        return false;
    }
    const auto stands = [&](int slot, const ObjectID& attached) __attribute__((always_inline)) {
        const Image* const image = sent.images[slot];
        return !image || (sent.owners[slot]->CurrentImage() == image && image->Texture().ID() == attached);
    };
    for (int i = 0; i < sent.count; ++i) {
        if (!stands(i, sent.attachments.colors[i])) {
            return false;
        }
    }
    return stands(kMaxTargets, sent.attachments.depth);
}

void Device::SendAttachments(Context& context, SentTargets& sent) {
    context.SetAttachments(sent.attachments);
    sent.context = context.Serial();
    sent.attachmentChanges = context.AttachmentChanges();
}

std::optional<vec2<int>> Device::ApplyTargets(Context& context) {
    if (SentTargetsStand()) {
        for (int i = 0; i < mSentTargets.count; ++i) {
            MarkDrawn(mSentTargets.images[i]);
        }
        MarkDrawn(mSentTargets.images[kMaxTargets]);
        // Another device on this context may have attached its own targets since.
        if (mSentTargets.context != context.Serial() ||
            mSentTargets.attachmentChanges != context.AttachmentChanges()) {
            SendAttachments(context, mSentTargets);
        }
        return mSentTargets.size;
    }
    SentTargets sent;
    std::optional<vec2<int>> size;
    unsigned layered = 0;
    bool hasFlatTarget = false;
    // A target without an image, or of another back-end, is asked again at the next draw.
    bool complete = true;
    const auto attach = [&](ATarget* target, int slot) {
        Image* const image = ImageOwner::ActiveImageOf(target);
        if (!image) {
            complete = complete && !target;
            return ObjectID();
        }
        sent.owners[slot] = ImageOwner::OwnerOf(target);
        sent.images[slot] = image;
        image->MarkChanged();
        size = image->Desc().size.xy();
        layered |= image->Desc().slices > 1 ? 1u << slot : 0;
        hasFlatTarget |= image->Desc().slices == 1;
        return image->Texture().ID();
    };
    Attachments& attachments = sent.attachments;
    for (int i = 0; i < TargetCount(); ++i) {
        attachments.colors[i] = attach(Target(i), i);
    }
    if (ATarget* const depth = DepthTarget()) {
        attachments.depth = attach(depth, kMaxTargets);
        attachments.hasStencil = AFormatConvertor::IsDepthStencilFormat(depth->Format());
    }
    // OpenGL takes layered attachments only if all are.
    attachments.firstSliceOnly = hasFlatTarget ? layered : 0;
    SendAttachments(context, sent);
    sent.count = complete && size ? TargetCount() : -1;
    sent.frameStamp = Sys::FrameStamp();
    sent.size = size.value_or(vec2<int>());
    mSentTargets = sent;
    return size;
}

void Device::ApplyStates(Context& context, const vec2<int>& targetSize) {
    constexpr EBindings kStateBindings = EBindings::RasterizerState | EBindings::DepthStencilState |
                                         EBindings::BlendState | EBindings::Viewport |
                                         EBindings::ScissorRect | EBindings::Targets;
    const EBindings changed = TakeChangedBindings();
    // Between draws of one device on one context, the states mostly stay as they were sent.
    const SentStates sent{context.Serial(), context.StateChanges(), targetSize,
                          Sys::FrontIsCounterClockwise()};
    if (!HasAny(changed, kStateBindings) && sent == mSentStates) {
        return;
    }
    if (HasAny(changed, EBindings::RasterizerState | EBindings::Targets)) {
        mRasterizer = RasterizerValues(*RasterizerState(), DepthBitsOf(DepthTarget()));
    }
    if (HasAny(changed, EBindings::DepthStencilState)) {
        mDepthStencil = DepthStencilValues(*DepthStencilState());
    }
    if (HasAny(changed, EBindings::BlendState)) {
        mBlend = BlendValues(*BlendState());
    }
    context.SetRasterizer(mRasterizer);
    context.SetDepthStencil(mDepthStencil);
    context.SetBlend(mBlend);
    context.SetFrontFace(sent.frontIsCounterClockwise);

    const _Box2 wholeTarget(0, 0, static_cast<float>(targetSize.x), static_cast<float>(targetSize.y));
    context.SetViewport(FromTopLeft(Viewport() ? *Viewport() : wholeTarget, targetSize.y));
    context.SetDepthRange(mBound.DepthRange);
    const bool scissors = mRasterizer.scissors && ScissorRect();
    context.SetScissor(scissors ? std::optional(FromTopLeft(*ScissorRect(), targetSize.y)) : std::nullopt);
    mSentStates = {context.Serial(), context.StateChanges(), targetSize, sent.frontIsCounterClockwise};
}

// This and the steps below run at every draw, and go inline where the draw calls them.
[[gnu::always_inline]] inline std::optional<bool> Device::GatherVertexStreams() {
    bool moved = false;
    const int count = BoundVertexBufferCount();
    for (int i = 0; i < count; ++i) {
        AVertexBuffer* const stream = mBound.VertexStreams[i].Get();
        const Buffer* const buffer = stream ? Buffer::ForDrawing(stream, mFoundStreams[i]) : nullptr;
        if (stream && !buffer) [[unlikely]] {
            return std::nullopt;
        }
        VertexStream found;
        if (buffer) {
            // The buffer's own start is asked only where the binding gave none.
            const std::optional<unsigned> offset = VertexStreamOffset(i);
            const Buffer::Found& known = mFoundStreams[i];
            found = {buffer->ID(), offset ? *offset : Buffer::StartOffsetOf(*stream, known),
                     Buffer::StrideOf(*stream, known)};
        }
        if (found != mStreams[i]) [[unlikely]] {
            mStreams[i] = found;
            moved = true;
        }
    }
    return moved;
}

void Device::ApplyVertexStreams(Context& context, const EffectPass& pass) {
    const int count = BoundVertexBufferCount();
    // A program's serial names its inputs.
    const VertexArrays& arrays = mVertexInputs.Match(pass.Program().ID().serial, pass.Inputs(),
                                                     BoundVertexFormat(), std::span(mStreams).first(count));
    // The same match sent to a context that no one has changed since is there still.
    const SentVertexArrays sent{context.Serial(), context.VertexArrayChanges(), mVertexInputs.Generation(),
                                pass.Inputs().size()};
    if (sent != mSentVertexArrays) {
        context.SetVertexArrays(arrays, sent.used);
        mSentVertexArrays = sent;
        mSentVertexArrays.changes = context.VertexArrayChanges();
    }
}

[[gnu::always_inline]] inline bool Device::ApplyIndices(PreparedDraw& draw) {
    AIndexBuffer* const indices = mBound.IndexBuffer.Get();
    if (!indices) {
        return true;
    }
    const Buffer* const buffer = Buffer::ForDrawing(indices, mFoundIndices);
    if (!buffer) [[unlikely]] {
        return false;
    }
    draw.context->SetIndexBuffer(buffer->ID());
    // The driver reads each index at the width of its type, which is what a range is measured in.
    const bool isShort = indices->HasShortIndex();
    draw.indexType = isShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    draw.indexSize = isShort ? sizeof(GLushort) : sizeof(GLuint);
    draw.indexBytes = buffer->SizeInBytes();
    return true;
}

// Asked after the pass, which may have made room for what it binds: a plain buffer that still stands, in one
// run of compares, answers the buffer to draw from.
[[gnu::always_inline]] inline const Buffer* Device::SteadyPlainIndices() const {
    const AIndexBuffer* const indices = mBound.IndexBuffer.Get();
    const Buffer::Found& found = mFoundIndices;
    return indices == found.plain && indices && Buffer::PlainStillFound(*indices, found, Buffer::EndedCount())
               ? found.buffer
               : nullptr;
}

// The bindings that the steps of a preparation read; those of textures and samplers the pass reads itself
// at every draw.
constexpr EBindings kPreparedBindings = EBindings::RasterizerState | EBindings::DepthStencilState |
                                        EBindings::BlendState | EBindings::Viewport | EBindings::ScissorRect |
                                        EBindings::Targets | EBindings::VertexFormat |
                                        EBindings::VertexBuffers | EBindings::IndexBuffer;

// Nothing that was bound has changed, and no one has changed the context since: the states, the
// attachments and the vertex arrays it holds are those that were sent, the vertex format reads as it was
// matched, and the targets are those of the frame. The front face is read where it is kept, without a call.
[[gnu::always_inline]] inline bool Device::PreparedStands(const Context& context, const EffectPass& pass,
                                                          EPrimitiveType type) const {
    const Prepared& last = mPrepared;
    return last.stands && !BindingsChanged(kPreparedBindings) && last.type == type &&
           last.program == pass.Program().ID().serial && last.contextStamp == context.Stamp() &&
           last.frontIsCounterClockwise == ObjModel::mFrontIsCCW &&
           mVertexInputs.FormatStands(BoundVertexFormat()) && SentTargetsStand();
}

bool Device::StreamStands(int i) const {
    const AVertexBuffer* const stream = mBound.VertexStreams[i].Get();
    const Buffer::Found& found = mFoundStreams[i];
    if (!stream) {
        return mStreams[i] == VertexStream();
    }
    if (!Buffer::StillFound(stream, found)) {
        return false;
    }
    const std::optional<unsigned> offset = VertexStreamOffset(i);
    const VertexStream& sent = mStreams[i];
    return sent.buffer == found.buffer->ID() &&
           sent.firstWord == (offset ? *offset : Buffer::StartOffsetOf(*stream, found)) &&
           sent.stride == Buffer::StrideOf(*stream, found);
}

// Each stream has the buffer that it was found with, none to send before a draw, and the layout that the last
// complete preparation matched. Nothing is changed by asking. A plain buffer, which most streams have, is
// checked in one run of compares. The indices are asked where they are handed on, after the pass, as a
// preparation that found only them changed would have asked them.
[[gnu::always_inline]] inline bool Device::StreamsStand() const {
    const std::uint64_t ended = Buffer::EndedCount();
    const int count = BoundVertexBufferCount();
    for (int i = 0; i < count; ++i) {
        const AVertexBuffer* const stream = mBound.VertexStreams[i].Get();
        const Buffer::Found& found = mFoundStreams[i];
        if (stream != found.plain || !stream) [[unlikely]] {
            if (!StreamStands(i)) {
                return false;
            }
            continue;
        }
        const auto& plain = static_cast<const VertexBuffer&>(*stream);
        if (!Buffer::PlainStillFound(plain, found, ended)) [[unlikely]] {
            return false;
        }
        const std::optional<unsigned>& offset = mBound.VertexStreamOffsets[i];
        const VertexStream& sent = mStreams[i];
        // An int for `|`, as in `PlainStillFound`.
        if (static_cast<int>(sent.buffer != found.buffer->ID()) |
            (sent.firstWord != (offset ? *offset : plain.StartOffset())) | (sent.stride != plain.Stride()))
            [[unlikely]] {
            return false;
        }
    }
    return true;
}

// Only the pass, which uploads what changed, and the buffers' own state are asked again: the indices after
// the pass, which may have made room for what it binds.
[[gnu::always_inline]] inline void Device::BindSteady(Context& context, EffectPass& pass) {
    if (mPrepared.mode == GL_PATCHES) [[unlikely]] {
        context.SetPatchSize(mPrepared.patchSize);
    }
    pass.Bind(context, mBound);
    for (int i = 0; i < mSentTargets.count; ++i) {
        MarkDrawn(mSentTargets.images[i]);
    }
    MarkDrawn(mSentTargets.images[kMaxTargets]);
    TakeChangedBindings();
}

std::optional<Device::PreparedDraw> Device::FinishSteady(Context& context) {
    PreparedDraw draw{&context, mPrepared.mode};
    if (!ApplyIndices(draw)) {
        mPrepared.stands = false;
        return std::nullopt;
    }
    return draw;
}

[[gnu::always_inline]] inline std::optional<Device::PreparedDraw> Device::PrepareSteady(Context& context,
                                                                                        EffectPass& pass) {
    BindSteady(context, pass);
    return FinishSteady(context);
}

// Most draws find all as the last one left it, which is asked first, without a change on the way.
[[gnu::always_inline]] inline std::optional<Device::PreparedDraw> Device::Prepare(EPrimitiveType type) {
    EffectPass* const pass = mPass;
    Context* const context = pass && mIsRunning ? Context::OfThisThread(*mDriver, mKnownContext) : nullptr;
    if (context && PreparedStands(*context, *pass, type) && StreamsStand()) [[likely]] {
        return PrepareSteady(*context, *pass);
    }
    return PrepareAgain(context, pass, type);
}

std::optional<Device::PreparedDraw> Device::PrepareAgain(Context* context, EffectPass* pass,
                                                         EPrimitiveType type) {
    const std::optional<bool> streamsMoved = context ? GatherVertexStreams() : std::nullopt;
    if (!streamsMoved) {
        mPrepared.stands = false;
        return std::nullopt;
    }
    if (*streamsMoved || !PreparedStands(*context, *pass, type)) {
        return PrepareAll(*context, *pass, type);
    }
    return PrepareSteady(*context, *pass);
}

std::optional<Device::PreparedDraw> Device::PrepareAll(Context& context, EffectPass& pass,
                                                       EPrimitiveType type) {
    mPrepared.stands = false;
    int patchSize = 0;
    const std::optional<GLenum> mode = ModeFor(type, pass, patchSize);
    if (!mode) {
        return std::nullopt;
    }
    if (*mode == GL_PATCHES) {
        context.SetPatchSize(patchSize);
    }
    ApplyVertexStreams(context, pass);
    pass.Bind(context, mBound);
    const std::optional<vec2<int>> targetSize = ApplyTargets(context);
    if (!targetSize) {
        return std::nullopt;
    }
    ApplyStates(context, *targetSize);

    PreparedDraw draw{&context, *mode};
    if (!ApplyIndices(draw)) {
        return std::nullopt;
    }
    mPrepared = {true,
                 pass.Program().ID().serial,
                 type,
                 *mode,
                 patchSize,
                 context.Stamp(),
                 mSentStates.frontIsCounterClockwise};
    return draw;
}

// Goes inline into both calls, so that a plain draw runs through one function of ours less.
[[gnu::always_inline]] inline bool Device::DrawElements(EPrimitiveType type, int instanceCount,
                                                        int firstElement, int primitiveCount,
                                                        int firstInstance) {
    if ((instanceCount | firstElement | primitiveCount | firstInstance) < 0) {
        return false;
    }
    // Counted in 64 bits, the elements of any count of primitives are exact, and need no division to be
    // held against what an int can number from the first.
    const auto [step, overlap] = LayoutFor(type);
    const std::int64_t elements = std::int64_t{primitiveCount} * step + overlap;
    if (primitiveCount > 0 && (step == 0 || elements > std::numeric_limits<int>::max() - firstElement)) {
        return false;
    }
    if (instanceCount == 0 || primitiveCount == 0) [[unlikely]] {
        return true;
    }
    const auto count = static_cast<GLsizei>(elements);
    // One instance from the first is what the plain calls draw, which the driver checks with less.
    const bool once = instanceCount == 1 && firstInstance == 0;
    const auto drawIndexed = [&](GLenum mode, GLenum indexType, int indexSize, std::size_t indexBytes)
        __attribute__((always_inline)) {
        if (static_cast<std::size_t>(firstElement + elements) * indexSize > indexBytes) {
            return false;
        }
        const auto* const offset =
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(firstElement) * indexSize);
        once ? glDrawElements(mode, count, indexType, offset)
             : glDrawElementsInstancedBaseInstance(mode, count, indexType, offset, instanceCount,
                                                   firstInstance);
        return true;
    };
    const auto run = [&](const std::optional<PreparedDraw>& draw) __attribute__((always_inline)) {
        if (!draw) {
            return false;
        }
        if (draw->indexType == GL_NONE) {
            once ? glDrawArrays(draw->mode, firstElement, count)
                 : glDrawArraysInstancedBaseInstance(draw->mode, firstElement, count, instanceCount,
                                                     firstInstance);
            return true;
        }
        return drawIndexed(draw->mode, draw->indexType, draw->indexSize, draw->indexBytes);
    };
    // As `Prepare`, with the draw of a steady preparation apart, where it is made at once: from a plain
    // index buffer straight on.
    EffectPass* const pass = mPass;
    Context* const context = pass && mIsRunning ? Context::OfThisThread(*mDriver, mKnownContext) : nullptr;
    if (context && PreparedStands(*context, *pass, type) && StreamsStand()) [[likely]] {
        BindSteady(*context, *pass);
        if (const Buffer* const indices = SteadyPlainIndices()) [[likely]] {
            context->SetIndexBuffer(indices->ID());
            // As `ApplyIndices` notes them.
            const bool isShort = mBound.IndexBuffer->HasShortIndex();
            return drawIndexed(mPrepared.mode, isShort ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                               isShort ? sizeof(GLushort) : sizeof(GLuint), indices->SizeInBytes());
        }
        return run(FinishSteady(*context));
    }
    return run(PrepareAgain(context, pass, type));
}

bool Device::Draw(EPrimitiveType type, int firstElement, int primitiveCount) {
    return DrawElements(type, 1, firstElement, primitiveCount, 0);
}

bool Device::DrawInstanced(EPrimitiveType type, int instanceCount, int firstElement, int primitiveCount,
                           int firstInstance) {
    return DrawElements(type, instanceCount, firstElement, primitiveCount, firstInstance);
}

void Device::PreparedDraw::RunIndirect(bool indexed, std::size_t byteOffset, int count) const {
    const auto* const records = reinterpret_cast<const void*>(byteOffset);
    constexpr GLsizei kTightlyPacked = 0;
    if (!indexed) {
        glMultiDrawArraysIndirect(mode, records, count, kTightlyPacked);
    } else if (indexType != GL_NONE) {
        glMultiDrawElementsIndirect(mode, indexType, records, count, kTightlyPacked);
    }
}

// The records have the layout of OpenGL's indirect commands, the only ones that carry a start instance.
void Device::DrawMulti(EPrimitiveType type, AMultiDrawInventory* inventory, int first, int count) {
    const std::optional<PreparedDraw> draw = HasDraws(inventory, first, count) ? Prepare(type) : std::nullopt;
    if (!draw) {
        return;
    }
    const std::size_t stride = inventory->StrideBytes();
    const auto* const records = reinterpret_cast<const std::byte*>(inventory->Data());
    draw->context->SetIndirectRecords({records + first * stride, count * stride});
    draw->RunIndirect(inventory->Indexed(), 0, count);
}

void Device::DrawMultiIndirect(EPrimitiveType type, AMultiDrawIndirectInventory* inventory, int first,
                               int count) {
    const std::optional<PreparedDraw> draw = HasDraws(inventory, first, count) ? Prepare(type) : std::nullopt;
    if (!draw) {
        return;
    }
    const bool indexed = inventory->Indexed();
    const AutoPtr<AVertexBuffer> records =
        indexed ? inventory->SafeIndexedDrawArgBuffer() : inventory->SafeDrawArgBuffer();
    const Buffer* const buffer = Buffer::ForDrawing(records);
    const std::size_t stride = inventory->StrideBytes();
    if (buffer && (first + count) * stride <= buffer->SizeInBytes()) {
        draw->context->SetIndirectBuffer(buffer->ID());
        draw->RunIndirect(indexed, first * stride, count);
    }
}

void Device::ClearTargets(EClearFlags what, const vec4<float>& color, float depth, std::uint8_t stencil) {
    Context* const context = mIsRunning ? Context::OfThisThread(*mDriver) : nullptr;
    if (!context || !ApplyTargets(*context)) {
        return;
    }
    context->PrepareToClear();
    for (int i = 0; HasAny(what, EClearFlags::Color) && i < TargetCount(); ++i) {
        if (const Image* const image = ImageOwner::ActiveImageOf(Target(i))) {
            ClearColor(i, *image->Desc().format, color);
        }
    }
    glClearDepthf(depth);
    glClearStencil(stencil);
    glClear((HasAny(what, EClearFlags::Depth) ? GL_DEPTH_BUFFER_BIT : 0) |
            (HasAny(what, EClearFlags::Stencil) ? GL_STENCIL_BUFFER_BIT : 0));
}

} // namespace Vyr::Devices::OpenGL
