// The one failure path of the operators: div_s with operands outside
// 0 <= var1 <= var2, var2 > 0. Callers guarantee this never happens; if it
// does, the process stops with a failure status rather than report success.
#include <cstdio>
#include <cstdlib>

#include "operators.h"

namespace brenvo {
namespace detail {

void div_s_failure(Word16 var1, Word16 var2) {
    if (var1 > var2 || var1 < 0 || var2 < 0) {
        std::printf("Division Error var1=%d  var2=%d\n", var1, var2);
    } else {
        std::printf("Division by 0, Fatal error \n");
    }
    std::fflush(stdout);
    std::exit(EXIT_FAILURE);
}

}  // namespace detail
}  // namespace brenvo
