/*
 * Keeps one EGL context per thread and filters the OpenGL calls made through it. A caller asks
 * `OfThisThread`, which makes the context on first use or makes it current again, and then hands
 * it values. The setters compare them with what the context was last told and send only
 * differences. Changes of state, attachments and vertex arrays also raise counters and renew a
 * stamp, by which a device can tell whether its own settings still hold. The setters address
 * whatever context is current, so they are for the owning thread, after `OfThisThread` has
 * answered.
 */
#include "opengl/native/Context.h"

#include <algorithm>
#include <cmath>

namespace Vyr::Devices::OpenGL {
namespace {

// The plain handle stays readable while the thread's other objects are destroyed, which may release
// resources. Both plain values lie together, so that one look-up finds them both.
struct ThisThread {
    // Set in the constructor and cleared only at the end of the destructor, so that a
    // `ResourceScope` opened during either can recognise the context as the thread's own.
    EGLContext handle = EGL_NO_CONTEXT;
    Context* context = nullptr; ///< The one that `tContext` owns.
};
thread_local ThisThread tThis;
// Runs `~Context` on the owning thread, at its end or in `ReleaseThisThreads`.
thread_local std::unique_ptr<Context> tContext;

std::atomic<std::uint64_t> gStamps = 0;

// The first stamp is 1, so 0 is free to mean none. Relaxed order is enough: stamps have to differ,
// not to order other memory.
std::uint64_t NewStamp() {
    return gStamps.fetch_add(1, std::memory_order_relaxed) + 1;
}

/// Records a value, and answers whether it is a new one.
template <class Known, class Value>
bool Changes(Known& known, const Value& value) {
    // An empty optional differs from every plain value, so the first value set is sent whatever it
    // is.
    if (known == value) {
        return false;
    }
    known = value;
    return true;
}

// Clamps first, because a huge float would not fit a `GLint`. Two clamped edges lie at most
// 33554432 apart, so their difference fits as well.
GLint ToPixel(float coordinate) {
    constexpr float kBeyondAnyTarget = 1 << 24;
    return static_cast<GLint>(std::lround(std::clamp(coordinate, -kBeyondAnyTarget, kBeyondAnyTarget)));
}

} // namespace

Context* Context::OfThisThread(Driver& driver) {
    if (!ThisThreadHasOne()) {
        const EGLContext handle = driver.NewContext();
        if (handle == EGL_NO_CONTEXT) {
            return nullptr;
        }
        // The constructor calls OpenGL, so the new context has to be current before it runs.
        if (!MakeCurrent(driver, handle)) {
            eglDestroyContext(driver.Display(), handle);
            return nullptr;
        }
        tContext.reset(new Context(driver, handle));
        tThis.context = tContext.get();
        return Ready(driver, tThis.context);
    }
    // The constructor records the handle before the pointer is set here, so a call from inside it
    // gets null and not a second context.
    Context* const context = tThis.context;
    return context ? context->MadeCurrent(driver) : nullptr;
}

std::atomic<std::uint64_t> Context::sEnded = 0;

Context* Context::Find(Driver& driver, Known& known) {
    const void* const thread = __builtin_thread_pointer();
    // Read first, so that a context that ends from here on is seen at the next call.
    const std::uint64_t ended = sEnded.load(std::memory_order_acquire);
    Context* const context = OfThisThread(driver);
    // On failure the noted thread is null, which matches no running thread, so the next call comes
    // here again. When a context ends on another thread, the count no longer fits and this thread
    // looks itself up once more. That matters because a new thread may get the thread pointer of
    // an ended one, whose noted context is gone.
    known = context ? Known{thread, context, ended} : Known{};
    return context;
}

// A host may have made a context of its own current since.
Context* Context::MadeCurrentAgain(const Driver& driver) {
    // EGL is asked first because the mark also differs when only the debug callback was replaced;
    // the context then needs no second binding.
    if (eglGetCurrentContext() != mContext && !MakeCurrent(driver, mContext)) {
        return nullptr;
    }
    return Ready(driver, this);
}

bool Context::ThisThreadHasOne() {
    return tThis.handle != EGL_NO_CONTEXT;
}

// Without the first test, a thread that has no context and none current would count as using its
// own.
bool Context::IsThisThreads(EGLContext context) {
    return context != EGL_NO_CONTEXT && context == tThis.handle;
}

void Context::ReleaseThisThreads() {
    if (ThisThreadHasOne()) {
        tContext.reset();
    }
}

Context::Context(Driver& driver, EGLContext context)
    : mDriver(driver.shared_from_this()),
      mContext(context),
      mIndirectBuffer(SharedObject::NewBuffer(driver)),
      mStamp(NewStamp()) {
    tThis.handle = context;
    glCreateFramebuffers(1, &mFramebuffer);
    // Bound once; `SetAttachments` later changes the framebuffer by name, as `SetVertexArrays`
    // does the vertex array.
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glCreateVertexArrays(1, &mVertexArray);
    glBindVertexArray(mVertexArray);
    // As on the other back-ends.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glEnable(GL_TEXTURE_CUBE_MAP_SEAMLESS);
    // Dithering is on in a new context.
    glDisable(GL_DITHER);
    // Without a callback and with debug output off, as a new context has it, this only marks the context. The
    // first read finds the entry point while a context is current.
    glDebugMessageCallback(nullptr, this);
    MarkOfCurrentContext();
}

// The framebuffer and the vertex array are the context's own and go with it.
Context::~Context() {
    {
        // If another context is current, the scope borrows the driver's. Samplers and buffers
        // belong to the share group, so they can be deleted from there.
        const ResourceScope scope(*mDriver);
        for (const auto& [values, sampler] : mSamplers) {
            glDeleteSamplers(1, &sampler);
        }
        mIndirectBuffer = {};
        glFinish();
    }
    // EGL puts off destroying a context that is still current, so it is unbound first. A context
    // of the host's stays current.
    if (eglGetCurrentContext() == mContext) {
        eglMakeCurrent(mDriver->Display(), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    eglDestroyContext(mDriver->Display(), mContext);
    tThis = {};
    // Pairs with the acquiring loads in `OfThisThread` and `Find`.
    sEnded.fetch_add(1, std::memory_order_release);
}

void Context::SetRasterizer(const RasterizerValues& values) {
    if (Changes(mRasterizer, values)) {
        CountChange(mStateChanges);
        values.Apply();
    }
}

void Context::SetDepthStencil(const DepthStencilValues& values) {
    if (Changes(mDepthStencil, values)) {
        CountChange(mStateChanges);
        values.Apply();
    }
}

void Context::SetBlend(const BlendValues& values) {
    if (Changes(mBlend, values)) {
        CountChange(mStateChanges);
        values.Apply();
    }
}

void Context::SetFrontFace(bool counterClockwise) {
    if (Changes(mFrontIsCounterClockwise, counterClockwise)) {
        CountChange(mStateChanges);
        glFrontFace(counterClockwise ? GL_CCW : GL_CW);
    }
}

void Context::SetViewport(const Rectangle& viewport) {
    if (Changes(mViewport, viewport)) {
        CountChange(mStateChanges);
        glViewportIndexedf(0, viewport.x, viewport.y, viewport.width, viewport.height);
    }
}

void Context::SetDepthRange(const std::array<float, 2>& range) {
    if (Changes(mDepthRange, range)) {
        CountChange(mStateChanges);
        glDepthRangef(range[0], range[1]);
    }
}

void Context::SetScissor(const std::optional<Rectangle>& rectangle) {
    if (!Changes(mScissor, rectangle)) {
        return;
    }
    CountChange(mStateChanges);
    SetEnabled(GL_SCISSOR_TEST, rectangle.has_value());
    if (rectangle) {
        // Rounds both edges and takes the size from them, so that neighbours neither overlap nor
        // leave a gap. With x = 10.6 and width = 10.2 the edges are 11 and 21, the width is 10,
        // and a rectangle that starts at 20.8 begins at 21.
        const GLint left = ToPixel(rectangle->x);
        const GLint bottom = ToPixel(rectangle->y);
        glScissor(left, bottom, ToPixel(rectangle->x + rectangle->width) - left,
                  ToPixel(rectangle->y + rectangle->height) - bottom);
    }
}

void Context::SetAttachments(const Attachments& attachments) {
    if (!Changes(mAttachments, attachments)) {
        return;
    }
    CountChange(mAttachmentChanges);
    std::array<GLenum, kMaxTargets> drawBuffers{};
    for (int i = 0; i < kMaxTargets; ++i) {
        Attach(GL_COLOR_ATTACHMENT0 + i, attachments.colors[i], attachments.firstSliceOnly >> i & 1);
        // A gap keeps its place as `GL_NONE`, so that shader output i still goes to colour
        // attachment i.
        drawBuffers[i] = attachments.colors[i].name ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    }
    glNamedFramebufferDrawBuffers(mFramebuffer, kMaxTargets, drawBuffers.data());
    const bool firstSliceOnly = attachments.firstSliceOnly >> kMaxTargets & 1;
    Attach(GL_DEPTH_ATTACHMENT, attachments.depth, firstSliceOnly);
    // The empty ID detaches a stencil that an earlier set of attachments left behind.
    Attach(GL_STENCIL_ATTACHMENT, attachments.hasStencil ? attachments.depth : ObjectID(), firstSliceOnly);
}

// The plain call attaches every slice of an array texture as layers, and with name 0 detaches.
// Either way it is mip level 0.
void Context::Attach(GLenum attachment, ObjectID image, bool firstSliceOnly) const {
    if (firstSliceOnly && image.name) {
        glNamedFramebufferTextureLayer(mFramebuffer, attachment, image.name, 0, 0);
    } else {
        glNamedFramebufferTexture(mFramebuffer, attachment, image.name, 0);
    }
}

// Goes through the setters, so the changes are counted and a device notices that its own state is
// no longer set.
void Context::PrepareToClear() {
    SetScissor(std::nullopt);
    SetBlend({});
    SetDepthStencil({});
}

void Context::ChangeClipDistanceCount(int count) {
    mClipDistanceCount = count;
    // A count of 3 turns on distances 0 to 2 and turns off 3 to 7.
    for (int i = 0; i < kMaxClipDistances; ++i) {
        SetEnabled(GL_CLIP_DISTANCE0 + i, i < count);
    }
}

void Context::ChangePointSizeFromProgram(bool fromProgram) {
    mPointSizeFromProgram = fromProgram;
    SetEnabled(GL_PROGRAM_POINT_SIZE, fromProgram);
}

void Context::ChangePatchSize(int controlPoints) {
    // The record starts at 0, which is no valid patch size, so the first one is always sent.
    mPatchSize = controlPoints;
    glPatchParameteri(GL_PATCH_VERTICES, controlPoints);
}

void Context::SetTexture(int unit, ObjectID texture, const SamplerValues& sampler) {
    if (unit >= std::ssize(mTextureUnits)) {
        mTextureUnits.resize(unit + 1);
    }
    TextureUnit& bound = mTextureUnits[unit];
    if (Changes(bound.texture, texture)) {
        // A unit holds one texture of each target. Unbinding all keeps an old one from being read in place of
        // none.
        glBindTextureUnit(unit, 0);
        glBindTextureUnit(unit, texture.name);
    }
    if (Changes(bound.sampler, sampler)) {
        // The unit already records the new values, so `SamplerFor` may find its former sampler
        // idle and delete it. OpenGL then unbinds that one, and this call binds the successor.
        glBindSampler(unit, SamplerFor(sampler));
    }
}

GLuint Context::SamplerFor(const SamplerValues& values) {
    // Programs use a handful of samplers. The limit is for one that animates a value.
    constexpr std::size_t kMaxSamplers = 256;
    const auto known = std::ranges::find(mSamplers, values, &decltype(mSamplers)::value_type::first);
    if (known != mSamplers.end()) {
        return known->second;
    }
    if (mSamplers.size() >= kMaxSamplers) {
        // Drops only samplers that no unit records. If all are in use, none goes and the list
        // grows past the limit.
        std::erase_if(mSamplers, [this](const auto& entry) {
            const bool isIdle =
                std::ranges::find(mTextureUnits, entry.first, &TextureUnit::sampler) == mTextureUnits.end();
            if (isIdle) {
                glDeleteSamplers(1, &entry.second);
            }
            return isIdle;
        });
    }
    GLuint sampler = 0;
    glCreateSamplers(1, &sampler);
    values.ApplyTo(sampler);
    mSamplers.emplace_back(values, sampler);
    return sampler;
}

void Context::SetVertexArrays(const VertexArrays& arrays, std::size_t used) {
    used = std::min(used, arrays.size());
    const VertexArray none;
    std::uint64_t changes = used != mVertexArraysInUse;
    // Runs to the larger count, so that inputs no longer used are reset to `none`. Going from 4
    // inputs to 2 counts one change for the number and one for each of the two dropped inputs that
    // had held something.
    for (GLuint input = 0; input < std::max(used, mVertexArraysInUse); ++input) {
        const VertexArray& array = input < used ? arrays[input] : none;
        if (array != mVertexArrays[input]) {
            SetVertexArray(input, array);
            ++changes;
        }
    }
    if (changes > 0) {
        CountChange(mVertexArrayChanges, changes);
    }
    mVertexArraysInUse = used;
}

void Context::CountChange(std::uint64_t& count, std::uint64_t changes) {
    count += changes;
    mStamp = NewStamp();
}

// Each input has the buffer binding of its own number, as it is in a new vertex array object.
void Context::SetVertexArray(GLuint input, const VertexArray& array) {
    const VertexArray old = std::exchange(mVertexArrays[input], array);
    glVertexArrayVertexBuffer(mVertexArray, input, array.buffer.name, array.offset, array.stride);
    if (array.divisor != old.divisor) {
        glVertexArrayBindingDivisor(mVertexArray, input, array.divisor);
    }
    if (!array.buffer.name) {
        glDisableVertexArrayAttrib(mVertexArray, input);
        return;
    }
    // The format may be skipped only if the old array had a buffer. Without one, its encoding was
    // recorded but never sent, and the input was disabled.
    if (old.buffer.name && array.encoding == old.encoding) {
        return;
    }
    glEnableVertexArrayAttrib(mVertexArray, input);
    const auto [size, type, normalized, staysInteger] = array.encoding;
    // The first call hands integers to the shader as integers, the second converts them to float.
    if (staysInteger) {
        glVertexArrayAttribIFormat(mVertexArray, input, size, type, 0);
    } else {
        glVertexArrayAttribFormat(mVertexArray, input, size, type, normalized, 0);
    }
}

void Context::SetIndirectBuffer(ObjectID buffer) {
    if (Changes(mBoundIndirectBuffer, buffer)) {
        glBindBuffer(GL_DRAW_INDIRECT_BUFFER, buffer.name);
    }
}

void Context::SetIndirectRecords(std::span<const std::byte> records) {
    // Gives the buffer new storage, so draws already issued keep the records that they were given.
    // Its ID stays the same, so repeated uploads do not bind it again.
    glNamedBufferData(mIndirectBuffer.Name(), std::ssize(records), records.data(), GL_STREAM_DRAW);
    SetIndirectBuffer(mIndirectBuffer.ID());
}

} // namespace Vyr::Devices::OpenGL
