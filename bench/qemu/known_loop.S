// A guest program of known length for checking the instruction counter:
// LOOPS (below 2^32, at least 1) turns of a two-instruction loop, so it
// runs exactly 2 * LOOPS + 5 instructions from its first to its exit call.
    .global _start
_start:
    movz x0, #(LOOPS & 0xffff)
    movk x0, #(LOOPS >> 16), lsl #16
1:  subs x0, x0, #1
    b.ne 1b
    mov x8, #93          // exit(0)
    mov x0, #0
    svc #0
