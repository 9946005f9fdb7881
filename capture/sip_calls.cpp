#include "sip_calls.h"

#include <algorithm>

namespace brenvo::capture {

void SipCalls::due(std::int64_t now_us, std::vector<std::size_t>& out) const {
    for (const auto& [id, call] : calls_)
        if (call.ends_at_us >= 0 && now_us >= call.ends_at_us) out.push_back(id);
    std::sort(out.begin(), out.end());
}

void SipCalls::open_calls(std::vector<std::size_t>& out) const {
    for (const auto& entry : calls_) out.push_back(entry.first);
    std::sort(out.begin(), out.end());
}

void SipCalls::close(std::size_t id) {
    const auto it = calls_.find(id);
    if (it == calls_.end()) return;
    for (const Endpoint& e : it->second.announced) {
        const auto a = announcements_.find(e);
        if (a != announcements_.end() && a->second.call == id) announcements_.erase(a);
    }
    by_call_id_.erase(it->second.call_id);
    calls_.erase(it);
}

}  // namespace brenvo::capture
