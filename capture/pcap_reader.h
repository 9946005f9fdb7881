// A capture file read one frame at a time through libpcap: pcap (micro- or
// nanosecond) and pcapng, times in microseconds. A damaged or cut-short
// file ends the reading at its last whole frame, and says where.
#ifndef BRENVO_CAPTURE_PCAP_READER_H
#define BRENVO_CAPTURE_PCAP_READER_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

struct pcap;

namespace brenvo::capture {

struct Frame {
    const std::uint8_t* data = nullptr;
    std::size_t caplen = 0;   // bytes captured
    std::size_t length = 0;   // bytes on the wire
    std::int64_t time_us = 0;
};

class PcapReader {
public:
    // Opens path ("-" is standard input); throws Error naming the file and
    // libpcap's reason when it is not a capture libpcap reads.
    explicit PcapReader(const std::string& path);
    // Reads an open file (a memory stream, say), named `name` in messages;
    // the reader closes it.
    PcapReader(std::FILE* file, const std::string& name);
    ~PcapReader();
    PcapReader(const PcapReader&) = delete;
    PcapReader& operator=(const PcapReader&) = delete;

    // The next frame; false at the end, or where the file stops being
    // readable (then stopped() says why).
    bool next(Frame& frame);

    int link_type() const { return dlt_; }
    std::string link_type_name() const;   // "EN10MB", "LINUX_SLL2", or the number
    const char* format() const { return pcapng_ ? "pcapng" : "pcap"; }
    std::uint64_t frames() const { return frames_; }
    // Empty after a clean end; else what libpcap said, with the frame count
    // and the byte offset of the end of the last whole frame.
    const std::string& stopped() const { return stopped_; }
    // Bytes of the file read so far (for progress), -1 when unknown.
    std::int64_t position() const;

private:
    void opened();

    pcap* pcap_ = nullptr;
    std::string path_;
    int dlt_ = 0;
    bool pcapng_ = false;
    std::uint64_t frames_ = 0;
    std::int64_t last_whole_end_ = 0;
    std::string stopped_;
};

}  // namespace brenvo::capture

#endif
