"""Calls found through SIP/SDP: dynamic payload types named G729 in any
case, static 18, annexb, the caller's side, two calls at once, a fragmented
INVITE; the stereo file lined up by capture time; grouping without SIP."""

import pytest

from capture_kit import T0, Endpoints, extract, fragments_of, rtp, write_capture
from sip_kit import bye, call_messages, sdp
from test_streams import expected_samples, payload, steady

CALLER = Endpoints("10.0.0.1", 4000, "10.0.0.2", 5000)   # caller's media to the callee's
SIP_UP = Endpoints("10.0.0.1", 5060, "10.0.0.2", 5060)


def media(frames, start_frame, ssrc, pt, delay, count=25, sid_at=None):
    packets = steady(frames[start_frame:], count=count)
    for p in packets:
        p["arrival"] += delay
    if sid_at is not None:
        packets[sid_at]["sid"] = True
        for p in packets[sid_at + 1:]:
            p["ts"] += 4000
            p["arrival"] += 0.5
        packets[sid_at + 1]["marker"] = True
    return packets, [(p["arrival"], rtp(p["seq"], p["ts"], ssrc, payload(p), pt=pt, marker=p["marker"]))
                     for p in packets]


def one_call(frames, call_id, caller, pt_offer, pt_answer, offer_map, answer_map, offer_fmtp=(), answer_fmtp=(),
             delay=0.0, callee_sid=None, fragment_invite=False):
    callee = caller.mirrored()
    offer = sdp(caller.src, caller.sport, [pt_offer, 101], [offer_map, "101 telephone-event/8000"], offer_fmtp)
    answer = sdp(callee.src, callee.sport, [pt_answer], [answer_map] if answer_map else [], answer_fmtp)
    invite, ok, ack = call_messages(call_id, offer, answer)
    signalling = SIP_UP if caller.src == "10.0.0.1" else Endpoints(caller.src, 5060, callee.src, 5060)
    invite_packet = signalling.ip(invite + (b"" if not fragment_invite else b""))
    timed = [(T0 + delay, fragments_of(invite_packet, 200) if fragment_invite else invite_packet),
             (T0 + delay + 0.1, signalling.mirrored().ip(ok)),
             (T0 + delay + 0.11, signalling.ip(ack))]
    up, up_timed = media(frames, 0, 0xCA11E4, pt_answer, delay + 0.2)
    down, down_timed = media(frames, 60, 0xCA11EE, pt_offer, delay + 0.2037, sid_at=callee_sid)
    timed += [(t, caller.ip(d)) for t, d in up_timed] + [(t, callee.ip(d)) for t, d in down_timed]
    timed.append((max(t for t, _ in timed) + 0.05, signalling.ip(bye(call_id))))
    return timed, up, down


def check_stereo(result, call, up, down, tmp_path):
    left, right = result.samples(call["file"])
    first_up, first_down = up[0]["arrival"], down[0]["arrival"]
    start = min(first_up, first_down)
    offsets = {s: round((t - start) * 8000) for s, t in zip(call["caller"] + call["callee"], (first_up, first_down))}
    assert call["offsets"] == offsets
    want_left = [0] * offsets[call["caller"][0]] + expected_samples(up, tmp_path)
    want_right = [0] * offsets[call["callee"][0]] + expected_samples(down, tmp_path)
    n = max(len(want_left), len(want_right))
    assert len(left) == n == call["samples"]
    assert left == want_left + [0] * (n - len(want_left))
    assert right == want_right + [0] * (n - len(want_right))


