// The check build's copies of a call's memory and its report.
#include "check.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace brenvo {
namespace dsp_check {

namespace {

// Gives a kernel and its reference separate memory with the same starting contents, then compares
// what they wrote. A Copies object has to be built before either one runs, since it snapshots the
// written regions. Pointers passed through moved() lead into that snapshot, and compare() takes
// the original addresses as the kernel's result and the snapshot as the reference's. The first
// difference goes to report(), which ends the process.
const char* checked_level = "?";

}  // namespace

// Only the pointer is kept, so the text must outlive every later report().
void set_checked_level(const char* name) { checked_level = name; }

void report(const char* kernel, const char* what, long long expected, long long got) {
    std::fprintf(stderr, "dsp check: %s at level %s differs from its reference in %s: %lld, reference %lld\n", kernel,
                 checked_level, what, got, expected);
    std::fflush(stderr);
    std::abort();
}

Copies::Copies(const Regions& regions) {
    // Every region as [start, end), merged where they share or touch memory;
    // a merged piece is copied when any region in it is written.
    struct Piece {
        uintptr_t start, end;
        bool written;
    };
    std::vector<Piece> pieces;
    for (const Region& r : regions.all()) pieces.push_back({r.start, r.start + r.bytes, r.access != Access::in});
    std::sort(pieces.begin(), pieces.end(), [](const Piece& a, const Piece& b) { return a.start < b.start; });
    std::vector<Piece> merged;
    for (const Piece& p : pieces) {
        // Touching counts as overlapping: [0,80) and [80,160) become [0,160). Arguments that alias
        // or adjoin keep their relative distances in the copy.
        if (!merged.empty() && p.start <= merged.back().end) {
            merged.back().end = std::max(merged.back().end, p.end);
            merged.back().written = merged.back().written || p.written;
        } else {
            merged.push_back(p);
        }
    }
    size_t total = 0;
    for (const Piece& p : merged)
        if (p.written) {
            // Holds an offset, not a pointer, because bytes_ gets its storage only after the total
            // is known.
            spans_.push_back({p.start, p.end, total});
            total += p.end - p.start;
        }
    bytes_.resize(total);
    for (const Span& s : spans_)
        std::memcpy(bytes_.data() + s.offset, reinterpret_cast<const void*>(s.start), s.end - s.start);
}

uintptr_t Copies::moved(uintptr_t p) const {
    // The end is included so that one-past-the-end pointers move too. This is unambiguous because
    // merged pieces never touch.
    for (const Span& s : spans_)
        if (p >= s.start && p <= s.end) return reinterpret_cast<uintptr_t>(bytes_.data() + s.offset) + (p - s.start);
    return p;
}

void Copies::compare(const char* kernel, const Regions& regions) const {
    int index = 0;
    for (const Region& r : regions.all()) {
        index++;
        if (r.access != Access::out) continue;
        const unsigned char* got = reinterpret_cast<const unsigned char*>(r.start);
        const unsigned char* expected = reinterpret_cast<const unsigned char*>(moved(r.start));
        // A nonzero memcmp guarantees that the scan below stops inside the region.
        if (std::memcmp(got, expected, r.bytes) == 0) continue;
        // The first differing value, read as 16- or 32-bit words where the size allows.
        size_t at = 0;
        while (got[at] == expected[at]) at++;
        const size_t unit = r.element % 4 == 0 ? 4 : r.element % 2 == 0 ? 2 : 1;
        // Byte 6 of a 16-bit region is value 3.
        const size_t value = at / unit;
        auto read = [unit, value](const unsigned char* p) -> long long {
            if (unit == 4) {
                int32_t v;
                std::memcpy(&v, p + value * 4, 4);
                return v;
            }
            if (unit == 2) {
                int16_t v;
                std::memcpy(&v, p + value * 2, 2);
                return v;
            }
            return p[value];
        };
        char what[96];
        std::snprintf(what, sizeof what, "argument region %d, value %zu", index, value);
        report(kernel, what, read(expected), read(got));
    }
}

}  // namespace dsp_check
}  // namespace brenvo
