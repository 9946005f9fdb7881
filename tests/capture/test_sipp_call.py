"""A real call: two SIPp instances (Debian's sip-tester) on loopback, whose
SDP offers this codec (a dynamic payload type with annexb=no, or static 18
with annexb=yes), each playing a capture of our packetizer's RTP into the
call (SIPp's pcap play), recorded by tcpdump (on the loopback interface, and on "any": a Linux cooked
capture). `brenvo rtp extract` finds the
call through its SIP/SDP; the stereo file's channels are the frame decoder's
output on the frames each side sent. Every peer is started and stopped here,
bounded in time; root is needed to capture."""

import os
import signal
import socket
import struct
import subprocess
import time

import pytest

from capture_kit import DECODER_TOOL, MAKE_CALL_CAPTURE, extract, read_wav
from conftest import need_program

UAC = """<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="brenvo caller">
  <send retrans="500"><![CDATA[
INVITE sip:callee@127.0.0.1:{uas_port} SIP/2.0
Via: SIP/2.0/UDP 127.0.0.1:{uac_port};branch=[branch]
From: caller <sip:caller@127.0.0.1:{uac_port}>;tag=[pid]SIPpTag00[call_number]
To: callee <sip:callee@127.0.0.1:{uas_port}>
Call-ID: [call_id]
CSeq: 1 INVITE
Contact: sip:caller@127.0.0.1:{uac_port}
Max-Forwards: 70
Content-Type: application/sdp
Content-Length: [len]

v=0
o=caller 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio {uac_media} RTP/AVP {pt} 101
a=rtpmap:{pt} G729/8000
a=fmtp:{pt} annexb={annexb}
a=rtpmap:101 telephone-event/8000
]]></send>
  <recv response="100" optional="true"/>
  <recv response="180" optional="true"/>
  <recv response="200"/>
  <send><![CDATA[
ACK sip:callee@127.0.0.1:{uas_port} SIP/2.0
Via: SIP/2.0/UDP 127.0.0.1:{uac_port};branch=[branch]
From: caller <sip:caller@127.0.0.1:{uac_port}>;tag=[pid]SIPpTag00[call_number]
To: callee <sip:callee@127.0.0.1:{uas_port}>[peer_tag_param]
Call-ID: [call_id]
CSeq: 1 ACK
Contact: sip:caller@127.0.0.1:{uac_port}
Max-Forwards: 70
Content-Length: 0
]]></send>
  <nop><action><exec play_pcap_audio="{pcap}"/></action></nop>
  <pause milliseconds="{hold_ms}"/>
  <send retrans="500"><![CDATA[
BYE sip:callee@127.0.0.1:{uas_port} SIP/2.0
Via: SIP/2.0/UDP 127.0.0.1:{uac_port};branch=[branch]
From: caller <sip:caller@127.0.0.1:{uac_port}>;tag=[pid]SIPpTag00[call_number]
To: callee <sip:callee@127.0.0.1:{uas_port}>[peer_tag_param]
Call-ID: [call_id]
CSeq: 2 BYE
Contact: sip:caller@127.0.0.1:{uac_port}
Max-Forwards: 70
Content-Length: 0
]]></send>
  <recv response="200" crlf="true"/>
</scenario>
"""

UAS = """<?xml version="1.0" encoding="ISO-8859-1" ?>
<scenario name="brenvo callee">
  <recv request="INVITE" crlf="true"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:];tag=[pid]SIPpTag01[call_number]
[last_Call-ID:]
[last_CSeq:]
Contact: <sip:callee@127.0.0.1:{uas_port}>
Content-Type: application/sdp
Content-Length: [len]

v=0
o=callee 1 1 IN IP4 127.0.0.1
s=-
c=IN IP4 127.0.0.1
t=0 0
m=audio {uas_media} RTP/AVP {pt}
a=rtpmap:{pt} G729/8000
a=fmtp:{pt} annexb={annexb}
]]></send>
  <recv request="ACK" crlf="true"/>
  <nop><action><exec play_pcap_audio="{pcap}"/></action></nop>
  <recv request="BYE"/>
  <send><![CDATA[
SIP/2.0 200 OK
[last_Via:]
[last_From:]
[last_To:]
[last_Call-ID:]
[last_CSeq:]
Content-Length: 0
]]></send>
</scenario>
"""

SECONDS = 1.5


def free_udp_ports(count, step=1):
    """Ports free now on 127.0.0.1 (each with the next `step - 1` free too), so
    that runs beside other tests on the machine do not collide."""
    ports = []
    while len(ports) < count:
        with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
            s.bind(("127.0.0.1", 0))
            port = s.getsockname()[1]
        if port % 2 or port + step > 65535 or any(abs(port - p) < step for p in ports):
            continue
        try:
            holders = []
            for p in range(port, port + step):
                h = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
                holders.append(h)
                h.bind(("127.0.0.1", p))
            ports.append(port)
        except OSError:
            pass
        finally:
            for h in holders:
                h.close()
    return ports


