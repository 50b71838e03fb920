"""A test peer on loopback for the networking classes' tests.

Serves one connection in the given mode, then ends. The first line it prints is "PORT <n>";
what it received is printed as "RECEIVED <length> <md5>" and "TEXT <repr>" when the
connection ends. It never runs longer than its time limit.

  peer.py MODE [CERT KEY]

MODE: echo (greets, reads to the end), silent (accepts, says nothing, reads to the end), hangup (greets and
closes), tls (TLS from the start, greets, reads to the end), starttls (greets in plain text,
sends more plain text after a pause, then takes the client's TLS handshake), tls-old (as tls, but
speaking TLS 1.0 and 1.1 only), smtp-drip (an SMTP greeting whose bytes come one every 0.1 s and
never reach a line end), smtp-long-line (an SMTP greeting of 20,000 bytes before its line end),
garbage (plain text where a TLS handshake should be), endless-record (a TLS record header that
promises more than ever comes), oversized-record (a TLS record longer than the protocol allows),
tls-hangup (completes the TLS handshake, then closes). The SMTP and garbage modes print "CLOSED"
once the client has closed the connection. The silent and endless-record modes print "HELLO <n>"
once the client's first bytes came (a TLS client's hello: its handshake is under way).
"""
import hashlib
import socket
import ssl
import sys
import time

LIMIT = 20.0


def report(data):
    print("RECEIVED", len(data), hashlib.md5(data).hexdigest(), flush=True)
    print("TEXT", repr(data[:200]), flush=True)


def send(conn, data):
    try:
        conn.sendall(data)
    except (OSError, ssl.SSLError):
        pass


def read_to_end(conn):
    data = b""
    conn.settimeout(LIMIT)
    try:
        while True:
            chunk = conn.recv(65536)
            if not chunk:
                break
            data += chunk
    except (OSError, ssl.SSLError):
        pass
    return data


def hello(conn):
    """Waits for the client's first bytes and says they came."""
    conn.settimeout(LIMIT)
    try:
        data = conn.recv(65536)
    except OSError:
        data = b""
    print("HELLO", len(data), flush=True)
    return data


def handshake(context, conn):
    """The connection over TLS, or None when the client gave up (reported as nothing received)."""
    try:
        return context.wrap_socket(conn, server_side=True)
    except (OSError, ssl.SSLError) as e:
        print("HANDSHAKE", type(e).__name__, flush=True)
        report(b"")
        return None


def main():
    mode = sys.argv[1]
    if mode == "http":  # an HTTP server, see http_peer.py
        import http_peer
        http_peer.serve()
        return
    if mode == "smtp":  # an SMTP server, see smtp_peer.py
        import smtp_peer
        smtp_peer.main(sys.argv[2:])
        return
    context = None
    if len(sys.argv) > 3:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        if mode == "tls-old":
            context.set_ciphers("DEFAULT:@SECLEVEL=0")
            context.minimum_version = ssl.TLSVersion.TLSv1
            context.maximum_version = ssl.TLSVersion.TLSv1_1
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", 0))
    listener.listen(5)
    listener.settimeout(LIMIT)
    print("PORT", listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    if mode == "echo":
        send(conn, b"hola\r\n")
        report(read_to_end(conn))
    elif mode == "silent":
        if hello(conn):
            read_to_end(conn)
    elif mode == "hangup":
        send(conn, b"chau\r\n")
        conn.close()
        time.sleep(1)
    elif mode in ("tls", "tls-old"):
        secure = handshake(context, conn)
        if secure is None:
            return
        send(secure, b"hola segura\r\n")
        report(read_to_end(secure))
    elif mode == "smtp-drip":
        for byte in b"220" + b" " * int(LIMIT * 10):
            try:
                conn.sendall(bytes([byte]))
            except OSError:
                break
            time.sleep(0.1)
        print("CLOSED", flush=True)
    elif mode == "smtp-long-line":
        send(conn, b"220 " + b"x" * 20000 + b"\r\n")
        read_to_end(conn)
        print("CLOSED", flush=True)
    elif mode in ("garbage", "endless-record", "oversized-record"):
        if mode == "garbage":
            send(conn, b"220 esto no es TLS\r\n" * 20)
        elif mode == "endless-record":  # a handshake record of 16,000 bytes, of which 5 come
            send(conn, bytes([22, 3, 3, 0x3E, 0x80]) + b"\x02" * 5)
            hello(conn)
        else:  # a handshake record of 65,535 bytes, past the 16,384 + 2,048 allowed
            send(conn, bytes([22, 3, 3, 0xFF, 0xFF]) + b"\x02" * 65535)
        read_to_end(conn)
        print("CLOSED", flush=True)
    elif mode == "tls-hangup":
        secure = handshake(context, conn)
        if secure is None:
            return
        secure.close()
        time.sleep(1)
    elif mode == "starttls":
        conn.sendall(b"220 listo\r\n")
        time.sleep(0.2)
        conn.sendall(b"250 INYECTADO\r\n")
        secure = handshake(context, conn)
        if secure is None:
            return
        send(secure, b"segura\r\n")
        report(read_to_end(secure))
    conn.close()


main()
