// Handle functions: a handle is the address of a heap codec object that
// HandleRegistry made and still lists with its kind; 0 is the null handle.
// Every call checks its pointers and its handle (live, and of the right kind)
// before it forwards one frame to the object, and returns 0 having touched
// nothing when a check fails. No exception leaves these functions.
#include "brenvo.h"

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "handle_registry.h"

using brenvo::HandleRegistry;
using brenvo::HandleTag;

namespace {

static_assert(sizeof(unsigned long) >= sizeof(void*), "a handle holds an object address");

using brenvo::G729ADecoder;
using brenvo::G729AEncoder;

HandleRegistry& registry() { return HandleRegistry::instance(); }

G729AEncoder* encoder_of(unsigned long handle) {
    return registry().find<G729AEncoder>(handle, HandleTag::kEncoder);
}

G729ADecoder* decoder_of(unsigned long handle) {
    return registry().find<G729ADecoder>(handle, HandleTag::kDecoder);
}

}  // namespace

extern "C" {

const char* Brenvo_version(void) { return BRENVO_VERSION_STRING; }

unsigned long Brenvo_init_encoder(void) { return registry().create<G729AEncoder>(HandleTag::kEncoder); }

int Brenvo_encoder(unsigned long handle, const short* samples, unsigned char* frame) {
    if (samples == nullptr || frame == nullptr) return 0;
    G729AEncoder* const encoder = encoder_of(handle);
    if (encoder == nullptr) return 0;
    unsigned int out_bytes = 0;
    encoder->Encode(samples, frame, BRENVO_FRAME_SAMPLES, out_bytes);
    return 1;
}

int Brenvo_release_encoder(unsigned long handle) {
    return registry().destroy<G729AEncoder>(handle, HandleTag::kEncoder);
}

unsigned long Brenvo_init_decoder(void) { return registry().create<G729ADecoder>(HandleTag::kDecoder); }

int Brenvo_decoder(unsigned long handle, const unsigned char* frame, short* samples) {
    if (frame == nullptr || samples == nullptr) return 0;
    G729ADecoder* const decoder = decoder_of(handle);
    if (decoder == nullptr) return 0;
    unsigned int out_bytes = 0;
    decoder->Decode(frame, samples, BRENVO_FRAME_BYTES, out_bytes);
    return 1;
}

int Brenvo_decoder_lost(unsigned long handle, short* samples) {
    if (samples == nullptr) return 0;
    G729ADecoder* const decoder = decoder_of(handle);
    if (decoder == nullptr) return 0;
    decoder->DecodeLost(samples);
    return 1;
}

int Brenvo_release_decoder(unsigned long handle) {
    return registry().destroy<G729ADecoder>(handle, HandleTag::kDecoder);
}

}  // extern "C"
