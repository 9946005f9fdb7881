// A bare object of the shared base class, for testing its routines directly.
#ifndef BRENVO_TEST_CODEC_OPS_H
#define BRENVO_TEST_CODEC_OPS_H

#include "G729ACodecBase.h"

struct CodecOps : brenvo::G729ACodecBase {};

#endif
