/*
 * Installs itself as ObjModel's message handler and puts the previous one back at the end, so logs
 * must end in the reverse order of their making.
 */
#include "support/Messages.h"

#include "vyr/objects/KString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace Vyr::Test {

using Objects::ObjModel;

MessageLog::MessageLog() : mPrevious(ObjModel::MessageHandler()) {
    ObjModel::MessageHandler(this);
}

MessageLog::~MessageLog() {
    ObjModel::MessageHandler(mPrevious);
    for (const std::string& message : Take()) {
        ADD_FAILURE() << "Unexpected message: " << message;
    }
}

std::vector<std::string> MessageLog::Take() {
    const std::lock_guard lock(mMutex);
    // Leaves the list empty, so the destructor reports only what no test took.
    return std::exchange(mMessages, {});
}

void MessageLog::Tolerate(std::string start) {
    const std::lock_guard lock(mMutex);
    mTolerated.push_back(std::move(start));
}

void MessageLog::OnMessage(const Message& message) {
    // The text is made before the lock is taken, so the mutex covers only the two lists.
    std::string text = Objects::ToUtf8(Describe(message));
    const std::lock_guard lock(mMutex);
    if (std::ranges::none_of(mTolerated,
                             [&text](const std::string& start) { return text.starts_with(start); })) {
        mMessages.push_back(std::move(text));
    }
}

} // namespace Vyr::Test
