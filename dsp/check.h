// The check build (-DBRENVO_DSP_CHECK=ON): every call through the process's
// kernel tables also runs the entry's reference version, on copies of the
// memory the call writes, and compares. The first difference of an output,
// the return value or the overflow flag prints the kernel's name and ends
// the process (abort), so that a golden-file run shows which kernel broke.
//
// Each family wraps its entries in check_<family>() with a description of
// the memory each call reads and writes, in terms of its arguments: the
// regions. Regions that are written (out, compared afterwards; scratch,
// left undefined by the contract) are copied, together with every region
// that shares memory with them, in one piece each, so aliasing between the
// arguments stays as it was; the reference runs on the copies, the kernel
// on the caller's memory.
#ifndef BRENVO_DSP_CHECK_H
#define BRENVO_DSP_CHECK_H

#include <cstddef>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

#include "g729a_types.h"

namespace brenvo {
namespace dsp_check {

enum class Access { in, out, scratch };

struct Region {
    uintptr_t start;
    size_t bytes;
    size_t element;  // size of one value, for the report
    Access access;
};

// What one call reads and writes.
class Regions {
public:
    template <class T>
    void in(const T* p, ptrdiff_t count) {
        add(p, count, sizeof(T), Access::in);
    }
    // Written by the call and compared afterwards.
    template <class T>
    void out(T* p, ptrdiff_t count) {
        add(p, count, sizeof(T), Access::out);
    }
    // Written by the call, contents undefined afterwards.
    template <class T>
    void scratch(T* p, ptrdiff_t count) {
        add(p, count, sizeof(T), Access::scratch);
    }
    const std::vector<Region>& all() const { return regions_; }

private:
    void add(const void* p, ptrdiff_t count, size_t element, Access access) {
        if (count <= 0) return;
        regions_.push_back({reinterpret_cast<uintptr_t>(p), static_cast<size_t>(count) * element, element, access});
    }
    std::vector<Region> regions_;
};

// The copies of a call's written memory (check.cpp).
class Copies {
public:
    explicit Copies(const Regions& regions);
    // p moved into the copies when it points into copied memory.
    uintptr_t moved(uintptr_t p) const;
    template <class T>
    T* moved(T* p) const {
        return reinterpret_cast<T*>(moved(reinterpret_cast<uintptr_t>(p)));
    }
    // Ends the process when an output region differs between the caller's
    // memory and the copies.
    void compare(const char* kernel, const Regions& regions) const;

private:
    struct Span {
        uintptr_t start, end;  // [start, end) of the caller's memory
        size_t offset;         // where it lies in bytes_
    };
    std::vector<Span> spans_;
    std::vector<unsigned char> bytes_;
};

// Ends the process: what differs, in which kernel.
[[noreturn]] void report(const char* kernel, const char* what, long long expected, long long got);

// The level whose kernels are checked, for the report.
void set_checked_level(const char* name);

// One argument for the reference's call: pointers and references moved into
// the copies, values as they are, and the flag (the last argument) a local.
template <class A>
struct Moved {
    static A get(const Copies&, A value) { return value; }
};
template <class T>
struct Moved<T*> {
    static T* get(const Copies& copies, T* p) { return copies.moved(p); }
};
template <class T>
struct Moved<T&> {
    static T& get(const Copies& copies, T& r) { return *copies.moved(&r); }
};

template <class Tag, class R, class... A>
struct Checked {
    static inline R (*fast)(A...) = nullptr;
    static inline R (*reference)(A...) = nullptr;
    static inline void (*describe)(Regions&, A...) = nullptr;
    static inline const char* name = nullptr;

    template <size_t... I>
    static R run_reference(const Copies& copies, Word32& flag, std::tuple<A...>& args, std::index_sequence<I...>) {
        constexpr size_t last = sizeof...(A) - 1;
        return reference(select<I, last>(copies, flag, std::get<I>(args))...);
    }
    template <size_t I, size_t Last, class T>
    static decltype(auto) select(const Copies& copies, Word32& flag, T&& arg) {
        using Arg = std::tuple_element_t<I, std::tuple<A...>>;
        if constexpr (I == Last)
            return static_cast<Word32&>(flag);
        else
            return Moved<Arg>::get(copies, std::forward<T>(arg));
    }

    static R call(A... args) {
        Regions regions;
        describe(regions, args...);
        const Copies copies(regions);
        std::tuple<A...> arguments(args...);
        Word32& overflow = std::get<sizeof...(A) - 1>(arguments);
        Word32 reference_flag = overflow;
        if constexpr (std::is_void_v<R>) {
            run_reference(copies, reference_flag, arguments, std::index_sequence_for<A...>{});
            fast(args...);
            finish(copies, regions, reference_flag, overflow);
        } else {
            const R expected = run_reference(copies, reference_flag, arguments, std::index_sequence_for<A...>{});
            const R got = fast(args...);
            if (!(got == expected)) report(name, "the return value", static_cast<long long>(expected), static_cast<long long>(got));
            finish(copies, regions, reference_flag, overflow);
            return got;
        }
    }
    static void finish(const Copies& copies, const Regions& regions, Word32 reference_flag, Word32 flag) {
        copies.compare(name, regions);
        if (flag != reference_flag) report(name, "the overflow flag", reference_flag, flag);
    }
};

// Replaces the table entry slot by a call that checks it against reference;
// describe(Regions&, the call's arguments...) names the memory the call
// touches (a captureless lambda, generic or not). Tag makes each entry's
// check a function of its own.
template <class Tag, class R, class... A, class Describe>
void wrap(R (*&slot)(A...), R (*reference)(A...), const char* name, Describe describe) {
    using C = Checked<Tag, R, A...>;
    C::fast = slot;
    C::reference = reference;
    C::describe = static_cast<void (*)(Regions&, A...)>(describe);
    C::name = name;
    slot = &C::call;
}

}  // namespace dsp_check
}  // namespace brenvo

// Wraps entry of table (a family's kernels) against the same entry of
// reference, with a description of its memory.
#define BRENVO_DSP_CHECK_ENTRY(table, reference, entry, describe) \
    ::brenvo::dsp_check::wrap<struct entry##_checked>((table).entry, (reference).entry, #entry, describe)

#endif
