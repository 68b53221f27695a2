#include "net/ProtocolTrace.h"

#include "app/TextHelpers.h"

#include <algorithm>

namespace corvane::net {

namespace {

/// A command of which the first `keptWords` words (its own included) are kept and the rest masked.
struct SecretCommand {
    std::string_view word;
    int keptWords;
};

constexpr SecretCommand kSecretCommands[] = {{"pass", 1}, {"auth", 2}, {"apop", 2}}; // in lower case

/// The SMTP reply code of a challenge in the middle of an authentication.
constexpr std::string_view kSmtpChallenge = "334";

bool IsChallenge(std::string_view line) {
    if (line.substr(0, kSmtpChallenge.size()) == kSmtpChallenge)
        return line.size() == kSmtpChallenge.size() || line[kSmtpChallenge.size()] == ' ' ||
               line[kSmtpChallenge.size()] == '-';
    return line == "+" || line.substr(0, 2) == "+ "; // POP3's continuation
}

/// Where the first `count` blank-separated words of `line` end.
size_t EndOfWords(std::string_view line, int count) {
    size_t pos = 0;
    for (int i = 0; i < count; ++i) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        while (pos < line.size() && line[pos] != ' ')
            ++pos;
    }
    return pos;
}

} // namespace

void ProtocolTrace::watch(CURL* easy) {
    curl_easy_setopt(easy, CURLOPT_VERBOSE, 1L); // with our own callback libcurl prints nothing
    curl_easy_setopt(easy, CURLOPT_DEBUGFUNCTION, &ProtocolTrace::onDebug);
    curl_easy_setopt(easy, CURLOPT_DEBUGDATA, this);
}

void ProtocolTrace::record(curl_infotype type, std::string_view data) {
    switch (type) {
    case CURLINFO_HEADER_IN:
    case CURLINFO_HEADER_OUT:
        while (!data.empty()) {
            const size_t end = data.find('\n');
            const std::string_view line = app::TrimEnd(data.substr(0, end), app::kLineEnds);
            data.remove_prefix(end == std::string_view::npos ? data.size() : end + 1);
            if (type == CURLINFO_HEADER_IN)
                received(line);
            else
                sent(line);
        }
        break;
    case CURLINFO_DATA_IN:
    case CURLINFO_DATA_OUT:
    case CURLINFO_SSL_DATA_IN:
    case CURLINFO_SSL_DATA_OUT:
        m_listener.dataMoved();
        break;
    default:
        break; // libcurl's own remarks are not kept
    }
}

void ProtocolTrace::sent(std::string_view line) {
    const std::string text = masked(line);
    m_challenged = false;
    m_listener.lineSent(text);
}

void ProtocolTrace::received(std::string_view line) {
    m_challenged = IsChallenge(line);
    m_listener.lineReceived(line);
}

std::string ProtocolTrace::masked(std::string_view line) const {
    if (m_challenged)
        return std::string(kMask);
    const size_t start = std::min(line.find_first_not_of(' '), line.size());
    const std::string command = app::AsciiLower(line.substr(start, EndOfWords(line, 1) - start));
    for (const SecretCommand& secret : kSecretCommands) {
        if (command != secret.word)
            continue;
        const size_t kept = EndOfWords(line, secret.keptWords);
        if (line.find_first_not_of(' ', kept) == std::string_view::npos)
            return std::string(line);
        return std::string(line.substr(0, kept)) + " " + std::string(kMask);
    }
    return std::string(line);
}

int ProtocolTrace::onDebug(CURL*, curl_infotype type, char* data, size_t size, void* self) {
    try {
        static_cast<ProtocolTrace*>(self)->record(type, std::string_view(data, size));
    } catch (...) { // nothing may leave a callback of libcurl; a line lost from the trace harms no transfer
    }
    return 0;
}

} // namespace corvane::net
