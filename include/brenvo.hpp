// brenvo.hpp - C++17 interface to Brenvo, header-only, over the C functions
// of brenvo.h (read that header for the formats, the 40-sample delay and the
// thread rules, which hold here unchanged).
//
// Copyright (c) The Brenvo authors. BSD 2-Clause licence (see LICENSE).
//
//     brenvo::Encoder enc;
//     std::vector<unsigned char> bits = enc.encode(pcm);   // pcm.size() % 80 == 0
//     brenvo::Decoder dec;
//     std::vector<short> speech = dec.decode(bits);        // bits.size() % 10 == 0
//
// Encoder and Decoder own one stream each (one handle): move-only, released
// by the destructor. Calls take any number of whole frames at once, as a
// View (pointer and count) that converts from arrays and from contiguous
// containers such as std::vector and std::array.
//
// Errors are exceptions, all from <stdexcept> or <new>:
//   std::bad_alloc         constructing an Encoder or Decoder when memory runs out;
//   std::invalid_argument  input that is not whole frames, output too small for
//                          it, or a null pointer with a non-zero count (all
//                          checked before anything is coded or written);
//   std::logic_error       a call on a moved-from object, or one that the C
//                          library refused (its handle was released through
//                          brenvo.h behind the object's back); the frames
//                          before the refused one are coded.
// Moves, destructors, handle() and version() never throw.
#ifndef BRENVO_HPP
#define BRENVO_HPP

#include <cstddef>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "brenvo.h"

namespace brenvo {

constexpr std::size_t frame_samples = BRENVO_FRAME_SAMPLES;  // 10 ms at 8 kHz
constexpr std::size_t frame_bytes = BRENVO_FRAME_BYTES;

// The version of the library linked, "MAJOR.MINOR.PATCH".
inline const char* version() noexcept { return Brenvo_version(); }

// Contiguous memory the caller owns: a pointer and a count of elements.
template <class T>
class View {
public:
    constexpr View(T* data, std::size_t size) noexcept : data_(data), size_(size) {}
    template <std::size_t N>
    constexpr View(T (&array)[N]) noexcept : data_(array), size_(N) {}
    // Any contiguous container with data() and size() of a matching element
    // type; a temporary one only for a read-only view (it lives to the end
    // of the call that it is passed to).
    template <class C, class = std::enable_if_t<
                           !std::is_same<std::decay_t<C>, View>::value &&
                           (std::is_const<T>::value || std::is_lvalue_reference<C>::value) &&
                           std::is_convertible<decltype(std::declval<C&>().data()), T*>::value>>
    constexpr View(C&& container) noexcept : data_(container.data()), size_(container.size()) {}

