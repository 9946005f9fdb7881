/* Instruction counter for qemu user-mode emulation (a TCG plugin): at every
 * execution of a translated block, the block's guest instruction count is
 * added to one counter, which is printed when the emulated process exits.
 * With functions=on each block also adds its count to the function it lies
 * in (the symbol of its first instruction: a block ends at every branch, so
 * it never spans two functions), which gives self counts per function as
 * callgrind's; code inlined into a function counts as that function's.
 * Used by scripts/count_instructions_aarch64.sh.
 *
 * Debian's qemu accepts plugins of API version 1 but ships no plugin header,
 * so the few types and functions used here are declared below as that
 * version defines them.
 *
 * Load: qemu-aarch64 -plugin count_insns.so[,out=FILE][,functions=on|off] PROGRAM...
 * Prints "instructions N" and with functions=on a line "function N NAME" for
 * each function that ran (NAME as the symbol table has it, "?" outside it),
 * to FILE, or to standard error without out=. The counters are added to
 * without atomics: exact for a single-threaded guest, as the counting
 * driver is. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_info_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
enum qemu_plugin_op { QEMU_PLUGIN_INLINE_ADD_U64 };
typedef void (*qemu_plugin_vcpu_tb_trans_cb_t)(qemu_plugin_id_t id, struct qemu_plugin_tb *tb);
typedef void (*qemu_plugin_udata_cb_t)(qemu_plugin_id_t id, void *userdata);

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, qemu_plugin_vcpu_tb_trans_cb_t cb);
void qemu_plugin_register_vcpu_tb_exec_inline(struct qemu_plugin_tb *tb, enum qemu_plugin_op op, void *ptr,
                                              uint64_t imm);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb *tb);
struct qemu_plugin_insn *qemu_plugin_tb_get_insn(const struct qemu_plugin_tb *tb, size_t idx);
const char *qemu_plugin_insn_symbol(const struct qemu_plugin_insn *insn);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, qemu_plugin_udata_cb_t cb, void *userdata);

#define EXPORT __attribute__((visibility("default")))
EXPORT int qemu_plugin_version = 1;

/* Functions by symbol: an open-addressed table keyed by the symbol's address
 * in qemu's symbol table (stable for the whole run); past its size, blocks
 * of further functions count under "?". */
enum { kFunctions = 8192 };
struct function {
    const char *name;
    uint64_t executed;
};

static uint64_t executed;
static struct function functions[kFunctions];
static struct function unknown = {"?", 0};
static int by_function;
static char out_path[4096];

static struct function *function_of(const char *name) {
    if (name == NULL) return &unknown;
    size_t i = ((uintptr_t)name >> 3) % kFunctions;
    for (size_t probes = 0; probes < kFunctions; probes++, i = (i + 1) % kFunctions) {
        if (functions[i].name == name) return &functions[i];
        if (functions[i].name == NULL) {
            functions[i].name = name;
            return &functions[i];
        }
    }
    return &unknown;
}

/* Translation time: the block adds its length to the counters each time it runs. */
static void on_translate(qemu_plugin_id_t id, struct qemu_plugin_tb *tb) {
    (void)id;
    const size_t n = qemu_plugin_tb_n_insns(tb);
    qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &executed, n);
    if (by_function && n > 0) {
        struct function *f = function_of(qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0)));
        qemu_plugin_register_vcpu_tb_exec_inline(tb, QEMU_PLUGIN_INLINE_ADD_U64, &f->executed, n);
    }
}

static void report(qemu_plugin_id_t id, void *userdata) {
    (void)id;
    (void)userdata;
    FILE *f = out_path[0] != '\0' ? fopen(out_path, "w") : stderr;
    if (f == NULL) {
        fprintf(stderr, "count_insns: cannot write %s\n", out_path);
        return;
    }
    fprintf(f, "instructions %llu\n", (unsigned long long)executed);
    for (size_t i = 0; by_function && i < kFunctions; i++)
        if (functions[i].name != NULL && functions[i].executed > 0)
            fprintf(f, "function %llu %s\n", (unsigned long long)functions[i].executed, functions[i].name);
    if (by_function && unknown.executed > 0) fprintf(f, "function %llu ?\n", (unsigned long long)unknown.executed);
    if (f != stderr) fclose(f);
}

EXPORT int qemu_plugin_install(qemu_plugin_id_t id, const struct qemu_info_t *info, int argc, char **argv) {
    (void)info;
    for (int i = 0; i < argc; i++) {
        if (strncmp(argv[i], "out=", 4) == 0 && strlen(argv[i] + 4) < sizeof out_path) {
            strcpy(out_path, argv[i] + 4);
        } else if (strcmp(argv[i], "functions=on") == 0 || strcmp(argv[i], "functions=off") == 0) {
            by_function = strcmp(argv[i], "functions=on") == 0;
        } else {
            fprintf(stderr, "count_insns: unknown argument %s (out=FILE, functions=on|off)\n", argv[i]);
            return -1;
        }
    }
    qemu_plugin_register_vcpu_tb_trans_cb(id, on_translate);
    qemu_plugin_register_atexit_cb(id, report, NULL);
    return 0;
}
