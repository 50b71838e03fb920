"""An HTTP server on loopback for NetHttpClient's tests, run by peer.py's "http" mode.

Each request comes on a connection of its own and the connection is closed after the answer.

  GET /basic     401 with a Basic challenge until the credentials are usuario / clave secreta
  GET /digest    401 with a Digest challenge until the response checks out by RFC 2617
  GET /chunked   a chunked HTTP/1.1 body: CHUNKED_BODY in chunks of several sizes
  GET /cookies   the Cookie header read with http.cookies, one "name=value" line per cookie
"""
import hashlib
import http.cookies
import http.server
import re

USER = "usuario"
PASSWORD = "clave secreta"
REALM = 'merix "pruebas"'
# RFC 2617's own example nonce: 34 characters.
NONCE = "dcd98b7102dd2f0e8b11d0f600bfb0c093"
OPAQUE = "5ccc069c403ebaf9f0171e9517f40e41"
CHUNKED_BODY = bytes(range(256)) * 40 + b"\r\n0\r\n\r\nfin"
CHUNK_SIZES = [1, 0x1A, 1000, 4096, 0x3000]

PARAMETER = re.compile(r'(\w+)=(?:"((?:[^"\\]|\\.)*)"|([^,\s]*))')


def md5(text):
    return hashlib.md5(text.encode("latin-1")).hexdigest()


def quoted(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def digest_parameters(value):
    found = {}
    for name, quoted_value, token in PARAMETER.findall(value):
        found[name] = re.sub(r"\\(.)", r"\1", quoted_value) if quoted_value or not token else token
    return found


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)
        self.close_connection = True

    def do_GET(self):
        authorization = self.headers.get("Authorization", "")
        if self.path == "/basic":
            import base64
            wanted = "Basic " + base64.b64encode((USER + ":" + PASSWORD).encode()).decode()
            if authorization == wanted:
                self.answer(200, b"basic ok")
            else:
                self.answer(401, b"", [("WWW-Authenticate", 'Basic realm="merix"')])
        elif self.path.startswith("/digest"):
            if self.digest_checks_out(authorization):
                self.answer(200, b"digest ok")
            else:
                challenge = "Digest realm=%s, qop=\"auth\", nonce=\"%s\", opaque=\"%s\"" % (
                    quoted(REALM), NONCE, OPAQUE)
                self.answer(401, b"", [("WWW-Authenticate", challenge)])
        elif self.path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.send_header("Connection", "close")
            self.end_headers()
            at = 0
            for i, size in enumerate(CHUNK_SIZES + [len(CHUNKED_BODY)]):
                piece = CHUNKED_BODY[at:at + size]
                if not piece:
                    break
                extension = ";nombre=valor" if i == 2 else ""
                self.wfile.write(b"%x%s\r\n%s\r\n" % (len(piece), extension.encode(), piece))
                at += len(piece)
            self.wfile.write(b"0\r\n\r\n")
            self.close_connection = True
        elif self.path == "/cookies":
            jar = http.cookies.SimpleCookie()
            jar.load(self.headers.get("Cookie", ""))
            lines = "".join("%s=%s\n" % (name, morsel.value) for name, morsel in jar.items())
            self.answer(200, lines.encode("latin-1"))
        else:
            self.answer(404, b"")

    def digest_checks_out(self, authorization):
        if not authorization.startswith("Digest "):
            return False
        p = digest_parameters(authorization[7:])
        if p.get("username") != USER or p.get("realm") != REALM or p.get("nonce") != NONCE:
            return False
        if p.get("uri") != self.path or p.get("opaque") != OPAQUE or p.get("qop") != "auth":
            return False
        ha1 = md5("%s:%s:%s" % (USER, REALM, PASSWORD))
        ha2 = md5("%s:%s" % (self.command, self.path))
        expected = md5(":".join([ha1, NONCE, p.get("nc", ""), p.get("cnonce", ""), "auth", ha2]))
        return p.get("response") == expected


def serve():
    server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
    print("PORT", server.server_address[1], flush=True)
    server.timeout = 20
    server.serve_forever()
