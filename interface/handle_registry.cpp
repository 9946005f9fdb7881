#include "handle_registry.h"

namespace brenvo {

HandleRegistry& HandleRegistry::instance() {
    // Built in static storage on first use (thread-safe, allocates nothing,
    // cannot throw) and deliberately never destroyed.
    alignas(HandleRegistry) static unsigned char storage[sizeof(HandleRegistry)];
    static HandleRegistry* const registry = new (storage) HandleRegistry();
    return *registry;
}

}  // namespace brenvo
