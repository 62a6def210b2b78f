#pragma once

#include "library/utils/drop_channel.h"

// Hands every piece of a tool's standard output to `callback` for as long as it exists, so the listener goes away
// when a run ends, whether it succeeded or failed.
class OutputListening
{
public:
    explicit OutputListening(DropChannel::OutputCallback callback)
        : _id(dropChannel().addCliOutputCallback(std::move(callback)))
    {
    }
    ~OutputListening() { dropChannel().removeCliOutputCallback(_id); }
    OutputListening(const OutputListening &) = delete;
    OutputListening &operator=(const OutputListening &) = delete;

private:
    DropChannel::CallbackId _id;
};
