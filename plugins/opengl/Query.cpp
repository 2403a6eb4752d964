/*
 * Counts samples with an OpenGL query object that Begin makes on first use in a context. Begin
 * stores the context's serial beside the name, and the other calls touch the query only where that
 * serial matches. Result refuses a running query, so the order is Begin, End, Result.
 */
#include "opengl/Query.h"

#include <cstring>

namespace Vyr::Devices::OpenGL {

OcclusionQuery::OcclusionQuery(AVirtualDevice& device, Driver& driver)
    : ADeviceQuery(&device), mDriver(driver.shared_from_this()) {
    State(EResourceState::Valid);
}

bool OcclusionQuery::IsInThisThreadsContext() const {
    if (mName == 0 || !Context::ThisThreadHasOne()) {
        return false;
    }
    const Context* const context = Context::OfThisThread(*mDriver);
    return context && context->Serial() == mContextSerial;
}

bool OcclusionQuery::Begin() {
    const Context* const context = Context::OfThisThread(*mDriver);
    if (!context) {
        return false;
    }
    GLint running = 0;
    glGetQueryiv(GL_SAMPLES_PASSED, GL_CURRENT_QUERY, &running);
    if (running != 0) {
        return false;
    }
    // A name from another context means nothing here, so a new query is made; in the same context
    // the old one is reused.
    if (!IsInThisThreadsContext()) {
        glCreateQueries(GL_SAMPLES_PASSED, 1, &mName);
        mContextSerial = context->Serial();
    }
    glBeginQuery(GL_SAMPLES_PASSED, mName);
    mIsRunning = true;
    return true;
}

bool OcclusionQuery::End() {
    if (!mIsRunning || !IsInThisThreadsContext()) {
        return false;
    }
    glEndQuery(GL_SAMPLES_PASSED);
    mIsRunning = false;
    return true;
}

bool OcclusionQuery::Result(void* result, int size, bool flush) {
    GLuint samples = 0;
    if (!result || size < static_cast<int>(sizeof samples) || mIsRunning || !IsInThisThreadsContext()) {
        return false;
    }
    GLuint isAvailable = flush; // asking for the result waits for it
    if (!flush) {
        glGetQueryObjectuiv(mName, GL_QUERY_RESULT_AVAILABLE, &isAvailable);
    }
    // While the count is not ready, `result` stays untouched and the answer is false, so the
    // caller can ask again.
    if (isAvailable) {
        glGetQueryObjectuiv(mName, GL_QUERY_RESULT, &samples);
        std::memcpy(result, &samples, sizeof samples);
    }
    return isAvailable;
}

bool OcclusionQuery::OnDeviceDispose() {
    Release();
    return true;
}

// A query that another thread releases goes with its context.
void OcclusionQuery::Release() {
    if (IsInThisThreadsContext()) {
        // Does nothing unless the query runs. Deleting a running one would leave it active, and
        // Begin would find the target occupied.
        End();
        glDeleteQueries(1, &mName);
    }
    mName = 0;
    mIsRunning = false;
}

} // namespace Vyr::Devices::OpenGL
