#pragma once

#include "vyr/objects/ObjModel.h"

#include <mutex>
#include <string>
#include <vector>

namespace Vyr::Test {

/// Collects the system's errors and warnings while it lives, and fails the test for each that was not taken.
class MessageLog : private Objects::IMessageHandler {
public:
    MessageLog();
    ~MessageLog() override;

    /// The messages since the last call, each with its arguments.
    std::vector<std::string> Take();

    /// Messages that begin so are neither kept nor a failure.
    void Tolerate(std::string start);

private:
    void OnMessage(const Message& message) override;

    Objects::IMessageHandler* mPrevious;
    std::mutex mMutex;
    std::vector<std::string> mMessages;
    std::vector<std::string> mTolerated;
};

} // namespace Vyr::Test
