"""Messages made by Python's email package for the received-mail tests, with what each holds.

  mail_corpus.py FOLDER

Writes one folder per message: "message.eml" (CRLF line ends), "message-lf.eml" (the same with LF
line ends) and "expect.txt", whose lines are
tab-separated, every text in hexadecimal UTF-8 (bytes for the bodies and files):

  FIELD  <name>  <value>          a header field as the reader should give it
  TEXT   <bytes>                  the plain-text body, its trailing line ends cut
  HTML   <bytes>                  the HTML body, its trailing line ends cut
  ATTACHMENT <name or "-"> <file> a saved attachment ("-": a name the reader makes up) and the
  EMBED  <name> <file>            file beside expect.txt that holds its original bytes
  UU     <name> <file>            a uuencoded file in a plain message

It also writes "truncated/" and "altered/", the same messages cut or with boundaries changed,
for the malformed-input test.
"""
import binascii
import os
import re
import sys
from email import policy
from email.message import EmailMessage

CRLF = policy.default.clone(linesep="\r\n")


def hexed(value):
    if isinstance(value, str):
        value = value.encode("utf-8")
    return value.hex()


class Case:
    def __init__(self, folder, name):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder, exist_ok=True)
        self.lines = []
        self.files = 0

    def field(self, name, value):
        self.lines.append(["FIELD", hexed(name), hexed(value)])

    def body(self, kind, text):
        data = text.encode("utf-8") if isinstance(text, str) else text
        data = data.replace(b"\r\n", b"\n").replace(b"\n", b"\r\n").rstrip(b"\r\n")
        self.lines.append([kind, hexed(data)])

    def file(self, kind, name, data):
        self.files += 1
        path = "f%d.bin" % self.files
        with open(os.path.join(self.folder, path), "wb") as f:
            f.write(data)
        self.lines.append([kind, "-" if name is None else hexed(name), path])

    def write(self, message_bytes):
        assert b"\n" not in message_bytes.replace(b"\r\n", b"")
        with open(os.path.join(self.folder, "message.eml"), "wb") as f:
            f.write(message_bytes)
        # The same message with LF line ends, as the package writes it under policy.default and
        # as mailbox files on this system keep it.
        with open(os.path.join(self.folder, "message-lf.eml"), "wb") as f:
            f.write(message_bytes.replace(b"\r\n", b"\n"))
        with open(os.path.join(self.folder, "expect.txt"), "w") as f:
            for line in self.lines:
                f.write("\t".join(line) + "\n")
        return message_bytes


def top_boundary(data):
    header = data.split(b"\r\n\r\n", 1)[0].replace(b"\r\n ", b" ").replace(b"\r\n\t", b" ")
    return re.search(rb'boundary="?([^";\r\n]+)"?', header).group(1).decode()


def headers(msg, case, subject):
    values = {
        "From": "José Pérez <jose@ejemplo.com.ar>",
        "To": "Ana Gómez <ana@ejemplo.com.ar>, contador@ejemplo.com.ar",
        "Cc": "Dirección <dir@ejemplo.com.ar>",
        "Subject": subject,
        "Message-ID": "<20261212.1@merix.ejemplo>",
    }
    for name, value in values.items():
        msg[name] = value
    for name, field in (("From", "FROM"), ("To", "TOLIST"), ("Cc", "CCLIST"),
                        ("Subject", "SUBJECT"), ("Message-ID", "MESSAGEID")):
        case.field(field, values[name])


BINARY = bytes(range(256)) * 40 + b"   \r\n  "
PDF = (b"%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n"
       b"line with trailing blanks   \n   ")
PNG = b"\x89PNG\r\n\x1a\n" + bytes(range(200)) + b"IEND\xaeB`\x82"


def text_only(folder):
    case = Case(folder, "text_only")
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Sólo texto, con acentos: ñandú y pingüino")
    text = "Hola,\nesto es texto plano con ñ y €.\n\nSaludos.\n"
    msg.set_content(text)
    case.body("TEXT", text)
    return case.write(msg.as_bytes(policy=CRLF))


def alternative(folder):
    case = Case(folder, "alternative")
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Texto y HTML " + "largo " * 20 + "fin")
    text = "Versión en texto.\n" + "Una línea bastante larga que el codificador parte. " * 4 + "\n"
    html = "<html><body><p>Versión <b>HTML</b> con ñ.</p>\n" + "<p>más</p>" * 30 + "</body></html>\n"
    msg.set_content(text)
    msg.add_alternative(html, subtype="html")
    case.body("TEXT", text)
    case.body("HTML", html)
    case.field("CONTENTTYPE", "multipart/alternative")
    data = msg.as_bytes(policy=CRLF)
    case.field("MIMEALTBOUNDARY", top_boundary(data))
    return case.write(data)


