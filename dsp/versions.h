// How a family declares its versions and fills its table.
//
// BRENVO_DSP_VERSIONS declares an entry's versions, one per level, from the
// entry's function type: NAME_reference (the codec's own statement of the
// routine, in the codec file that uses it), NAME_scalar (the family's .cpp)
// and one per instruction set (x86/FAMILY_<isa>.cpp, arm/FAMILY_neon.cpp).
// Only the versions a file defines exist; the family's init names those.
//
// BRENVO_DSP_TABLE(Kernels, family, ENTRIES) makes a family's table from
// its list of entries, ENTRIES(X) being X(Type, name) for each: the struct
// Kernels of one pointer per entry, in the list's order, the declarations
// of every entry's versions, and of the family's init_FAMILY, which fills
// the table with the versions of a level, and check_FAMILY (the check
// build, check.h), which wraps every entry to run beside the reference.
//
// BRENVO_DSP_PORTABLE(Type, name), in an init as ENTRIES(BRENVO_DSP_PORTABLE),
// stores every entry's portable version for the init's level: the
// reference at reference, the scalar version above it.
//
// BRENVO_DSP_USE(level, isa, slot, version) is one line of an init, after
// the portable versions, lowest instruction set first: it stores the
// version when the build has the set's files and the level reaches the set,
// and is empty elsewhere. So a kernel for one more instruction set is its
// file and one such line.
#ifndef BRENVO_DSP_VERSIONS_H
#define BRENVO_DSP_VERSIONS_H

#define BRENVO_DSP_VERSIONS(Type, name) \
    Type name##_reference, name##_scalar, name##_sse2, name##_avx2, name##_neon

#define BRENVO_DSP_SLOT(Type, name) Type* name;
#define BRENVO_DSP_DECLARE(Type, name) BRENVO_DSP_VERSIONS(Type, name);
#define BRENVO_DSP_TABLE(Kernels, family, ENTRIES)         \
    struct Kernels {                                       \
        ENTRIES(BRENVO_DSP_SLOT)                           \
    };                                                     \
    ENTRIES(BRENVO_DSP_DECLARE)                            \
    void init_##family(Kernels& t, KernelLevel level);     \
    void check_##family(Kernels& t, const Kernels& reference)

#define BRENVO_DSP_PORTABLE(Type, name) t.name = level == KernelLevel::reference ? name##_reference : name##_scalar;

#define BRENVO_DSP_USE(level, isa, slot, version) BRENVO_DSP_USE_##isa(level, slot, version)
#define BRENVO_DSP_NOT_BUILT(level, slot, version) \
    do {                                           \
    } while (0)
#define BRENVO_DSP_STORE_AT(isa, level, slot, version) \
    do {                                               \
        if (at_least(level, KernelLevel::isa)) slot = version; \
    } while (0)
#if defined(BRENVO_DSP_X86)
#define BRENVO_DSP_USE_sse2(level, slot, version) BRENVO_DSP_STORE_AT(sse2, level, slot, version)
#define BRENVO_DSP_USE_avx2(level, slot, version) BRENVO_DSP_STORE_AT(avx2, level, slot, version)
#else
#define BRENVO_DSP_USE_sse2 BRENVO_DSP_NOT_BUILT
#define BRENVO_DSP_USE_avx2 BRENVO_DSP_NOT_BUILT
#endif
#if defined(BRENVO_DSP_ARM)
#define BRENVO_DSP_USE_neon(level, slot, version) BRENVO_DSP_STORE_AT(neon, level, slot, version)
#else
#define BRENVO_DSP_USE_neon BRENVO_DSP_NOT_BUILT
#endif

#endif
