#include "pcap_reader.h"

#include <pcap/pcap.h>

#include <algorithm>
#include <cstdio>

#include "capture_error.h"

namespace brenvo::capture {

PcapReader::PcapReader(const std::string& path) : path_(path) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_ = pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_MICRO, error);
    if (pcap_ == nullptr) throw Error(path + ": " + error);
    opened();
}

PcapReader::PcapReader(std::FILE* file, const std::string& name) : path_(name) {
    char error[PCAP_ERRBUF_SIZE] = "";
    pcap_ = pcap_fopen_offline_with_tstamp_precision(file, PCAP_TSTAMP_PRECISION_MICRO, error);
    if (pcap_ == nullptr) {
        std::fclose(file);
        throw Error(name + ": " + error);
    }
    opened();
}

void PcapReader::opened() {
    dlt_ = pcap_datalink(pcap_);
    // libpcap gives a pcapng file the section's version, 1.0; pcap files are 2.4.
    pcapng_ = pcap_major_version(pcap_) == 1;
    last_whole_end_ = position();
}

PcapReader::~PcapReader() {
    if (pcap_ != nullptr) pcap_close(pcap_);
}

std::int64_t PcapReader::position() const {
    std::FILE* f = pcap_file(pcap_);
    if (f == nullptr) return -1;
    const long at = std::ftell(f);
    return at < 0 ? -1 : at;
}

std::string PcapReader::link_type_name() const {
    const char* name = pcap_datalink_val_to_name(dlt_);
    return name != nullptr ? name : std::to_string(dlt_);
}

bool PcapReader::next(Frame& frame) {
    if (!stopped_.empty()) return false;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    const int status = pcap_next_ex(pcap_, &header, &data);
    if (status == 1) {
        frames_++;
        last_whole_end_ = position();
        frame.data = data;
        frame.caplen = header->caplen;
        frame.length = header->len;
        // pcapng times are 64-bit: kept within +-2^40 s, so sums and
        // differences of microseconds cannot overflow.
        constexpr std::int64_t kLimit = std::int64_t{1} << 40;
        const std::int64_t sec = std::clamp<std::int64_t>(header->ts.tv_sec, -kLimit, kLimit);
        frame.time_us = sec * 1000000 + header->ts.tv_usec;
        return true;
    }
    if (status == PCAP_ERROR) {
        stopped_ = std::string(pcap_geterr(pcap_)) + " (after frame " + std::to_string(frames_);
        if (last_whole_end_ >= 0) stopped_ += ", which ends at byte " + std::to_string(last_whole_end_);
        stopped_ += ")";
    }
    return false;
}

}  // namespace brenvo::capture