def mixed(folder):
    case = Case(folder, "mixed")
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Adjuntos")
    msg.set_content("Van los archivos.\n")
    case.body("TEXT", "Van los archivos.\n")
    msg.add_attachment(BINARY, maintype="application", subtype="octet-stream",
                       filename="datos.bin")
    case.file("ATTACHMENT", "datos.bin", BINARY)
    msg.add_attachment(PDF, maintype="application", subtype="pdf", filename="informe.pdf")
    case.file("ATTACHMENT", "informe.pdf", PDF)
    # A name in RFC 2231 form, as the package writes a name that is not ASCII.
    msg.add_attachment(PDF + b"2", maintype="application", subtype="pdf",
                       filename="Resumen año 2026.pdf")
    case.file("ATTACHMENT", "Resumen año 2026.pdf", PDF + b"2")
    # A name as an encoded word, as other mailers write it (put in after the package wrote it).
    note = "Índice de acción.txt"
    note_data = "una nota\nde dos líneas   \n".encode("utf-8")
    msg.add_attachment(note_data, maintype="text", subtype="plain", filename="NOTA-EW.txt")
    case.file("ATTACHMENT", note, note_data)
    # The same name again: saved under a name of its own.
    msg.add_attachment(b"otra", maintype="application", subtype="octet-stream",
                       filename="datos.bin")
    case.file("ATTACHMENT", "Copy (4) datos.bin", b"otra")
    data = msg.as_bytes(policy=CRLF)
    case.field("MIMEMIXEDBOUNDARY", top_boundary(data))
    word = "=?utf-8?B?" + binascii.b2a_base64(note.encode("utf-8"), newline=False).decode() + "?="
    data, n = re.subn(rb'filename="?NOTA-EW\.txt"?', ('filename="%s"' % word).encode(), data)
    assert n == 1
    return case.write(data)


def related(folder):
    case = Case(folder, "related")
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Con imágenes")
    text = "Ver el HTML.\n"
    html = '<p>Logo: <img src="cid:logo@merix"> foto: <img src="cid:foto@merix"></p>\n'
    msg.set_content(text)
    msg.add_alternative(html, subtype="html")
    html_part = msg.get_payload()[1]
    html_part.add_related(PNG, "image", "png", cid="<logo@merix>", filename="logo.png",
                          disposition="inline")
    html_part.add_related(PNG[::-1], "image", "png", cid="<foto@merix>")
    case.body("TEXT", text)
    case.body("HTML", html)
    case.file("EMBED", "logo.png", PNG)
    case.file("EMBED", "foto@merix", PNG[::-1])
    return case.write(msg.as_bytes(policy=CRLF))


def with_message(folder):
    case = Case(folder, "rfc822")
    inner = EmailMessage(policy=CRLF)
    inner["From"] = "otro@ejemplo.com.ar"
    inner["Subject"] = "Mensaje reenviado"
    inner.set_content("Texto del mensaje reenviado.\n")
    inner_bytes = inner.as_bytes(policy=CRLF)
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Reenvío")
    msg.set_content("Va reenviado.\n")
    msg.add_attachment(inner)
    case.body("TEXT", "Va reenviado.\n")
    case.file("ATTACHMENT", None, inner_bytes)
    data = msg.as_bytes(policy=CRLF)
    assert inner_bytes + b"\r\n--" in data
    return case.write(data)


def report(folder):
    case = Case(folder, "report")
    msg = EmailMessage(policy=CRLF)
    headers(msg, case, "Aviso de no entrega")
    msg.set_content("El mensaje no pudo entregarse.\n")
    msg.make_mixed()
    blocks = []
    for fields in ((("Reporting-MTA", "dns; mx.ejemplo.com.ar"),),
                   (("Final-Recipient", "rfc822; nadie@ejemplo.com.ar"), ("Action", "failed"),
                    ("Status", "5.1.1"))):
        block = EmailMessage(policy=CRLF)
        for name, value in fields:
            block[name] = value
        blocks.append(block)
    part = EmailMessage(policy=CRLF)
    part["Content-Type"] = "message/delivery-status"
    part.set_payload(blocks)
    status = (b"Reporting-MTA: dns; mx.ejemplo.com.ar\r\n\r\n"
              b"Final-Recipient: rfc822; nadie@ejemplo.com.ar\r\nAction: failed\r\n"
              b"Status: 5.1.1\r\n")
    msg.attach(part)
    msg.set_type("multipart/report")
    msg.set_param("report-type", "delivery-status")
    data = msg.as_bytes(policy=CRLF)
    assert status + b"\r\n--" in data, data
    case.body("TEXT", "El mensaje no pudo entregarse.\n")
    case.file("ATTACHMENT", None, status)
    case.field("CONTENTTYPE", "multipart/report")
    data = msg.as_bytes(policy=CRLF)
    case.field("MIMEMIXEDBOUNDARY", top_boundary(data))
    return case.write(data)


def uuencoded(folder):
    case = Case(folder, "uuencoded")
    first = bytes(range(256)) * 3 + b"fin"
    second = b"segundo archivo\r\n" * 7
    text = "Texto antes de los archivos.\r\nSegunda linea.\r\n"
    body = text
    for name, data in (("uno.bin", first), ("dos.txt", second)):
        body += "\r\nbegin 644 %s\r\n" % name
        for at in range(0, len(data), 45):
            body += binascii.b2a_uu(data[at:at + 45], backtick=True).decode().replace("\n", "\r\n")
        body += "`\r\nend\r\n"
        case.file("UU", name, data)
    case.body("TEXT", text)
    message = ("From: viejo@ejemplo.com.ar\r\nSubject: uuencode\r\n\r\n" + body).encode()
    return case.write(message)


def main():
    folder = sys.argv[1]
    messages = [make(folder) for make in
                (text_only, alternative, mixed, related, with_message, report, uuencoded)]
    broken = os.path.join(folder, "malformed")
    os.makedirs(broken, exist_ok=True)
    count = 0

    def put(data):
        nonlocal count
        count += 1
        with open(os.path.join(broken, "m%05d.eml" % count), "wb") as f:
            f.write(data)

    for data in messages:
        for cut in range(97, len(data), 97):
            put(data[:cut])
        for boundary in set(re.findall(rb'boundary="([^"]+)"', data)):
            put(data.replace(boundary, boundary[:-1]))
            put(data.replace(b"--" + boundary + b"--", b""))
            put(data.replace(b"\r\n--" + boundary, b"\n--" + boundary, 3))
            put(data.replace(boundary, b""))


main()
