"""SIP messages with SDP bodies for the crafted calls."""


def sdp(address, port, formats, rtpmaps=(), fmtps=(), ip6=False):
    family = "IP6" if ip6 else "IP4"
    lines = ["v=0", "o=- 1 1 IN %s %s" % (family, address), "s=-", "c=IN %s %s" % (family, address), "t=0 0",
             "m=audio %d RTP/AVP %s" % (port, " ".join(str(f) for f in formats))]
    lines += ["a=rtpmap:%s" % r for r in rtpmaps]
    lines += ["a=fmtp:%s" % f for f in fmtps]
    return "\r\n".join(lines) + "\r\n"


def message(start_line, call_id, from_tag, cseq, body="", to_tag=None, extra=()):
    headers = [start_line,
               "Via: SIP/2.0/UDP 10.0.0.1:5060;branch=z9hG4bK-%s" % cseq.replace(" ", ""),
               "From: <sip:alice@example.invalid>;tag=%s" % from_tag,
               "To: <sip:bob@example.invalid>" + (";tag=%s" % to_tag if to_tag else ""),
               "Call-ID: %s" % call_id,
               "CSeq: %s" % cseq]
    headers += list(extra)
    if body:
        headers.append("Content-Type: application/sdp")
    headers.append("Content-Length: %d" % len(body.encode()))
    return ("\r\n".join(headers) + "\r\n\r\n" + body).encode()


def call_messages(call_id, offer, answer):
    """INVITE with the offer, 200 OK with the answer, ACK; BYE comes separately."""
    return [
        message("INVITE sip:bob@example.invalid SIP/2.0", call_id, "a1", "1 INVITE", offer),
        message("SIP/2.0 200 OK", call_id, "a1", "1 INVITE", answer, to_tag="b2"),
        message("ACK sip:bob@example.invalid SIP/2.0", call_id, "a1", "1 ACK", to_tag="b2"),
    ]


def bye(call_id):
    return message("BYE sip:bob@example.invalid SIP/2.0", call_id, "a1", "2 BYE", to_tag="b2")
