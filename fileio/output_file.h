// An output file that is written whole or not at all. A regular file (new
// or existing) is written under a temporary name in the same folder and
// renamed into place by commit(), after its data has reached the disk; until
// then, and whenever commit() is not reached, an existing file of that name
// is untouched. Pipes, devices and the file standard output already writes
// to cannot be replaced that way and are written directly.
#ifndef BRENVO_FILEIO_OUTPUT_FILE_H
#define BRENVO_FILEIO_OUTPUT_FILE_H

#include <cstdio>
#include <string>

namespace brenvo::fileio {

// A temporary output is named kTemporaryPrefix, ten random letters and
// digits, then kTemporarySuffix, in the output's folder: hidden, and as long
// whatever the output is called. One is left behind only when the process is
// killed with SIGKILL (or the machine stops) while it writes.
inline constexpr const char kTemporaryPrefix[] = ".brenvo-";
inline constexpr const char kTemporarySuffix[] = ".tmp";

// What open() does with a regular file already at the path.
enum class Existing {
    Replace,  // replaced by commit(), unless it is read-only
    Keep,     // never replaced: open() fails with EEXIST, and commit() too if
              // one appears meanwhile
};

// Why open() refuses to replace a regular file that has no write permission
// for the caller or none for anyone (root too): the rename would bypass it.
inline constexpr const char kReadOnly[] = "Read-only file, not replaced";

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // discard() unless committed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Opens path for writing. "-" is standard output when dash_is_stdout.
    // A path that is the file standard output refers to (such as
    // "/dev/stdout") is written through descriptor 1 too. False when the file
    // cannot be created, with errno set, or refused (refusal() says why): a
    // symbolic link to nothing (the file it names is not made), and standard
    // output or error when the program started with them closed, and an
    // existing read-only regular file (kReadOnly).
    bool open(const std::string& path, bool dash_is_stdout, Existing existing = Existing::Replace);

    // Why open() refused the path, or nullptr when errno tells.
    const char* refusal() const { return refusal_; }

    int fd() const { return fd_; }

    // A buffered stream on fd(), made on first use; nullptr with errno set.
    // Use either this or fd() for writing, not both.
    std::FILE* stream();

    // True when the data goes to a temporary file that commit() renames.
    bool replaces_on_commit() const { return !temp_path_.empty(); }

    // Flushes the stream, forces the data to disk, closes the file, renames
    // it into place and forces the folder's new entry to disk, so a power cut
    // leaves the old output or the new one, never an empty file. False with
    // errno set when any of that fails; before the rename the temporary is
    // then removed and the old output stays.
    bool commit();

    // Closes the file and removes the temporary; the old output stays.
    void discard();

private:
    bool close_file();
    bool refuse(const char* why);

    int fd_ = -1;
    std::FILE* stream_ = nullptr;
    std::string path_;       // where the output belongs
    std::string temp_path_;  // empty when written directly
    int slot_ = -1;          // registration of temp_path_
    bool keep_existing_ = false;
    const char* refusal_ = nullptr;
};

// For programs whose standard output can carry their data: once an
// OutputFile takes standard output, text still printed there (the codec's
// LSP stability warnings) goes to standard error instead of into the data.
// Off unless the program asks; a library caller's standard output is left
// alone.
void divert_text_when_data_takes_standard_output();

}  // namespace brenvo::fileio

#endif
