#include "app/PasswordEncoding.h"

#include "app/TextHelpers.h"

namespace corvane::app {

std::string EncodePassword(std::string_view password) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string encoded;
    encoded.reserve(password.size() * 2);
    // Written back to front, so the result comes out already reversed: each byte's low digit first.
    for (auto it = password.rbegin(); it != password.rend(); ++it) {
        auto byte = static_cast<unsigned char>(*it);
        encoded.push_back(digits[byte & 0x0F]);
        encoded.push_back(digits[byte >> 4]);
    }
    return encoded;
}

std::string DecodePassword(std::string_view encoded) {
    std::string reversed(encoded.rbegin(), encoded.rend());
    std::string password;
    password.reserve(reversed.size() / 2 + 1);
    for (size_t i = 0; i < reversed.size(); i += 2) {
        int high = HexDigitValue(reversed[i]);
        if (high < 0)
            return {};
        if (i + 1 == reversed.size()) {
            password.push_back(static_cast<char>(high)); // a lone last digit is a byte by itself
            break;
        }
        int low = HexDigitValue(reversed[i + 1]);
        if (low < 0)
            return {};
        password.push_back(static_cast<char>(high * 16 + low));
    }
    return password;
}

} // namespace corvane::app
