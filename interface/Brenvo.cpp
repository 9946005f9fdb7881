// Handle functions: a handle is the address of a heap codec object, 0 is the
// null handle. Each call checks for the null handle and otherwise forwards
// one frame to the object.
#include "brenvo.h"

#include "G729ADecoder.h"
#include "G729AEncoder.h"

using brenvo::G729ADecoder;
using brenvo::G729AEncoder;

namespace {

static_assert(sizeof(unsigned long) >= sizeof(void*), "a handle holds an object address");

inline G729AEncoder* encoder_of(unsigned long handle) {
    return reinterpret_cast<G729AEncoder*>(handle);
}

inline G729ADecoder* decoder_of(unsigned long handle) {
    return reinterpret_cast<G729ADecoder*>(handle);
}

}  // namespace

extern "C" {

const char* Brenvo_version(void) { return BRENVO_VERSION_STRING; }

unsigned long Brenvo_init_encoder(void) {
    return reinterpret_cast<unsigned long>(new G729AEncoder());
}

int Brenvo_encoder(unsigned long handle, const short* samples, unsigned char* frame) {
    if (handle == 0) return 0;
    unsigned int out_bytes = 0;
    encoder_of(handle)->Encode(samples, frame, BRENVO_FRAME_SAMPLES, out_bytes);
    return 1;
}

int Brenvo_release_encoder(unsigned long handle) {
    if (handle == 0) return 0;
    delete encoder_of(handle);
    return 1;
}

unsigned long Brenvo_init_decoder(void) {
    return reinterpret_cast<unsigned long>(new G729ADecoder());
}

int Brenvo_decoder(unsigned long handle, const unsigned char* frame, short* samples) {
    if (handle == 0) return 0;
    unsigned int out_bytes = 0;
    decoder_of(handle)->Decode(frame, samples, BRENVO_FRAME_BYTES, out_bytes);
    return 1;
}

int Brenvo_decoder_lost(unsigned long handle, short* samples) {
    if (handle == 0) return 0;
    decoder_of(handle)->DecodeLost(samples);
    return 1;
}

int Brenvo_release_decoder(unsigned long handle) {
    if (handle == 0) return 0;
    delete decoder_of(handle);
    return 1;
}

}  // extern "C"
