#pragma once

#include "library/utils/drop_channel.h"

// Hands the running tools' output to `callback` for as long as it exists: an operation keeps one across its run
// so that the listener goes whether the run succeeds, fails or is cancelled.
class ToolOutputListener
{
public:
    enum class Stream { output, error };

    ToolOutputListener(Stream stream, DropChannel::OutputCallback callback);
    ~ToolOutputListener();
    ToolOutputListener(const ToolOutputListener &) = delete;
    ToolOutputListener &operator=(const ToolOutputListener &) = delete;

private:
    Stream _stream;
    DropChannel::CallbackId _id;
};
