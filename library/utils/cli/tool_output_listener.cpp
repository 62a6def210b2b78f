/*
 * Registers the callback on the drop channel's output list or its error list at construction, and
 * removes it from that same list on destruction, using the stream and id kept from registration.
 */
#include "library/utils/cli/tool_output_listener.h"

ToolOutputListener::ToolOutputListener(Stream stream, DropChannel::OutputCallback callback)
    : _stream(stream),
      _id(stream == Stream::output ? dropChannel().addCliOutputCallback(std::move(callback))
                                   : dropChannel().addCliErrorCallback(std::move(callback)))
{
}

ToolOutputListener::~ToolOutputListener()
{
    // The stream kept from construction picks the list the id was registered with.
    if (_stream == Stream::output)
        dropChannel().removeCliOutputCallback(_id);
    else
        dropChannel().removeCliErrorCallback(_id);
}
