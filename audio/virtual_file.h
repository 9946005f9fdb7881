// A file libsndfile reads or writes through its virtual I/O: the C callbacks
// are routed to the virtual functions of a subclass.
#ifndef BRENVO_AUDIO_VIRTUAL_FILE_H
#define BRENVO_AUDIO_VIRTUAL_FILE_H

#include <sndfile.h>

namespace brenvo::audio {

class VirtualFile {
public:
    VirtualFile();
    virtual ~VirtualFile() = default;
    VirtualFile(const VirtualFile&) = delete;
    VirtualFile& operator=(const VirtualFile&) = delete;

    // sf_open_virtual on this file.
    SNDFILE* open(int mode, SF_INFO* info) { return sf_open_virtual(&io_, mode, info, this); }

    virtual sf_count_t length() = 0;
    virtual sf_count_t seek(sf_count_t offset, int whence) = 0;  // -1 when impossible
    virtual sf_count_t read(void* ptr, sf_count_t count) = 0;
    virtual sf_count_t write(const void* ptr, sf_count_t count) = 0;
    virtual sf_count_t tell() = 0;

private:
    SF_VIRTUAL_IO io_;
};

}  // namespace brenvo::audio

#endif
