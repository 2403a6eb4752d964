#pragma once

#include "opengl/native/SharedObject.h"
#include "opengl/native/States.h"

#include <atomic>
#include <optional>
#include <span>
#include <vector>

namespace Vyr::Devices::OpenGL {

/// What every OpenGL 4.5 driver has.
inline constexpr int kMaxVertexInputs = 16;
inline constexpr int kMaxClipDistances = 8;

/// In pixels from the bottom left.
struct Rectangle {
    float x = 0, y = 0, width = 0, height = 0;

    bool operator==(const Rectangle&) const = default;
};

struct Attachments {
    std::array<ObjectID, kMaxTargets> colors;
    ObjectID depth;
    bool hasStencil = false;
    /// One bit for each colour attachment, and the next for depth: only its first slice is to be attached.
    unsigned firstSliceOnly = 0;

    bool operator==(const Attachments&) const = default;
};

struct VertexEncoding {
    GLint size = 0;
    GLenum type = GL_FLOAT;
    bool normalized = false;
    bool staysInteger = false;

    bool operator==(const VertexEncoding&) const = default;
};

/// Where one input of the vertex stage comes from. Without a buffer it reads (0, 0, 0, 1).
struct VertexArray {
    ObjectID buffer;
    GLintptr offset = 0;
    GLsizei stride = 0;
    GLuint divisor = 0;
    VertexEncoding encoding;

    bool operator==(const VertexArray&) const = default;
};
using VertexArrays = std::array<VertexArray, kMaxVertexInputs>;

/// The context in which one thread draws, with whichever device. It remembers what it has been told, and a
/// setter calls OpenGL only for a change.
class Context {
public:
    /// The calling thread's context, made on first use, and current; null when it cannot be made.
    static Context* OfThisThread(Driver& driver);
    /// What a caller keeps of the context that it was given last.
    struct Known {
        /// The thread pointer of the thread that was given it: no two live threads have the same, and it is
        /// read without a call.
        const void* thread = nullptr;
        Context* context = nullptr;
        std::uint64_t ended = 0; ///< The count of contexts that had ended before.
    };
    /// `OfThisThread` for a caller that mostly asks on the same thread: while no context has ended since,
    /// the one that it was last given on this thread is still the thread's own. A thread is noted only with
    /// a context.
    static Context* OfThisThread(Driver& driver, Known& known) {
        if (known.thread == __builtin_thread_pointer() &&
            known.ended == sEnded.load(std::memory_order_acquire)) [[likely]] {
            return known.context->MadeCurrent(driver);
        }
        return Find(driver, known);
    }
    static bool ThisThreadHasOne();
    static bool IsThisThreads(EGLContext context);
    /// Otherwise the context goes when its thread ends.
    static void ReleaseThisThreads();

    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;
    ~Context();

    EGLContext Handle() const { return mContext; }
    /// Never the same for two contexts. Queries are not shared, and remember by it where they belong.
    std::uint64_t Serial() const { return mIndirectBuffer.ID().serial; }

    /// Rises with every change that the setters from here to `SetScissor` make.
    std::uint64_t StateChanges() const { return mStateChanges; }
    void SetRasterizer(const RasterizerValues& values);
    void SetDepthStencil(const DepthStencilValues& values);
    void SetBlend(const BlendValues& values);
    void SetFrontFace(bool counterClockwise);
    void SetViewport(const Rectangle& viewport);
    void SetDepthRange(const std::array<float, 2>& range);
    void SetScissor(const std::optional<Rectangle>& rectangle);
    void SetAttachments(const Attachments& attachments);
    /// Rises with every change of the attachments, and `VertexArrayChanges` with every change that
    /// `SetVertexArrays` makes. A device that finds them as it left them knows that the context still holds
    /// what it sent, whichever devices drew on the context in between.
    std::uint64_t AttachmentChanges() const { return mAttachmentChanges; }
    std::uint64_t VertexArrayChanges() const { return mVertexArrayChanges; }
    /// Never the same for two contexts, nor for one context before and after a change that any of the three
    /// counts counts.
    std::uint64_t Stamp() const { return mStamp; }
    /// Lifts all that would keep a clear from reaching every bit of the attachments.
    void PrepareToClear();

