#include "sip_message.h"

#include <cctype>
#include <cstdlib>
#include <deque>
#include <string_view>

namespace brenvo::capture {

namespace {

using std::string_view;

bool iequals(string_view a, string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); i++)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool istarts(string_view s, string_view prefix) { return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix); }

string_view trim(string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The next line of text (without its CR LF or LF); false at the end.
bool next_line(string_view& text, string_view& line) {
    if (text.empty()) return false;
    const std::size_t nl = text.find('\n');
    line = nl == string_view::npos ? text : text.substr(0, nl);
    text.remove_prefix(nl == string_view::npos ? text.size() : nl + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return true;
}

bool parse_int(string_view s, long low, long high, long& value) {
    if (s.empty() || s.size() > 9) return false;
    long v = 0;
    for (const char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    value = v;
    return true;
}

// The value of parameter `name` (";tag=abc") in a header value, or empty.
string_view parameter(string_view value, string_view name) {
    // Parameters follow the URI; a URI in <...> may hold ';' of its own.
    const std::size_t close = value.find('>');
    std::size_t at = close == string_view::npos ? 0 : close;
    while ((at = value.find(';', at)) != string_view::npos) {
        string_view rest = trim(value.substr(at + 1));
        at++;
        if (istarts(rest, name) && rest.size() > name.size() && rest[name.size()] == '=') {
            rest.remove_prefix(name.size() + 1);
            const std::size_t end = rest.find_first_of(";, \t");
            return rest.substr(0, end);
        }
    }
    return {};
}

const char* const kMethods[] = {"INVITE", "ACK", "BYE", "CANCEL", "OPTIONS", "REGISTER", "PRACK", "UPDATE",
                                "INFO", "SUBSCRIBE", "NOTIFY", "REFER", "MESSAGE", "PUBLISH"};

// The boundary of a multipart body, from its Content-Type, or empty.
string_view boundary_of(string_view content_type) {
    string_view b = parameter(content_type, "boundary");
    if (b.size() >= 2 && b.front() == '"') {
        b.remove_prefix(1);
        const std::size_t q = b.find('"');
        b = b.substr(0, q);
    }
    return b;
}

void parse_body(string_view content_type, string_view body, std::vector<SdpMedia>& media, int depth) {
    if (istarts(trim(content_type), "application/sdp")) {
        parse_sdp(body.data(), body.size(), media);
        return;
    }
    if (!istarts(trim(content_type), "multipart/") || depth > 2) return;
    const string_view boundary = boundary_of(content_type);
    if (boundary.empty()) return;
    const std::string delimiter = "--" + std::string(boundary);
    std::size_t at = body.find(delimiter);
    while (at != string_view::npos) {
        at += delimiter.size();
        if (body.substr(at, 2) == "--") return;
        const std::size_t next = body.find(delimiter, at);
        string_view part = body.substr(at, next == string_view::npos ? string_view::npos : next - at);
        // The part's own headers, then a blank line, then its body.
        string_view line, type;
        next_line(part, line);  // the rest of the delimiter line
        while (next_line(part, line) && !trim(line).empty()) {
            const std::size_t colon = line.find(':');
            if (colon != string_view::npos && iequals(trim(line.substr(0, colon)), "Content-Type"))
                type = trim(line.substr(colon + 1));
        }
        if (!type.empty()) parse_body(type, part, media, depth + 1);
        at = next;
    }
}

}  // namespace

bool parse_sip(const std::uint8_t* payload, std::size_t size, SipMessage& out) {
    string_view text(reinterpret_cast<const char*>(payload), size);
    string_view line;
    if (!next_line(text, line)) return false;
    SipMessage m;
    if (istarts(line, "SIP/2.0 ")) {
        long status = 0;
        if (!parse_int(line.substr(8, 3), 100, 699, status)) return false;
        m.status = static_cast<int>(status);
    } else {
        const std::size_t space = line.find(' ');
        if (space == string_view::npos || line.size() < 8 || line.substr(line.size() - 8) != " SIP/2.0") return false;
        const string_view method = line.substr(0, space);
        bool known = false;
        for (const char* k : kMethods) known = known || method == k;
        if (!known) return false;
        m.request = true;
        m.method = std::string(method);
    }
    // Headers up to the blank line; a line starting with white space
    // continues the one before.
    string_view content_type;
    long content_length = -1;
    auto take = [&](string_view h) {
        const std::size_t colon = h.find(':');
        if (colon == string_view::npos) return;
        const string_view name = trim(h.substr(0, colon));
        const string_view value = trim(h.substr(colon + 1));
        if (iequals(name, "Call-ID") || iequals(name, "i")) {
            m.call_id = std::string(value);
        } else if (iequals(name, "From") || iequals(name, "f")) {
            m.from_tag = std::string(parameter(value, "tag"));
        } else if (iequals(name, "CSeq")) {
            const std::size_t space = value.find(' ');
            if (space != string_view::npos) m.cseq_method = std::string(trim(value.substr(space + 1)));
        } else if (iequals(name, "Content-Type") || iequals(name, "c")) {
            content_type = value;
        } else if (iequals(name, "Content-Length") || iequals(name, "l")) {
            long n = 0;
            if (parse_int(value, 0, 1 << 20, n)) content_length = n;
        }
    };
    // Folded headers are joined into strings of their own, which the views
    // taken from them (content_type) outlive the loop in.
    std::deque<std::string> folded;  // a deque: views into its strings stay valid
    string_view pending;
    bool blank = false;
    while (next_line(text, line)) {
        if (line.empty()) {
            blank = true;
            break;
        }
        if ((line.front() == ' ' || line.front() == '\t') && !pending.empty()) {
            folded.push_back(std::string(pending) + " " + std::string(trim(line)));
            pending = folded.back();
            continue;
        }
        if (!pending.empty()) take(pending);
        pending = line;
    }
    if (!pending.empty()) take(pending);
    if (m.call_id.empty()) return false;
    if (blank && !content_type.empty()) {
        string_view body = text;
        if (content_length >= 0 && static_cast<std::size_t>(content_length) < body.size())
            body = body.substr(0, static_cast<std::size_t>(content_length));
        parse_body(content_type, body, m.media, 0);
    }
    out = std::move(m);
    return true;
}

void parse_sdp(const char* data, std::size_t size, std::vector<SdpMedia>& media) {
    string_view text(data, size), line;
    Address session_address;
    struct Section {
        bool audio = false;
        bool rtp = false;
        long port = 0;
        Address address;
        std::vector<int> formats;
        std::vector<std::pair<int, bool>> rtpmap;  // payload type, is this codec
        std::vector<std::pair<int, int>> annexb;   // payload type, 0 or 1
    };
    std::vector<Section> sections;
    auto connection = [](string_view value, Address& a) {
        // "IN IP4 192.0.2.1" or "IN IP6 2001:db8::1", maybe with "/ttl".
        if (value.size() < 8 || !istarts(value, "IN IP") || (value[5] != '4' && value[5] != '6') || value[6] != ' ')
            return;
        string_view addr = trim(value.substr(7));
        const std::size_t slash = addr.find('/');
        if (slash != string_view::npos) addr = addr.substr(0, slash);
        Address parsed;
        if (Address::parse(std::string(addr), parsed)) a = parsed;
    };
    while (next_line(text, line)) {
        if (line.size() < 2 || line[1] != '=') continue;
        const char kind = line[0];
        const string_view value = trim(line.substr(2));
        if (kind == 'm') {
            Section s;
            // "audio 49170 RTP/AVP 0 18 96"
            std::size_t at = 0;
            std::vector<string_view> words;
            while (at < value.size()) {
                const std::size_t space = value.find(' ', at);
                const string_view w = value.substr(at, space == string_view::npos ? string_view::npos : space - at);
                if (!w.empty()) words.push_back(w);
                if (space == string_view::npos) break;
                at = space + 1;
            }
            if (words.size() >= 3) {
                s.audio = iequals(words[0], "audio");
                // Plain RTP only: SRTP's payloads are encrypted.
                s.rtp = iequals(words[2], "RTP/AVP") || iequals(words[2], "RTP/AVPF");
                string_view port = words[1];
                const std::size_t slash = port.find('/');
                if (slash != string_view::npos) port = port.substr(0, slash);
                if (!parse_int(port, 0, 65535, s.port)) s.port = 0;
                for (std::size_t i = 3; i < words.size(); i++) {
                    long pt = 0;
                    if (parse_int(words[i], 0, 127, pt)) s.formats.push_back(static_cast<int>(pt));
                }
            }
            sections.push_back(s);
        } else if (kind == 'c') {
            if (sections.empty()) {
                connection(value, session_address);
            } else {
                connection(value, sections.back().address);
            }
        } else if (kind == 'a' && !sections.empty()) {
            Section& s = sections.back();
            long pt = 0;
            if (istarts(value, "rtpmap:")) {
                const string_view rest = value.substr(7);
                const std::size_t space = rest.find(' ');
                if (space == string_view::npos || !parse_int(rest.substr(0, space), 0, 127, pt)) continue;
                const string_view encoding = trim(rest.substr(space + 1));
                const std::size_t slash = encoding.find('/');
                const string_view name = encoding.substr(0, slash);
                string_view rate = slash == string_view::npos ? string_view() : encoding.substr(slash + 1);
                const std::size_t slash2 = rate.find('/');
                if (slash2 != string_view::npos) rate = rate.substr(0, slash2);
                s.rtpmap.emplace_back(static_cast<int>(pt), iequals(name, "G729") && rate == "8000");
            } else if (istarts(value, "fmtp:")) {
                const string_view rest = value.substr(5);
                const std::size_t space = rest.find(' ');
                if (space == string_view::npos || !parse_int(rest.substr(0, space), 0, 127, pt)) continue;
                string_view params = rest.substr(space + 1);
                // "annexb=no", maybe among others separated by ';'
                while (!params.empty()) {
                    const std::size_t semi = params.find(';');
                    const string_view p = trim(params.substr(0, semi));
                    if (istarts(p, "annexb=")) {
                        const string_view v = trim(p.substr(7));
                        if (iequals(v, "yes")) s.annexb.emplace_back(static_cast<int>(pt), 1);
                        if (iequals(v, "no")) s.annexb.emplace_back(static_cast<int>(pt), 0);
                    }
                    if (semi == string_view::npos) break;
                    params.remove_prefix(semi + 1);
                }
            }
        }
    }
    for (Section& s : sections) {
        if (!s.audio || !s.rtp || s.port == 0) continue;
        SdpMedia m;
        m.receive.address = s.address.family != 0 ? s.address : session_address;
        m.receive.port = static_cast<std::uint16_t>(s.port);
        if (m.receive.address.family == 0 || m.receive.address.unspecified()) continue;  // none, or on hold
        for (const int pt : s.formats) {
            bool ours = pt == 18;  // the static payload type, unless an rtpmap gives it another name
            for (const auto& [mapped, g729] : s.rtpmap)
                if (mapped == pt) ours = g729;
            if (!ours) continue;
            SdpCodec c;
            c.payload_type = pt;
            for (const auto& [p, yes] : s.annexb)
                if (p == pt) c.annexb = yes;
            m.codecs.push_back(c);
        }
        if (!m.codecs.empty()) media.push_back(m);
    }
}

}  // namespace brenvo::capture
