// Sweeps an operator of the codec and its reference over edge-value tuples
// and seeded random tuples, from every starting state of the two flags, and
// reports each difference in value, overflow_flag or carry_flag.
#ifndef BRENVO_TEST_OP_SWEEP_H
#define BRENVO_TEST_OP_SWEEP_H

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "G729ACodecBase.h"
#include "codec_ops.h"
#include "op_model.h"

namespace opsweep {

using opmodel::i64;

using Ops = CodecOps;

// Operand kinds; each has its own edge values and random distribution.
enum class Arg {
    W16,    // any 16-bit value
    W32,    // any 32-bit value
    Shift,  // shift count: mostly -40..40, sometimes any 16-bit value but -32768
    Lo,     // lower part of a split value: 0..32767
};

const std::vector<i64>& edge_values(Arg kind);

// splitmix64: fixed, portable sequence.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    i64 below(i64 n) { return static_cast<i64>(next() % static_cast<uint64_t>(n)); }
    i64 between(i64 lo, i64 hi) { return lo + below(hi - lo + 1); }
    i64 value(Arg kind);  // biased toward the edge values

private:
    uint64_t state_;
};

struct Outcome {
    i64 value;
    i64 ov;
    i64 carry;
    bool operator==(const Outcome& o) const {
        return value == o.value && ov == o.ov && carry == o.carry;
    }
};

// Runs one side of the comparison on args, from the given flag values.
using Side = std::function<Outcome(const i64* args, i64 ov, i64 carry)>;
// May move args into the operator's domain; false skips the tuple.
using Domain = std::function<bool(i64* args)>;

struct SweepCase {
    std::string name;
    std::vector<Arg> kinds;
    Side actual;
    Side expected;
    Domain domain;  // empty: every tuple is valid
};

// The test listing shows a parameter through PrintTo: the name, not its bytes.
inline void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.name; }

// Full product of the edge values, then `random_tuples` random tuples; each
// tuple runs from all four flag states. Returns the number of tuples run.
long run_sweep(const SweepCase& c, long random_tuples, uint64_t seed);

// Wraps a function of a codec object (or of the model) into a Side.
template <class Obj, class F>
Side side(F f) {
    return [f](const i64* a, i64 ov, i64 carry) {
        Obj o;
        using Flag = std::remove_reference_t<decltype(o.overflow_flag)>;
        o.overflow_flag = static_cast<Flag>(ov);
        o.carry_flag = static_cast<Flag>(carry);
        const i64 v = f(o, a);
        return Outcome{v, static_cast<i64>(o.overflow_flag), static_cast<i64>(o.carry_flag)};
    };
}

// The model names its flags differently; adapt.
struct ModelObj : opmodel::Model {
    i64& overflow_flag = ov;
    i64& carry_flag = carry;
};

namespace detail {
template <class F, class Obj, std::size_t... I>
i64 apply(const F& f, Obj& o, const i64* a, std::index_sequence<I...>) {
    return static_cast<i64>(f(o, a[I]...));
}
}  // namespace detail

// f(object, a[0], ..., a[N-1]) on a codec object, as a Side.
template <std::size_t N, class F>
Side codec_side(F f) {
    return side<Ops>([f](Ops& o, const i64* a) {
        return detail::apply(f, o, a, std::make_index_sequence<N>{});
    });
}

// The same on the model (or a model extended with composite routines).
template <std::size_t N, class Model = ModelObj, class F>
Side model_side(F f) {
    return side<Model>([f](Model& m, const i64* a) {
        return detail::apply(f, m, a, std::make_index_sequence<N>{});
    });
}

template <class... T>
constexpr std::size_t count_args(T...) {
    return sizeof...(T);
}

// One operator, the same call on codec object and model.
#define BRENVO_SWEEP_OP(name, ...)                                                      \
    opsweep::SweepCase {                                                               \
        #name, {__VA_ARGS__},                                                          \
            opsweep::codec_side<opsweep::count_args(__VA_ARGS__)>(                     \
                [](auto& o, auto... a) { return o.name(a...); }),                       \
            opsweep::model_side<opsweep::count_args(__VA_ARGS__)>(                     \
                [](auto& o, auto... a) { return o.name(a...); }),                       \
            {}                                                                         \
    }

// A call written once, run on a codec object and on the model, from the
// given overflow_flag (carry_flag 0).
struct Example {
    const char* call;
    i64 ov_in;
    i64 value;
    i64 ov_out;
    Side actual;
    Side model;
};

#define BRENVO_EXAMPLE_WITH(Model, ov_in, call, value, ov_out)                      \
    opsweep::Example {                                                             \
        #call, ov_in, value, ov_out,                                               \
            opsweep::codec_side<0>([](auto& o) { return o.call; }),                \
            opsweep::model_side<0, Model>([](auto& o) { return o.call; })          \
    }
#define BRENVO_EXAMPLE(...) BRENVO_EXAMPLE_WITH(opsweep::ModelObj, __VA_ARGS__)

void check_examples(const std::vector<Example>& examples);

}  // namespace opsweep

#endif
