// The choice of this process's tables: the level from the CPU and
// BRENVO_KERNEL_LEVEL, made once, and every family's versions at it.
#include "dsp.h"

#include <cstdio>
#include <cstdlib>

#if defined(BRENVO_DSP_CHECK)
#include "check.h"
#endif

namespace brenvo {

namespace {

// Resolves the kernel level and its function tables a single time and keeps both in one static
// object, so the level reported and the tables in use can't disagree. A caller of dsp() that finds
// no published pointer lands in choose(), which builds or reuses that object and then publishes
// the address of its tables. The order matters: a pointer is stored only after the tables are
// complete, check wrappers included.
struct Choice {
    KernelLevel level;
    DspTables tables;
};

KernelLevel requested_level() {
    const char* request = std::getenv("BRENVO_KERNEL_LEVEL");
    const LevelChoice choice = choose_kernel_level(request, best_kernel_level());
    if (!choice.recognised)
        std::fprintf(stderr, "brenvo: BRENVO_KERNEL_LEVEL=%s is not a kernel level of this build; using %s\n", request,
                     kernel_level_name(choice.level));
    return choice.level;
}

// Made on first use; the initialisation of a local static is thread-safe.
const Choice& choice() {
    static const Choice chosen = [] {
        const KernelLevel level = requested_level();
        Choice c{level, dsp_tables(level)};
#if defined(BRENVO_DSP_CHECK)
        if (level != KernelLevel::reference) {
            // A separate table, so its entries stay plain functions while those in c.tables are
            // replaced by checking calls. Each wrapper keeps its two function pointers in statics,
            // so wrapping a second table would redirect the first one's checks too.
            const DspTables reference = dsp_tables(KernelLevel::reference);
            dsp_check::set_checked_level(kernel_level_name(level));
            check_filters(c.tables.filters, reference.filters);
            check_excitation(c.tables.excitation, reference.excitation);
            check_lpc(c.tables.lpc, reference.lpc);
            check_lsp(c.tables.lsp, reference.lsp);
            check_pitch(c.tables.pitch, reference.pitch);
            check_acelp(c.tables.acelp, reference.acelp);
            check_gain(c.tables.gain, reference.gain);
            check_postfilter(c.tables.postfilter, reference.postfilter);
        }
#endif
        return c;
    }();
    return chosen;
}

}  // namespace

DspTables dsp_tables(KernelLevel level) {
    DspTables t;
    init_filters(t.filters, level);
    init_excitation(t.excitation, level);
    init_lpc(t.lpc, level);
    init_lsp(t.lsp, level);
    init_pitch(t.pitch, level);
    init_acelp(t.acelp, level);
    init_gain(t.gain, level);
    init_postfilter(t.postfilter, level);
    return t;
}

namespace dsp_choice {

std::atomic<const DspTables*> chosen{nullptr};

const DspTables& choose() {
    const DspTables& tables = choice().tables;
    // The release pairs with the acquire load in dsp(), which makes the filled tables visible
    // along with the pointer. Threads racing here store the same address.
    chosen.store(&tables, std::memory_order_release);
    return tables;
}

}  // namespace dsp_choice

// Goes through the static, not the published pointer, so it also works before the first dsp()
// call.
KernelLevel kernel_level() { return choice().level; }

}  // namespace brenvo
