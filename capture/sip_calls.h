// The SIP calls of a capture and the media addresses their SDP announced.
// The caller is the side that sent a call's first INVITE (its From tag);
// an SDP body says where its sender receives: in a request from the caller
// or a response to the callee's request, where the caller receives, else
// where the callee does. A later announcement of an address replaces the
// earlier one (a re-INVITE moving the media). A call ends 2 s of capture
// time after a BYE or CANCEL, or after a failed INVITE (a final response of
// 300 or more) while it has no stream yet.
#ifndef BRENVO_CAPTURE_SIP_CALLS_H
#define BRENVO_CAPTURE_SIP_CALLS_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "endpoint.h"
#include "sip_message.h"

namespace brenvo::capture {

struct Announcement {
    std::size_t call = 0;       // SipCalls id
    bool by_caller = false;     // the caller receives there
    std::vector<SdpCodec> codecs;
    const SdpCodec* codec(int payload_type) const {
        for (const SdpCodec& c : codecs)
            if (c.payload_type == payload_type) return &c;
        return nullptr;
    }
};

struct SipCall {
    std::string call_id;
    std::string caller_tag;
    long report_call = -1;          // its entry in Report::calls once it has a stream
    std::int64_t ends_at_us = -1;   // -1 while it goes on
    std::vector<Endpoint> announced;
};

class SipCalls {
public:
    static constexpr std::int64_t kEndDelayUs = 2'000'000;

    // Takes one message seen at time_us; `has_streams(id)` tells whether a
    // call has streams already (a failed re-INVITE does not end it then).
    template <typename HasStreams>
    void take(const SipMessage& message, std::int64_t time_us, HasStreams has_streams);

    const Announcement* announcement(const Endpoint& e) const {
        const auto it = announcements_.find(e);
        return it == announcements_.end() ? nullptr : &it->second;
    }

    SipCall& call(std::size_t id) { return calls_.at(id); }

    // The calls whose end has come by now.
    void due(std::int64_t now_us, std::vector<std::size_t>& out) const;

    // Forgets the call and its announcements.
    void close(std::size_t id);

    // Every call still open.
    void open_calls(std::vector<std::size_t>& out) const;

    std::uint64_t calls_seen() const { return calls_seen_; }

private:
    std::unordered_map<std::size_t, SipCall> calls_;          // by id, open calls only
    std::unordered_map<std::string, std::size_t> by_call_id_;
    std::unordered_map<Endpoint, Announcement, EndpointHash> announcements_;
    std::size_t next_id_ = 0;
    std::uint64_t calls_seen_ = 0;
};

template <typename HasStreams>
void SipCalls::take(const SipMessage& m, std::int64_t time_us, HasStreams has_streams) {
    auto found = by_call_id_.find(m.call_id);
    if (found == by_call_id_.end()) {
        // Only an INVITE starts a call; anything else of an unknown Call-ID
        // (REGISTER, OPTIONS, a stray BYE) is not one.
        if (!(m.request && m.method == "INVITE")) return;
        const std::size_t id = next_id_++;
        SipCall call;
        call.call_id = m.call_id;
        call.caller_tag = m.from_tag;
        calls_.emplace(id, std::move(call));
        found = by_call_id_.emplace(m.call_id, id).first;
        calls_seen_++;
    }
    const std::size_t id = found->second;
    SipCall& call = calls_.at(id);
    // Responses carry the From of the request they answer: to a request of
    // the caller, the callee responds.
    const bool from_caller_tag = call.caller_tag.empty() || m.from_tag.empty() || m.from_tag == call.caller_tag;
    const bool by_caller = m.request ? from_caller_tag : !from_caller_tag;
    for (const SdpMedia& media : m.media) {
        Announcement a;
        a.call = id;
        a.by_caller = by_caller;
        a.codecs = media.codecs;
        announcements_[media.receive] = a;
        call.announced.push_back(media.receive);
    }
    // A new INVITE (after a challenge, 401 or 407) goes on with the call.
    if (m.request && m.method == "INVITE" && !has_streams(id)) call.ends_at_us = -1;
    const bool ending = (m.request && (m.method == "BYE" || m.method == "CANCEL")) ||
                        (!m.request && m.status >= 300 && m.cseq_method == "INVITE" && !has_streams(id));
    if (ending && call.ends_at_us < 0) call.ends_at_us = time_us + kEndDelayUs;
}

}  // namespace brenvo::capture

#endif
