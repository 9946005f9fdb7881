// The biased 16-bit inputs of the DSP cases.
#include "words.h"

namespace dsp_cases {

uint32_t SeededWords::bits(int n) {
    if (n <= 0) return 0;
    const uint32_t v = static_cast<uint32_t>(rng_());
    // The test for 32 is needed because shifting a 32-bit 1 by 32 is undefined.
    return n >= 32 ? v : v & ((1u << n) - 1);
}

uint32_t FuzzWords::bits(int n) {
    if (n <= 0) return 0;
    // New bytes go in above the bits still held, so low bits come out first: from 0xA5, bits(4)
    // gives 5 and the next bits(4) gives 10 without reading another byte. At most 7 bits are left
    // between calls, so the buffer has room for any n up to 32.
    while (held_ < n && pos_ < size_) {
        buffer_ |= static_cast<uint64_t>(data_[pos_++]) << held_;
        held_ += 8;
    }
    const uint64_t mask = n >= 32 ? 0xffffffffu : (uint64_t{1} << n) - 1;
    const uint32_t v = static_cast<uint32_t>(buffer_ & mask);
    buffer_ >>= n;
    held_ = held_ > n ? held_ - n : 0;
    return v;
}

Word16 Words::edge() {
    const uint32_t pick = bits(6);
    if (pick < 2) return pick == 0 ? brenvo::MIN_16 : brenvo::MAX_16;
    if (pick < 5) return static_cast<Word16>(static_cast<int>(pick) - 3);  // -1, 0, 1
    const int k = static_cast<int>(pick % 15);                           // 2^0 .. 2^14
    const int v = 1 << k;
    // For k = 5, pick 5 gives 32, pick 20 gives -32 and pick 35 gives 31.
    return static_cast<Word16>(pick & 16 ? -v : (pick & 32 ? v - 1 : v));
}

Word16 Words::word() {
    if (ordinary_) return word_below(range(8, 13));
    // Once a fuzzer's input is used up this returns -32768, not 0: bits(2) is 0 and edge() then
    // picks MIN_16.
    return bits(2) == 0 ? edge() : static_cast<Word16>(bits(16));
}

Word16 Words::word_below(int k) {
    if (k >= 16) return coin() ? brenvo::MAX_16 : brenvo::MIN_16;
    const int32_t magnitude = static_cast<int32_t>(bits(k));
    return static_cast<Word16>(coin() ? -magnitude : magnitude);
}

std::vector<Word16> Words::words_below(int n, int k) {
    std::vector<Word16> v(static_cast<size_t>(n > 0 ? n : 0));
    for (Word16& x : v) x = word_below(k);
    return v;
}

std::vector<Word16> Words::words(int n) {
    std::vector<Word16> v(static_cast<size_t>(n > 0 ? n : 0));
    // Ordinary input takes only case 2 or 4. Otherwise 5, 6 and 7 all reach the default, so three
    // vectors in eight are drawn word by word.
    switch (ordinary_ ? 2 + static_cast<int>(bits(1)) * 2 : static_cast<int>(bits(3))) {
    case 0: {  // one edge value throughout
        const Word16 e = edge();
        for (Word16& x : v) x = e;
        break;
    }
    case 1:  // full scale, alternating sign
        for (size_t i = 0; i < v.size(); i++) v[i] = i % 2 == 0 ? brenvo::MAX_16 : brenvo::MIN_16;
        break;
    case 2:
    case 3: {  // quiet
        const int k = ordinary_ ? range(8, 13) : range(0, 15);
        for (Word16& x : v) x = word_below(k);
        break;
    }
    case 4: {  // slowly varying, of a random amplitude
        const int step = range(1, 4096);
        int32_t x = static_cast<int16_t>(bits(16)), d = 0;
        for (Word16& y : v) {
            // d is the slope, itself a bounded random walk. Clamping x leaves d as it is, so the
            // waveform stays at the limit until d changes sign.
            d += range(-step, step);
            d = d > 8192 ? 8192 : d < -8192 ? -8192 : d;
            x += d;
            x = x > brenvo::MAX_16 ? brenvo::MAX_16 : x < brenvo::MIN_16 ? brenvo::MIN_16 : x;
            y = static_cast<Word16>(x);
        }
        break;
    }
    default:
        for (Word16& x : v) x = word();
    }
    return v;
}

}  // namespace dsp_cases
