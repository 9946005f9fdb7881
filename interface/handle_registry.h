// Live handles of the process. A handle is the address of a codec object that
// the handle functions made. Each live object has an entry here tagged with
// its kind; release erases the entry. So a call can tell a live handle of the
// right kind from a handle of the other kind, a released one or any other
// integer without reading the memory it names, which may have been freed or
// may hold an object of another type (reading a tag through the wrong type
// would itself be undefined behaviour).
//
// Lock: shared by the lookups of the coding calls, exclusive for create and
// destroy. It is held only around the lookup, never while a frame is coded,
// so create and destroy never wait for coding work on other handles.
#ifndef BRENVO_HANDLE_REGISTRY_H
#define BRENVO_HANDLE_REGISTRY_H

#include <memory>
#include <mutex>
#include <new>
#include <shared_mutex>
#include <unordered_map>

namespace brenvo {

enum class HandleTag { kEncoder, kDecoder, kRtpPacketizer, kRtpPlayout };

class HandleRegistry {
public:
    // The codec library's registry; never destroyed, so a host may still
    // release handles from its own static destructors.
    static HandleRegistry& instance();

    // The registry of the library named by Library (a type of its own): one
    // per library, so that a library linked as a shared object, which keeps
    // these symbols to itself, and the same library linked statically beside
    // another both have exactly one. Built in static storage on first use
    // (thread-safe, allocates nothing) and never destroyed, as above.
    template <class Library>
    static HandleRegistry& of() {
        alignas(HandleRegistry) static unsigned char storage[sizeof(HandleRegistry)];
        static HandleRegistry* const registry = new (storage) HandleRegistry();
        return *registry;
    }

    // Makes a new object from args and registers it with its tag; 0 when
    // memory runs out.
    template <class Object, class... Args>
    unsigned long create(HandleTag tag, const Args&... args) noexcept {
        try {
            std::unique_ptr<Object> object(new Object(args...));
            const unsigned long handle = reinterpret_cast<unsigned long>(object.get());
            std::unique_lock<std::shared_mutex> lock(mutex_);
            live_.emplace(handle, tag);
            object.release();
            return handle;
        } catch (...) {  // std::bad_alloc, or a lock that cannot be taken
            return 0;
        }
    }

    // The live object with this tag that the handle names, or nullptr.
    template <class Object>
    Object* find(unsigned long handle, HandleTag tag) noexcept {
        if (!plausible<Object>(handle)) return nullptr;
        try {
            std::shared_lock<std::shared_mutex> lock(mutex_);
            const auto it = live_.find(handle);
            return it != live_.end() && it->second == tag ? reinterpret_cast<Object*>(handle) : nullptr;
        } catch (...) {  // a lock that cannot be taken
            return nullptr;
        }
    }

    // Unregisters the object and destroys it; false (nothing touched) unless
    // the handle names a live object with this tag.
    template <class Object>
    bool destroy(unsigned long handle, HandleTag tag) noexcept {
        if (!plausible<Object>(handle)) return false;
        try {
            std::unique_lock<std::shared_mutex> lock(mutex_);
            const auto it = live_.find(handle);
            if (it == live_.end() || it->second != tag) return false;
            live_.erase(it);
        } catch (...) {
            return false;
        }
        delete reinterpret_cast<Object*>(handle);
        return true;
    }

private:
    HandleRegistry() = default;

    // Null and misaligned integers never name an object: refused without a lock.
    template <class Object>
    static bool plausible(unsigned long handle) noexcept {
        return handle != 0 && handle % alignof(Object) == 0;
    }

    std::shared_mutex mutex_;
    std::unordered_map<unsigned long, HandleTag> live_;
};

}  // namespace brenvo

#endif