@pytest.mark.parametrize("variant", ["dynamic", "static-annexb-yes", "fragmented-invite"])
def test_call_found_through_sdp(variant, frames, tmp_path):
    if variant == "dynamic":
        # 96 in the offer, 97 in the answer (each side says what it receives), lower case in one.
        args = dict(pt_offer=96, pt_answer=97, offer_map="96 G729/8000", answer_map="97 g729/8000",
                    offer_fmtp=["96 annexb=no"], answer_fmtp=["97 annexb=no"])
    else:
        args = dict(pt_offer=18, pt_answer=18, offer_map="18 G729/8000", answer_map=None,
                    offer_fmtp=["18 annexb=yes"], callee_sid=10, fragment_invite=variant == "fragmented-invite")
    timed, up, down = one_call(frames, "call-1@example.invalid", CALLER, **args)
    write_capture(str(tmp_path / "c.pcap"), timed)
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    report = result.report
    assert report["capture"]["sip_calls"] == 1
    assert [s["found_by"] for s in report["streams"]] == ["sdp", "sdp"]
    caller_stream, callee_stream = report["streams"]
    assert caller_stream["payload_type"] == args["pt_answer"] and callee_stream["payload_type"] == args["pt_offer"]
    assert caller_stream["side"] == "caller" and callee_stream["side"] == "callee"
    if variant == "dynamic":
        assert caller_stream["annexb"] is False and callee_stream["annexb"] is False
    else:
        # The offer said annexb=yes for what the caller receives; the answer said nothing (which means yes).
        assert callee_stream["annexb"] is True and caller_stream["annexb"] is None
        assert callee_stream["sid_frames"] == 1
    (call,) = report["calls"]
    assert call["sip_call_id"] == "call-1@example.invalid" and call["file"] == "call-001.wav"
    assert call["caller"] == ["stream-001"] and call["callee"] == ["stream-002"]
    assert caller_stream["call"] == callee_stream["call"] == "call-001"
    check_stereo(result, call, up, down, tmp_path)


def test_two_calls_at_once_keep_their_streams(frames, tmp_path):
    other = Endpoints("10.0.1.1", 6000, "10.0.1.2", 7000)
    first, up1, down1 = one_call(frames, "first@x", CALLER, 96, 96, "96 G729/8000", "96 G729/8000")
    second, up2, down2 = one_call(frames, "second@x", other, 98, 98, "98 G729/8000", "98 G729/8000", delay=0.013)
    write_capture(str(tmp_path / "c.pcap"), sorted(first + second, key=lambda x: x[0]))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    calls = {c["sip_call_id"]: c for c in result.report["calls"]}
    assert set(calls) == {"first@x", "second@x"}
    by_id = {s["id"]: s for s in result.report["streams"]}
    for call_id, (up, down), endpoints in (("first@x", (up1, down1), CALLER), ("second@x", (up2, down2), other)):
        call = calls[call_id]
        assert by_id[call["caller"][0]]["source"] == "%s:%d" % (endpoints.src, endpoints.sport)
        check_stereo(result, call, up, down, tmp_path)


def test_dynamic_payload_type_needs_sdp_or_the_option(frames, tmp_path):
    """RTP of payload type 96 without signalling is not taken for this codec;
    the message names what was seen, and --payload-type 96 takes it."""
    up, up_timed = media(frames, 0, 0x96, 96, 0.0)
    write_capture(str(tmp_path / "c.pcap"), [(t, CALLER.ip(d)) for t, d in up_timed])
    refused = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), check=False)
    assert refused.returncode == 1
    assert "no stream of this codec" in refused.stderr and "96 (24 packets)" in refused.stderr
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"), "--payload-type", "96")
    assert result.stream()["found_by"] == "--payload-type"
    assert result.samples("stream-001.wav") == [expected_samples(up, tmp_path)]


def test_grouped_by_mirrored_addresses_without_sip(frames, tmp_path):
    up, up_timed = media(frames, 0, 0x1, 18, 0.0)
    down, down_timed = media(frames, 60, 0x2, 18, 0.0115)
    timed = [(t, CALLER.ip(d)) for t, d in up_timed] + [(t, CALLER.mirrored().ip(d)) for t, d in down_timed]
    # A third stream elsewhere has no partner: no call.
    alone, alone_timed = media(frames, 100, 0x3, 18, 0.005)
    timed += [(t, Endpoints("10.9.9.9", 1234, "10.0.0.2", 5000).ip(d)) for t, d in alone_timed]
    write_capture(str(tmp_path / "c.pcap"), sorted(timed, key=lambda x: x[0]))
    result = extract(str(tmp_path / "c.pcap"), str(tmp_path / "out"))
    (call,) = result.report["calls"]
    assert call["sip_call_id"] is None
    streams = {s["ssrc"]: s for s in result.report["streams"]}
    assert streams[3]["call"] is None and streams[3]["side"] is None
    assert streams[1]["side"] == "caller" and streams[2]["side"] == "callee"
    check_stereo(result, call, up, down, tmp_path)
