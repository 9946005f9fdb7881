// Handle functions: a handle is the address of a heap codec object that
// HandleRegistry made and still holds; 0 is the null handle. Every call
// checks its pointers and its handle (live, and of the right kind) before it
// forwards one frame to the object, and returns 0 having touched nothing when
// a check fails. No exception leaves these functions.
#include "brenvo.h"

#include "G729ADecoder.h"
#include "G729AEncoder.h"
#include "handle_registry.h"

using brenvo::HandleRegistry;
using brenvo::HandleTag;

namespace {

static_assert(sizeof(unsigned long) >= sizeof(void*), "a handle holds an object address");

using EncoderObject = brenvo::TaggedCodec<brenvo::G729AEncoder, HandleTag::kEncoder>;
using DecoderObject = brenvo::TaggedCodec<brenvo::G729ADecoder, HandleTag::kDecoder>;

HandleRegistry& registry() { return HandleRegistry::instance(); }

}  // namespace

extern "C" {

const char* Brenvo_version(void) { return BRENVO_VERSION_STRING; }

unsigned long Brenvo_init_encoder(void) { return registry().create<EncoderObject>(); }

int Brenvo_encoder(unsigned long handle, const short* samples, unsigned char* frame) {
    if (samples == nullptr || frame == nullptr) return 0;
    EncoderObject* const encoder = registry().find<EncoderObject>(handle);
    if (encoder == nullptr) return 0;
    unsigned int out_bytes = 0;
    encoder->Encode(samples, frame, BRENVO_FRAME_SAMPLES, out_bytes);
    return 1;
}

int Brenvo_release_encoder(unsigned long handle) { return registry().destroy<EncoderObject>(handle); }

unsigned long Brenvo_init_decoder(void) { return registry().create<DecoderObject>(); }

int Brenvo_decoder(unsigned long handle, const unsigned char* frame, short* samples) {
    if (frame == nullptr || samples == nullptr) return 0;
    DecoderObject* const decoder = registry().find<DecoderObject>(handle);
    if (decoder == nullptr) return 0;
    unsigned int out_bytes = 0;
    decoder->Decode(frame, samples, BRENVO_FRAME_BYTES, out_bytes);
    return 1;
}

int Brenvo_decoder_lost(unsigned long handle, short* samples) {
    if (samples == nullptr) return 0;
    DecoderObject* const decoder = registry().find<DecoderObject>(handle);
    if (decoder == nullptr) return 0;
    decoder->DecodeLost(samples);
    return 1;
}

int Brenvo_release_decoder(unsigned long handle) { return registry().destroy<DecoderObject>(handle); }

}  // extern "C"
