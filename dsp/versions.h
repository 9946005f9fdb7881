// The declarations of an entry's versions, one per level, from the entry's
// function type: NAME_reference (the codec's own statement of the routine,
// in the codec file that uses it), NAME_scalar (the family's .cpp) and one
// per instruction set (x86/FAMILY_<isa>.cpp, arm/FAMILY_neon.cpp). Only the
// versions a file defines exist; a family's init names those. So a kernel
// for one more instruction set is its file and one line in the init.
#ifndef BRENVO_DSP_VERSIONS_H
#define BRENVO_DSP_VERSIONS_H

#define BRENVO_DSP_VERSIONS(Type, name) \
    Type name##_reference, name##_scalar, name##_sse2, name##_avx2, name##_neon

#endif
