#pragma once
// Reads composed mails back with a real MIME parser: Python's email package (policy "default") through
// /usr/bin/python3. Each mail is described as a flat JSON object of strings.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace corvane::test {

/// One mail as the parser sees it: "tree", "subject", "from", "from.names", "to", "cc", "bcc",
/// "reply-to", "headers" (names in order), "defects", "crlf", "max_line", "header_ascii", and per leaf
/// "list-unsubscribe", "list-unsubscribe-post" (unfolded), and per leaf part n: "part<n>.type", ".charset",
/// ".cte", ".cid", ".filename", ".disposition", ".sha256", ".text", and for HTML ".cid_refs" (the cid:
/// references of src= and background= values, percent-decoded, joined by "|").
using MailFacts = std::map<std::string, std::string>;

inline constexpr char InspectScript[] = R"PY(
import sys, json, hashlib, email, re, urllib.parse
from email import policy

def tree(p):
    if p.is_multipart():
        return p.get_content_type() + '[' + ','.join(tree(c) for c in p.iter_parts()) + ']'
    return p.get_content_type()

for name in sys.argv[1:]:
    raw = open(name, 'rb').read()
    msg = email.message_from_bytes(raw, policy=policy.default)
    d = {}
    d['crlf'] = '1' if raw.count(b'\n') == raw.count(b'\r\n') else '0'
    d['max_line'] = str(max(len(l) for l in raw.split(b'\r\n')))
    head = raw.split(b'\r\n\r\n', 1)[0]
    d['header_ascii'] = '1' if all(b < 128 for b in head) else '0'
    d['headers'] = ','.join(msg.keys())
    for h in ['subject', 'x-mailer', 'message-id', 'mime-version', 'date', 'list-unsubscribe',
              'list-unsubscribe-post']:
        d[h] = str(msg[h]) if msg[h] is not None else ''
    for h in ['from', 'to', 'cc', 'bcc', 'reply-to']:
        v = msg[h]
        if v is not None:
            d[h] = ','.join(a.addr_spec for a in v.addresses)
            d[h + '.names'] = ','.join(a.display_name for a in v.addresses)
    d['tree'] = tree(msg)
    d['root.type_param'] = msg.get_param('type') or ''
    d['preamble'] = (msg.preamble or '').strip()
    defects = list(msg.defects)
    n = 0
    for p in msg.walk():
        defects += p.defects
        if p.is_multipart():
            continue
        k = 'part%d.' % n
        n += 1
        d[k + 'type'] = p.get_content_type()
        d[k + 'charset'] = p.get_param('charset') or ''
        d[k + 'cte'] = str(p.get('content-transfer-encoding', ''))
        d[k + 'cid'] = str(p.get('content-id', ''))
        d[k + 'filename'] = p.get_filename() or ''
        d[k + 'disposition'] = p.get_content_disposition() or ''
        d[k + 'sha256'] = hashlib.sha256(p.get_payload(decode=True) or b'').hexdigest()
        if p.get_content_maintype() == 'text':
            try:
                d[k + 'text'] = p.get_content()
            except Exception as e:
                d[k + 'text'] = 'ERROR ' + repr(e)
            if p.get_content_subtype() == 'html':
                refs = re.findall(r'(?:src|background)="cid:([^"]*)"', d[k + 'text'], re.I)
                d[k + 'cid_refs'] = '|'.join(urllib.parse.unquote(r) for r in refs)
    d['parts'] = str(n)
    d['defects'] = ','.join(type(x).__name__ for x in defects)
    print(json.dumps(d, ensure_ascii=True))
)PY";

namespace detail {

inline void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

/// Reads a JSON string literal starting at line[pos] == '"'; pos ends behind it.
inline std::string ReadString(const std::string& line, size_t& pos) {
    std::string out;
    ++pos;
    while (pos < line.size() && line[pos] != '"') {
        if (line[pos] != '\\') {
            out += line[pos++];
            continue;
        }
        const char e = line[++pos];
        ++pos;
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'u': {
            unsigned code = std::stoul(line.substr(pos, 4), nullptr, 16);
            pos += 4;
            if (code >= 0xD800 && code < 0xDC00 && line.compare(pos, 2, "\\u") == 0) {
                const unsigned low = std::stoul(line.substr(pos + 2, 4), nullptr, 16);
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                pos += 6;
            }
            AppendUtf8(out, code);
            break;
        }
        default:
            out += e;
        }
    }
    ++pos;
    return out;
}

/// Parses one flat JSON object whose values are all strings.
inline MailFacts ParseFlatObject(const std::string& line) {
    MailFacts facts;
    size_t pos = line.find('"');
    while (pos != std::string::npos && pos < line.size()) {
        std::string key = ReadString(line, pos);
        pos = line.find('"', pos);
        if (pos == std::string::npos)
            break;
        facts[key] = ReadString(line, pos);
        pos = line.find('"', pos);
    }
    return facts;
}

} // namespace detail

/// Writes each mail to a file in `folder` and describes them all with one run of the parser (`script`,
/// which prints one flat JSON object of strings per mail file named on its command line).
inline std::vector<MailFacts> InspectMails(const std::vector<std::string>& mails,
                                           const std::filesystem::path& folder,
                                           const char* scriptText = InspectScript) {
    const auto script = folder / "inspect_mail.py";
    std::ofstream(script) << scriptText;
    std::string command = "/usr/bin/python3 " + script.string();
    for (size_t i = 0; i < mails.size(); ++i) {
        const auto file = folder / ("mail" + std::to_string(i) + ".eml");
        std::ofstream(file, std::ios::binary) << mails[i];
        command += " " + file.string();
    }
    std::vector<MailFacts> result;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return result;
    }
    std::string line;
    char buffer[65536];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            result.push_back(detail::ParseFlatObject(line));
            line.clear();
        }
    }
    EXPECT_EQ(::pclose(pipe), 0) << "the mail parser failed";
    EXPECT_EQ(result.size(), mails.size());
    result.resize(mails.size());
    return result;
}

/// The same for one mail.
inline MailFacts InspectMail(const std::string& mail, const std::filesystem::path& folder) {
    return InspectMails({mail}, folder).front();
}

} // namespace corvane::test
