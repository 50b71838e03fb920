"""A test peer on loopback for the networking classes' tests.

Serves one connection in the given mode, then ends. The first line it prints is "PORT <n>";
what it received is printed as "RECEIVED <length> <md5>" and "TEXT <repr>" when the
connection ends. It never runs longer than its time limit.

  peer.py MODE [CERT KEY]

MODE: echo (greets, reads to the end), silent (accepts, says nothing), hangup (greets and
closes), tls (TLS from the start, greets, reads to the end), starttls (greets in plain text,
sends more plain text after a pause, then takes the client's TLS handshake), tls-old (as tls, but
speaking TLS 1.0 and 1.1 only).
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
        time.sleep(LIMIT / 2)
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
