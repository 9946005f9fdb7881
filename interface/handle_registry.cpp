/*
 * Gives the codec library its own handle registry.
 */
#include "handle_registry.h"

namespace brenvo {

namespace {
// Never completed: it only keys of<>, unshared through internal linkage.
struct CodecLibrary;
}  // namespace

HandleRegistry& HandleRegistry::instance() { return of<CodecLibrary>(); }

}  // namespace brenvo