    void SetProgram(ObjectID program) {
        if (mProgram != program) {
            mProgram = program;
            glUseProgram(program.name);
        }
    }
    // A pass sets these at every draw, and they mostly stay as they were: only a change leaves the header.
    void SetClipDistanceCount(int count) {
        if (mClipDistanceCount != count) {
            ChangeClipDistanceCount(count);
        }
    }
    void SetPointSizeFromProgram(bool fromProgram) {
        if (mPointSizeFromProgram != fromProgram) {
            ChangePointSizeFromProgram(fromProgram);
        }
    }
    void SetPatchSize(int controlPoints) {
        if (mPatchSize != controlPoints) {
            ChangePatchSize(controlPoints);
        }
    }
    void SetTexture(int unit, ObjectID texture, const SamplerValues& sampler);

    /// The inputs past the first `used` read nothing.
    void SetVertexArrays(const VertexArrays& arrays, std::size_t used);
    [[gnu::always_inline]] void SetIndexBuffer(ObjectID buffer) {
        if (mIndexBuffer != buffer) {
            mIndexBuffer = buffer;
            glVertexArrayElementBuffer(mVertexArray, buffer.name);
        }
    }
    void SetIndirectBuffer(ObjectID buffer);
    /// Uploads draw records and makes them the indirect buffer.
    void SetIndirectRecords(std::span<const std::byte> records);

private:
    struct TextureUnit {
        ObjectID texture;
        std::optional<SamplerValues> sampler;
    };

    /// Rises as each context ends.
    static std::atomic<std::uint64_t> sEnded;

    Context(Driver& driver, EGLContext context);
    /// `OfThisThread`, noted in `known`.
    static Context* Find(Driver& driver, Known& known);
    /// The current context of the calling thread, with the driver's debug output.
    static Context* Ready(const Driver& driver, Context* context) {
        driver.UpdateDebugOutput(context->mReportsErrors, context);
        return context;
    }
    /// This context, the calling thread's own, made current again if another is; null if it cannot be.
    Context* MadeCurrent(const Driver& driver) {
        if (MarkOfCurrentContext() == this) [[likely]] {
            return Ready(driver, this);
        }
        return MadeCurrentAgain(driver);
    }
    /// `MadeCurrent` where this context's mark is not the current one's.
    Context* MadeCurrentAgain(const Driver& driver);
    /// The debug callback's user pointer in the current context, where each context of ours keeps its own
    /// address. Reading it takes no system call, unlike asking EGL which context is current, and it sees a
    /// context of any window system.
    static const void* MarkOfCurrentContext() {
        void* mark = nullptr;
        glGetPointerv(GL_DEBUG_CALLBACK_USER_PARAM, &mark);
        return mark;
    }

    void ChangeClipDistanceCount(int count);
    void ChangePointSizeFromProgram(bool fromProgram);
    void ChangePatchSize(int controlPoints);
    void Attach(GLenum attachment, ObjectID image, bool firstSliceOnly) const;
    void SetVertexArray(GLuint input, const VertexArray& array);
    /// Counts a change in `count`, and gives the context a new stamp.
    void CountChange(std::uint64_t& count, std::uint64_t changes = 1);
    GLuint SamplerFor(const SamplerValues& values);

    std::shared_ptr<Driver> mDriver;
    EGLContext mContext;
    bool mReportsErrors = false;
    GLuint mFramebuffer = 0;
    GLuint mVertexArray = 0;
    SharedObject mIndirectBuffer;
    std::vector<std::pair<SamplerValues, GLuint>> mSamplers;

    // What OpenGL has been told. An empty value is not known; the others start as a new context has them.
    std::optional<RasterizerValues> mRasterizer;
    std::optional<DepthStencilValues> mDepthStencil;
    std::optional<BlendValues> mBlend;
    bool mFrontIsCounterClockwise = true;
    std::optional<Rectangle> mViewport;
    std::array<float, 2> mDepthRange = {0.0f, 1.0f};
    std::optional<Rectangle> mScissor;
    std::optional<Attachments> mAttachments;
    std::uint64_t mStamp;
    std::uint64_t mStateChanges = 0;
    std::uint64_t mAttachmentChanges = 0;
    std::uint64_t mVertexArrayChanges = 0;
    ObjectID mProgram;
    int mClipDistanceCount = 0;
    bool mPointSizeFromProgram = false;
    int mPatchSize = 0;
    std::vector<TextureUnit> mTextureUnits;
    VertexArrays mVertexArrays;
    std::size_t mVertexArraysInUse = 0; ///< Those past it read nothing.
    ObjectID mIndexBuffer;
    ObjectID mBoundIndirectBuffer;
};

} // namespace Vyr::Devices::OpenGL