def stop(proc, sig=signal.SIGTERM):
    if proc.poll() is None:
        proc.send_signal(sig)
        try:
            proc.wait(timeout=10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait(timeout=10)


# On the loopback interface (Ethernet to libpcap), and on "any" (Linux cooked v2).
@pytest.mark.parametrize("pt, annexb, interface, link_type", [(96, "no", "lo", "EN10MB"),
                                                              (18, "yes", "any", "LINUX_SLL2")])
def test_sipp_call_recorded_by_tcpdump(pt, annexb, interface, link_type, frames, tmp_path):
    sipp = need_program("sipp")
    tcpdump = need_program("tcpdump")
    if os.geteuid() != 0:
        if os.environ.get("CI"):
            pytest.fail("capturing on the loopback interface needs root")
        pytest.skip("capturing on the loopback interface needs root")

    count = int(SECONDS * 100)
    sides = {"caller": frames[:count], "callee": frames[count // 3:count // 3 + count]}
    for side, fr in sides.items():
        open(tmp_path / (side + ".frames"), "wb").write(b"".join(fr))
        subprocess.run([MAKE_CALL_CAPTURE, str(tmp_path / (side + ".frames")), str(tmp_path / (side + ".pcap")),
                        "--one-way", "--seconds", str(SECONDS), "--payload-type", str(pt)], check=True, timeout=30)
    uac_port, uas_port = free_udp_ports(2)
    uac_media, uas_media = free_udp_ports(2, step=4)
    values = dict(uac_port=uac_port, uas_port=uas_port, uac_media=uac_media, uas_media=uas_media, pt=pt,
                  annexb=annexb, hold_ms=int(SECONDS * 1000) + 300)
    open(tmp_path / "uac.xml", "w").write(UAC.format(pcap=tmp_path / "caller.pcap", **values))
    open(tmp_path / "uas.xml", "w").write(UAS.format(pcap=tmp_path / "callee.pcap", **values))

    ports = [uac_port, uas_port] + [p + i for p in (uac_media, uas_media) for i in range(4)]
    capture = tmp_path / "call.pcap"
    recorder = subprocess.Popen([tcpdump, "-i", interface, "-U", "-n", "-s", "0", "-w", str(capture),
                                 "udp and (" + " or ".join("port %d" % p for p in ports) + ")"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    callee = caller = None
    try:
        # tcpdump says "listening on lo" once it captures.
        deadline = time.monotonic() + 10
        line = b""
        while b"listening" not in line and time.monotonic() < deadline and recorder.poll() is None:
            line = recorder.stderr.readline()
        assert b"listening" in line, "tcpdump did not start"
        common = ["-i", "127.0.0.1", "-m", "1", "-nd", "-nostdin", "-timeout", "30s", "-timeout_error",
                  "-trace_err", "-error_file", str(tmp_path / "sipp-errors.log")]
        callee = subprocess.Popen([sipp, "-sf", str(tmp_path / "uas.xml"), "-p", str(uas_port),
                                   "-mp", str(uas_media), *common],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=tmp_path)
        time.sleep(0.3)
        caller = subprocess.run([sipp, "-sf", str(tmp_path / "uac.xml"), "-p", str(uac_port),
                                 "-mp", str(uac_media), *common, "127.0.0.1:%d" % uas_port],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=tmp_path, timeout=60)
        assert caller.returncode == 0, open(tmp_path / "sipp-errors.log").read() if os.path.exists(
            tmp_path / "sipp-errors.log") else "sipp failed"
        callee.wait(timeout=30)
        time.sleep(0.2)
    finally:
        if callee is not None:
            stop(callee)
        stop(recorder, signal.SIGINT)

    result = extract(str(capture), str(tmp_path / "out"))
    report = result.report
    assert report["capture"]["sip_calls"] == 1 and report["capture"]["complete"]
    assert report["capture"]["link_type"] == link_type
    (call,) = report["calls"]
    assert call["sip_call_id"] and call["file"] == "call-001.wav"
    streams = {s["id"]: s for s in report["streams"]}
    assert len(streams) == 2
    for s in streams.values():
        assert s["found_by"] == "sdp" and s["payload_type"] == pt
        assert s["annexb"] is (annexb == "yes")
        assert s["lost"] == 0 and s["packets"] == count // 2
    assert streams[call["caller"][0]]["destination"] == "127.0.0.1:%d" % uas_media
    assert streams[call["callee"][0]]["destination"] == "127.0.0.1:%d" % uac_media

    left, right = read_wav(os.path.join(result.dir, call["file"]))
    for channel, side, stream_id in ((left, "caller", call["caller"][0]), (right, "callee", call["callee"][0])):
        pcm = tmp_path / (side + ".raw")
        subprocess.run([DECODER_TOOL, str(tmp_path / (side + ".frames")), str(pcm)], check=True,
                       capture_output=True, timeout=30)
        data = open(pcm, "rb").read()
        direct = list(struct.unpack("<%dh" % (len(data) // 2), data))
        at = call["offsets"][stream_id]
        assert channel[at:at + len(direct)] == direct, side
        assert not any(channel[:at]) and not any(channel[at + len(direct):])