    constexpr T* data() const noexcept { return data_; }
    constexpr std::size_t size() const noexcept { return size_; }

private:
    T* data_;
    std::size_t size_;
};

namespace detail {

inline void check_pointer(const void* data, std::size_t size) {
    if (data == nullptr && size != 0) throw std::invalid_argument("brenvo: null buffer");
}

// What a frame is made of on one side of a codec: 80 samples or 10 bytes.
struct Unit {
    std::size_t per_frame;
    const char* name;
};
constexpr Unit kSamples{frame_samples, "samples"};
constexpr Unit kBytes{frame_bytes, "bytes"};

// The number of whole frames in `in`; throws unless it holds exactly that.
template <class T>
std::size_t whole_frames(View<T> in, Unit unit) {
    check_pointer(in.data(), in.size());
    if (in.size() % unit.per_frame != 0)
        throw std::invalid_argument(std::string("brenvo: ") + std::to_string(in.size()) + " " + unit.name +
                                    " are not whole frames of " + std::to_string(unit.per_frame));
    return in.size() / unit.per_frame;
}

template <class T>
void check_room(View<T> out, std::size_t frames, Unit unit) {
    check_pointer(out.data(), out.size());
    if (out.size() < frames * unit.per_frame)
        throw std::invalid_argument(std::string("brenvo: room for ") + std::to_string(out.size()) + " " +
                                    unit.name + ", " + std::to_string(frames * unit.per_frame) + " needed");
}

// One handle, owned: move-only, released by Release when the owner goes.
template <int (*Release)(unsigned long)>
class Owned {
public:
    ~Owned() {
        if (handle_ != 0) Release(handle_);
    }
    Owned(Owned&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
    Owned& operator=(Owned&& other) noexcept {
        if (this != &other) {
            if (handle_ != 0) Release(handle_);
            handle_ = std::exchange(other.handle_, 0);
        }
        return *this;
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;

    // The C handle, for use with the C functions; 0 after a move. Stays owned here.
    unsigned long handle() const noexcept { return handle_; }

protected:
    explicit Owned(unsigned long handle = 0) noexcept : handle_(handle) {}
    unsigned long handle_;
};

// One codec stream, owned: made by Init, released by Release.
template <unsigned long (*Init)(), int (*Release)(unsigned long)>
class Stream : public Owned<Release> {
public:
    Stream() : Owned<Release>(Init()) {
        if (handle_ == 0) throw std::bad_alloc();
    }

protected:
    using Owned<Release>::handle_;

    void check_live(const char* cls) const {
        if (handle_ == 0) throw std::logic_error(std::string("brenvo::") + cls + ": used after it was moved from");
    }

    // A C call returns 0 only for a handle it does not know (the wrapper's
    // own checks rule out the other causes).
    static void check_done(int done, const char* cls) {
        if (done == 0)
            throw std::logic_error(std::string("brenvo::") + cls +
                                   ": the library refused the handle (was it released through brenvo.h?)");
    }

    // Codes the whole frames of `in` into `out`, one C call per frame, after
    // checking both; returns the number of frames.
    template <class In, class Out, class Call>
    std::size_t code_frames(const char* cls, View<In> in, Unit in_unit, View<Out> out, Unit out_unit, Call call) {
        check_live(cls);
        const std::size_t n = whole_frames(in, in_unit);
        check_room(out, n, out_unit);
        for (std::size_t k = 0; k < n; k++)
            check_done(call(handle_, in.data() + k * in_unit.per_frame, out.data() + k * out_unit.per_frame), cls);
        return n;
    }

    // The same into a new vector of exactly the frames' size.
    template <class Out, class In, class Call>
    std::vector<Out> code_frames(const char* cls, View<In> in, Unit in_unit, Unit out_unit, Call call) {
        check_live(cls);
        std::vector<Out> out(whole_frames(in, in_unit) * out_unit.per_frame);
        code_frames(cls, in, in_unit, View<Out>(out), out_unit, call);
        return out;
    }
};

}  // namespace detail

// One encoding stream.
class Encoder : public detail::Stream<Brenvo_init_encoder, Brenvo_release_encoder> {
public:
    // Encodes samples (a multiple of 80) into frames (at least 10 bytes per
    // 80 samples), frame after frame; returns the number of frames coded.
    std::size_t encode(View<const short> samples, View<unsigned char> frames) {
        return code_frames("Encoder", samples, detail::kSamples, frames, detail::kBytes, Brenvo_encoder);
    }

    // The same, into a new vector of exactly 10 bytes per frame.
    std::vector<unsigned char> encode(View<const short> samples) {
        return code_frames<unsigned char>("Encoder", samples, detail::kSamples, detail::kBytes, Brenvo_encoder);
    }
};

// One decoding stream. A frame of ten zero bytes is a lost frame.
class Decoder : public detail::Stream<Brenvo_init_decoder, Brenvo_release_decoder> {
public:
    // Decodes frames (a multiple of 10 bytes) into samples (at least 80 per
    // frame); returns the number of frames decoded.
    std::size_t decode(View<const unsigned char> frames, View<short> samples) {
        return code_frames("Decoder", frames, detail::kBytes, samples, detail::kSamples, Brenvo_decoder);
    }

    // The same, into a new vector of exactly 80 samples per frame.
    std::vector<short> decode(View<const unsigned char> frames) {
        return code_frames<short>("Decoder", frames, detail::kBytes, detail::kSamples, Brenvo_decoder);
    }

    // Conceals samples.size() / 80 lost frames in a row (a multiple of 80),
    // filling samples; returns the number of frames concealed.
    std::size_t conceal(View<short> samples) {
        check_live("Decoder");
        const std::size_t n = detail::whole_frames(samples, detail::kSamples);
        for (std::size_t k = 0; k < n; k++)
            check_done(Brenvo_decoder_lost(handle_, samples.data() + k * frame_samples), "Decoder");
        return n;
    }
};

}  // namespace brenvo

#endif
