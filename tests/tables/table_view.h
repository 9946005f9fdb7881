// Flat read-only view of a table of any shape, widened to 64 bits so sums
// of 32-bit entries do not wrap.
#ifndef BRENVO_TESTS_TABLE_VIEW_H
#define BRENVO_TESTS_TABLE_VIEW_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace brenvo_test {

struct TableView {
  const void* data;
  size_t count;
  bool wide;  // 32-bit entries

  int64_t operator[](size_t i) const {
    return wide ? static_cast<const int32_t*>(data)[i] : static_cast<const int16_t*>(data)[i];
  }
};

template <class A>
TableView view(const A& a) {
  using E = std::remove_all_extents_t<A>;
  static_assert(sizeof(E) == 2 || sizeof(E) == 4, "16- or 32-bit entries");
  return TableView{&a, sizeof(A) / sizeof(E), sizeof(E) == 4};
}

}  // namespace brenvo_test

#endif
