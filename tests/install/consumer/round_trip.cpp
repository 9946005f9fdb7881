// The same through the C++ header; exit status 0 when all is well.
#include <cstdio>
#include <vector>

#include "brenvo.hpp"

int main() {
    // Whole frames only, because encode throws on a partial one.
    std::vector<short> in(100 * brenvo::frame_samples);
    for (size_t i = 0; i < in.size(); i++) in[i] = static_cast<short>(i / 8 % 2 ? 4000 : -4000);
    // No call needs a status check: failures surface as exceptions, and an uncaught one ends the
    // program abnormally.
    brenvo::Encoder enc;
    brenvo::Decoder dec;
    const std::vector<short> out = dec.decode(enc.encode(in));
    long energy = 0;
    for (short s : out) energy += s < 0 ? -s : s;
    std::printf("brenvo %s (C++): %zu samples, mean |sample| %ld\n", brenvo::version(), out.size(),
                energy / static_cast<long>(out.size()));
    return out.size() == in.size() && energy > 0 ? 0 : 1;
}
