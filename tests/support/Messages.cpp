#include "support/Messages.h"

#include "vyr/objects/KString.h"

#include <gtest/gtest.h>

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
    return std::exchange(mMessages, {});
}

void MessageLog::OnMessage(const Message& message) {
    const std::lock_guard lock(mMutex);
    mMessages.push_back(Objects::ToUtf8(Describe(message)));
}

} // namespace Vyr::Test
