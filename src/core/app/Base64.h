#pragma once
// Base64 (RFC 4648 alphabet, "=" padding), the one codec every part of the program uses: unbroken for
// encoded words and credentials, in lines for MIME bodies.

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::app {

/// Line length of base64 in a MIME body (RFC 2045): 76 characters.
inline constexpr std::size_t kMimeBase64LineLength = 76;

/// The size EncodeBase64 gives for `size` bytes with `lineLength` (0: one unbroken line).
[[nodiscard]] std::size_t EncodedBase64Size(std::size_t size, std::size_t lineLength = 0);

/// Writes the base64 of `bytes` to `out`, which has room for EncodedBase64Size(bytes.size(), lineLength)
/// characters, and returns how many it wrote. With `lineLength` (a multiple of 4) every line of that many
/// characters and the last, shorter one are each ended by LF; nothing is written for no bytes.
std::size_t EncodeBase64To(std::string_view bytes, char* out, std::size_t lineLength = 0);

/// The base64 of `bytes`, in lines as EncodeBase64To writes them.
[[nodiscard]] std::string EncodeBase64(std::string_view bytes, std::size_t lineLength = 0);

/// Decodes base64, passing over line breaks and every other byte outside the alphabet; stops at the
/// first "=". Bits of an incomplete last group are dropped.
[[nodiscard]] std::string DecodeBase64(std::string_view text);

} // namespace corvane::app
