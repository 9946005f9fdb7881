#include "fragment_reassembly.h"

#include <algorithm>
#include <cstring>

namespace brenvo::capture {

void FragmentReassembler::expire(std::int64_t time_us) {
    const auto old = [&](const Pending& p) { return time_us - p.first_us > kTimeoutUs; };
    const std::size_t before = pending_.size();
    pending_.erase(std::remove_if(pending_.begin(), pending_.end(), old), pending_.end());
    counts_.dropped += before - pending_.size();
}

bool FragmentReassembler::complete(const Pending& p) {
    return p.total > 0 && p.have.size() == 1 && p.have[0].first == 0 && p.have[0].second == p.total;
}

// Copies the parts of [begin, end) no earlier fragment gave, and merges the ranges.
void FragmentReassembler::insert_range(Pending& p, std::size_t begin, std::size_t end, const std::uint8_t* data) {
    if (p.bytes.size() < end) p.bytes.resize(end);
    std::size_t at = begin;
    for (const auto& [b, e] : p.have) {
        if (e <= at) continue;
        if (b >= end) break;
        if (b > at) std::memcpy(p.bytes.data() + at, data + (at - begin), b - at);
        at = std::max(at, e);
        if (at >= end) break;
    }
    if (at < end) std::memcpy(p.bytes.data() + at, data + (at - begin), end - at);
    p.have.emplace_back(begin, end);
    std::sort(p.have.begin(), p.have.end());
    std::vector<std::pair<std::size_t, std::size_t>> merged;
    for (const auto& r : p.have) {
        if (!merged.empty() && r.first <= merged.back().second) {
            merged.back().second = std::max(merged.back().second, r.second);
        } else {
            merged.push_back(r);
        }
    }
    p.have.swap(merged);
}

bool FragmentReassembler::add(const FragmentKey& key, std::size_t offset, bool more, const std::uint8_t* data,
                              std::size_t size, std::int64_t time_us, std::vector<std::uint8_t>& out) {
    counts_.fragments++;
    expire(time_us);
    auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) { return p.key == key; });
    const std::size_t end = offset + size;
    if (end > kMaxBytes || (more && size == 0)) {
        // Longer than any datagram can be, or a middle fragment that carries nothing.
        if (it != pending_.end()) {
            pending_.erase(it);
            counts_.dropped++;
        }
        return false;
    }
    if (it == pending_.end()) {
        if (pending_.size() >= kMaxDatagrams) {
            pending_.erase(pending_.begin());  // the oldest
            counts_.dropped++;
        }
        pending_.push_back(Pending{});
        it = pending_.end() - 1;
        it->key = key;
        it->first_us = time_us;
    }
    Pending& p = *it;
    if (!more) {
        // A second, different end, or data beyond the end: not one datagram.
        if ((p.total != 0 && p.total != end) || (!p.have.empty() && p.have.back().second > end)) {
            pending_.erase(it);
            counts_.dropped++;
            return false;
        }
        p.total = end;
    } else if (p.total != 0 && end > p.total) {
        pending_.erase(it);
        counts_.dropped++;
        return false;
    }
    if (size > 0) insert_range(p, offset, end, data);
    if (!complete(p)) return false;
    out.assign(p.bytes.begin(), p.bytes.begin() + static_cast<std::ptrdiff_t>(p.total));
    pending_.erase(it);
    counts_.reassembled++;
    return true;
}

void FragmentReassembler::finish() {
    counts_.dropped += pending_.size();
    pending_.clear();
}

}  // namespace brenvo::capture
