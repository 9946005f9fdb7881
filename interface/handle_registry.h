// Live handles of the process. A handle is the address of an object that the
// handle functions made. The registry tells a live handle from a released one
// or from any other integer without reading memory that may have been freed;
// the object's tag then tells an encoder from a decoder.
//
// Lock: shared by the lookups of the coding calls, exclusive for create and
// destroy. It is held only around the lookup, never while a frame is coded,
// so create and destroy never wait for coding work on other handles.
#ifndef BRENVO_HANDLE_REGISTRY_H
#define BRENVO_HANDLE_REGISTRY_H

#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_set>

namespace brenvo {

// Distinct non-zero words, so an object of one kind never reads as the other.
enum class HandleTag : std::uint32_t { kReleased = 0, kEncoder = 0x456e6331u, kDecoder = 0x44656331u };

// A codec object as a handle owns it: the codec and the tag of its kind.
// Single inheritance, so the handle is also the codec object's address.
template <class Codec, HandleTag Kind>
struct TaggedCodec final : Codec {
    static constexpr HandleTag kKind = Kind;
    HandleTag tag = Kind;
};

class HandleRegistry {
public:
    // The process's registry; never destroyed, so a host may still release
    // handles from its own static destructors.
    static HandleRegistry& instance();

    // Makes a new object and registers it; 0 when memory runs out.
    template <class Object>
    unsigned long create() noexcept {
        try {
            std::unique_ptr<Object> object(new Object());
            const unsigned long handle = reinterpret_cast<unsigned long>(object.get());
            std::unique_lock<std::shared_mutex> lock(mutex_);
            live_.insert(handle);
            object.release();
            return handle;
        } catch (...) {  // std::bad_alloc, or a lock that cannot be taken
            return 0;
        }
    }

    // The live object of this kind that the handle names, or nullptr.
    template <class Object>
    Object* find(unsigned long handle) noexcept {
        if (!plausible<Object>(handle)) return nullptr;
        try {
            std::shared_lock<std::shared_mutex> lock(mutex_);
            if (live_.count(handle) == 0) return nullptr;
            Object* object = reinterpret_cast<Object*>(handle);
            return object->tag == Object::kKind ? object : nullptr;
        } catch (...) {  // a lock that cannot be taken
            return nullptr;
        }
    }

    // Unregisters the object, clears its tag and destroys it; false (nothing
    // touched) unless the handle names a live object of this kind.
    template <class Object>
    bool destroy(unsigned long handle) noexcept {
        if (!plausible<Object>(handle)) return false;
        Object* object;
        try {
            std::unique_lock<std::shared_mutex> lock(mutex_);
            const auto it = live_.find(handle);
            if (it == live_.end()) return false;
            object = reinterpret_cast<Object*>(handle);
            if (object->tag != Object::kKind) return false;
            object->tag = HandleTag::kReleased;
            live_.erase(it);
        } catch (...) {
            return false;
        }
        delete object;
        return true;
    }

private:
    HandleRegistry() = default;

    // Null and misaligned integers never name an object: refused without a lock.
    template <class Object>
    static bool plausible(unsigned long handle) {
        return handle != 0 && handle % alignof(Object) == 0;
    }

    std::shared_mutex mutex_;
    std::unordered_set<unsigned long> live_;
};

}  // namespace brenvo

#endif
