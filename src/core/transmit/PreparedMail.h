#pragma once
// One record's mail as the send loop hands it around: built, and perhaps already written ahead of its turn.

#include "compose/ComposedMessage.h"
#include "compose/MessageInput.h"

#include <exception>
#include <string>

namespace corvane::transmit {

/// One record's mail, made ahead of its turn or just before it. Owned by the send loop until it has gone.
struct PreparedMail {
    compose::MessageInput input;
    compose::ComposedMessage message;
    std::string bytes;             ///< the message as written ahead of its turn
    std::exception_ptr writeError; ///< why writing it ahead failed (raised again when it is sent)
    bool written = false;          ///< `bytes` holds the message
};

} // namespace corvane::transmit
