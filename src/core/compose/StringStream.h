#pragma once
// A GMime output stream that appends to a string of ours, so that a message is written straight into the
// caller's buffer.

#include "compose/GObjectPtr.h"

#include <string>

namespace corvane::compose {

/// A write-only stream that appends everything written to it to `out`. `out` is not owned: it must
/// outlive the stream. Reading and seeking fail.
[[nodiscard]] GObjectPtr<GMimeStream> NewStringStream(std::string& out);

} // namespace corvane::compose
