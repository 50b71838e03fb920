// Outgoing messages as their readers see them: each shape of body, the headers and their
// encodings, long lines, attachments and embedded images, read back by Python's email package
// (no defects, CR LF only, no line over 998 bytes, texts and files as they were given) and by
// our own parser; the refusals of BuildMail; the address helpers and the progress figures.
#include <gtest/gtest.h>

#include <regex>

#include "mail_reader.h"
#include "mail_send_support.h"
#include "net/mail/send_text.h"
#include "runtime/core/cp1252.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/temporary_folders.h"

namespace merix::net::testing {
namespace {

namespace fs = std::filesystem;

// Turns this source's UTF-8 literals into Windows-1252, the encoding the mail fields are read in
// while ENCODING is 0. Plain ASCII texts come out unchanged, so only accented ones need it.
std::string Cp(std::string_view utf8) {
  return core::Utf8ToCp1252(utf8);
}

// The same size and seed give the same bytes on each run, so a failure can be repeated. The
// arithmetic is unsigned because it overflows at nearly every step, and unsigned overflow wraps
// where a signed one would be undefined.
std::string RandomBytes(std::size_t n, unsigned seed) {
  std::string out(n, '\0');
  for (char& c : out) {
    seed = seed * 1103515245u + 12345u;
    // Takes bits 16 to 23 of the state. The lowest bits of such a generator repeat after a few
    // steps (bit 0 just alternates), which would make the data far too regular.
    c = static_cast<char>(seed >> 16);
  }
  return out;
}

// Holds a complete, sendable mail that each test alters. Files go into the data folder of
// `folders`, where the builder finds names given without a path. Build() gives the raw text,
// ReadMessage() parses it and ExpectSound() makes the checks common to all messages.
class MailBuilderTest : public ::testing::Test {
 protected:
  // The least a mail needs to be accepted, plus a subject and a text: without FROM, or without a
  // recipient, it is refused with -37.
  void SetUp() override {
    mail.Init(0);
    mail.FROM = "ana@ejemplo.com";
    mail.TOLIST = "luis@ejemplo.com";
    mail.SUBJECT = "Libro IVA";
    mail.MESSAGETEXTST->SetValue("Hola.\r\nAdjunto el libro.\r\n");
  }
  // Runs before the members are destroyed, so the mail is shut down while its reports and the
  // driver still exist.
  void TearDown() override {
    mail.Kill();
    netio::NetCloseCallBackWindow();
  }
  // Creates the folders in `name` first, so "anexos/otro.txt" works without further setup. `name`
  // is UTF-8, whatever encoding the mail's own lists use.
  fs::path File(const std::string& name, const std::string& bytes) {
    const fs::path path = folders.Data() / name;
    fs::create_directories(path.parent_path());
    merix::testing::WriteFile(path, bytes);
    return path;
  }
  // Builds one mail and gives its text; "" when it was refused.
  std::string Build() {
    // BuildMail leaves the id of the mail in this field. Emptied here, so that a second Build() in
    // the same test does not start with the id of the previous mail.
    mail.MESSAGEID.Clear();
    const std::size_t before = mail.DATAQUEUE->size();
    if (mail.BuildMail(2) == 0) {
      // Does not stop the test: the caller gets "" and has to notice it, through ExpectSound or an
      // ASSERT of its own.
      EXPECT_EQ(mail.DATAQUEUE->size(), before) << "a refused mail was queued";
      return {};
    }
    // The queue is not emptied between builds, so the mail just built is the last one, not the
    // first.
    return mail.DATAQUEUE->back().WHOLEMESSAGE;
  }
  static void ExpectSound(const Reading& r) {
    EXPECT_TRUE(r.defects.empty()) << ::testing::PrintToString(r.defects);
    EXPECT_EQ(r.bare_line_ends, 0);
    EXPECT_LE(r.longest_line, 998);
    // The upper limit alone would also accept a reading whose longest line is 0, as when there was
    // no message to read.
    EXPECT_GE(r.longest_line, 1);
  }

  // Members are built in this order and destroyed in reverse. `mail` is given `reports` and writes
  // its errors there, so `reports` must be declared before it and outlive it.
  merix::testing::TemporaryFolders folders;
  rt::HeadlessDriver ui;
  Reports reports;
  Remitente mail{reports};
};

// Goes through the combinations of HTML, embedded image and attachment. In each case `multiparts`
// lists the containers from the outermost inwards, and `parts` the leaves in message order.
TEST_F(MailBuilderTest, EveryShapeOfBodyReadsBackAsItWasGiven) {
  const std::string pdf = "%PDF-1.4\n" + RandomBytes(3000, 7) + "\n%%EOF\n";
  File("libro.pdf", pdf);
  File("logo.png", RandomBytes(900, 3));
  struct Case {
    const char* name;
    bool html, embed, attach;
    std::vector<std::string> multiparts;
    std::vector<std::string> parts;
  };
  const Case cases[] = {
      {"texto", false, false, false, {}, {"text/plain"}},
      {"texto y adjunto",
       false,
       false,
       true,
       {"multipart/mixed"},
       {"text/plain", "application/pdf"}},
      {"texto y HTML", true, false, false, {"multipart/alternative"}, {"text/plain", "text/html"}},
      {"HTML y adjunto",
       true,
       false,
       true,
       {"multipart/mixed", "multipart/alternative"},
       {"text/plain", "text/html", "application/pdf"}},
      {"HTML e imagen",
       true,
       true,
       false,
       {"multipart/related", "multipart/alternative"},
       {"text/plain", "text/html", "image/png"}},
      {"todo",
       true,
       true,
       true,
       {"multipart/mixed", "multipart/related", "multipart/alternative"},
       {"text/plain", "text/html", "image/png", "application/pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string html = c.embed ? "<p>Libro</p><img src=\"logo.png\">" : "<p>Libro</p>";
    // An empty HTML text means no HTML part, so the same object can go from one case to the next.
    mail.MESSAGEHTMLST->SetValue(c.html ? html : "");
    // Emptied for each case, so that nothing listed here by an earlier one can add an image to
    // this mail.
    mail.EMBEDLIST.Clear();
    mail.ATTACHMENTLIST = c.attach ? "libro.pdf" : "";
    Reading r = ReadMessage(Build());
    ExpectSound(r);
    EXPECT_EQ(r.multiparts, c.multiparts);
    std::vector<std::string> types;
    for (const auto& p : r.parts) types.push_back(p.type);
    EXPECT_EQ(types, c.parts);
    // The reader gives LF line ends and drops the last one, so "Hola.\r\nAdjunto el libro.\r\n" is
    // expected in this form. at() throws if the part is missing, which also fails the test.
    EXPECT_EQ(r.texts.at("text/plain"), "Hola.\nAdjunto el libro.");
    if (c.html) {
      EXPECT_NE(r.texts.at("text/html").find("<p>Libro</p>"), std::string::npos);
    }
    if (c.attach) {
      EXPECT_EQ(r.parts.back().md5, Md5Hex(pdf));
      EXPECT_EQ(r.parts.back().filename, "libro.pdf");
      EXPECT_EQ(r.parts.back().disposition, "attachment");
    }
    if (c.embed) {
      // Index 2 because the plain text and the HTML come first. The header carries the id in angle
      // brackets, while the HTML refers to it as "cid:" and the id without them.
      EXPECT_EQ(r.parts[2].content_id, "<logo.png>");
      EXPECT_NE(r.texts.at("text/html").find("src=\"cid:logo.png\""), std::string::npos);
    }
    // The builder lists the same parts in the same order, and its header ends where the body's
    // blank line begins.
    const std::optional<BuiltMessage> built = mail.BuildMessage();
    // Builds again from the same fields, after BuildMail has already used them, so building must
    // leave them fit for another build. ASSERT, because `built` is dereferenced below.
    ASSERT_TRUE(built.has_value());
    std::vector<std::string> built_types, built_files;
    for (const BuiltMessage::Part& p : built->parts) {
      built_types.push_back(p.content_type);
      if (!p.file_name.empty()) built_files.push_back(p.file_name);
    }
    EXPECT_EQ(built_types, c.parts);
    // Images come before attachments, as related lies inside mixed. The texts have no file name
    // and were skipped above.
    std::vector<std::string> files;
    if (c.embed) files.push_back("logo.png");
    if (c.attach) files.push_back("libro.pdf");
    EXPECT_EQ(built_files, files);
    EXPECT_TRUE(built->header.ends_with("\r\n"));
    EXPECT_EQ(built->header.find("\r\n\r\n"), std::string::npos);
    ExpectSound(ReadMessage(built->Bytes()));
  }
}

TEST_F(MailBuilderTest, HeadersDecodeToTheTextsTheyWereBuiltFrom) {
  mail.FROM = Cp("\"Ana Pérez\" <ana@ejemplo.com>");
  mail.TOLIST = "luis@ejemplo.com;eva@ejemplo.com";
  // The comma and the semicolon inside the quotes belong to the names. A split at every separator
  // would give four pieces here instead of two addresses.
  mail.CCLIST = Cp("\"Núñez, Juan\" <juan@ejemplo.com>, \"Ruiz; Eva\" <ruiz@ejemplo.com>");
  mail.BCCLIST = "oculto@ejemplo.com";
  // Mixes characters that have a meaning inside an encoded word ("?", "=") with a line break. The
  // break is dropped, not refused as it is in the address fields, so "año\r\n2024" must read
  // "año2024".
  mail.SUBJECT = Cp("Libro IVA de ¿junio? = 100% año\r\n2024");
  mail.ORGANIZATION = Cp("Compañía S.A.");
  mail.REPLYTO = "respuestas@ejemplo.com";
  const std::string built = Build();
  Reading r = ReadMessage(built);
  ExpectSound(r);
  EXPECT_EQ(r.headers["From"], "Ana Pérez <ana@ejemplo.com>");
  // An address without a name gets itself as its name. The list was given with ";" and goes out
  // with ",", since a semicolon does not separate addresses in a mail header.
  EXPECT_EQ(r.headers["To"],
            "\"luis@ejemplo.com\" <luis@ejemplo.com>, \"eva@ejemplo.com\" <eva@ejemplo.com>");
  EXPECT_EQ(r.headers["CC"],
            "\"Núñez, Juan\" <juan@ejemplo.com>, \"Ruiz; Eva\" <ruiz@ejemplo.com>");
  EXPECT_EQ(r.headers["Subject"], "Libro IVA de ¿junio? = 100% año2024");
  EXPECT_EQ(r.headers["Organization"], "Compañía S.A.");
  // The hidden recipient must not show in the message at all: neither as a header nor, on the next
  // line, as text anywhere in it.
  EXPECT_EQ(r.headers.count("Bcc"), 0u);
  EXPECT_EQ(built.find("oculto"), std::string::npos);
  // Short ASCII headers stay as written; an encoded name stands without quotes.
  EXPECT_NE(built.find("\r\nTo: \"luis@ejemplo.com\" <luis@ejemplo.com>,\"eva@ejemplo.com\" "
                       "<eva@ejemplo.com>\r\n"),
            std::string::npos);
  EXPECT_NE(built.find("\r\nFrom: =?utf-8?Q?"), std::string::npos);
  EXPECT_NE(built.find("\r\nReply-To: respuestas@ejemplo.com\r\n"), std::string::npos);
  EXPECT_TRUE(std::regex_search(built, std::regex("\r\nDate: (Sun|Mon|Tue|Wed|Thu|Fri|Sat), "
                                                  "[1-9][0-9]? [A-Z][a-z]{2} [0-9]{4} "
                                                  "[0-9]{2}:[0-9]{2}:[0-9]{2} [-+][0-9]{4}\r\n")));
  // The id made during the build can be read from the field afterwards, and it must be the very
  // one that opens the message.
  EXPECT_TRUE(
      std::regex_match(mail.MESSAGEID.Text(), std::regex("<[A-Z0-9]{8}\\.[0-9]+@ejemplo\\.com>")));
  EXPECT_TRUE(built.starts_with("Message-ID: " + mail.MESSAGEID.Text() + "\r\n"));
}

TEST_F(MailBuilderTest, LongHeadersFoldAndStillReadWhole) {
  std::string to, expected;
  // 80 addresses of 25 or 26 characters and their commas make 2149 characters, and each address is
  // written twice in the header. It cannot fit in one line of 998.
  for (int i = 0; i < 80; ++i) {
    const std::string a = "destinatario" + std::to_string(i) + "@ejemplo.com";
    to += (i ? "," : "") + a;
    expected += std::string(i ? ", " : "") + "\"" + a + "\" <" + a + ">";
  }
  std::string references;
  // The 30 ids take 10 * 34 + 20 * 35 = 1040 characters. The cut to 1024 below therefore leaves
  // the last one without its end.
  for (int i = 0; i < 30; ++i)
    references += "<mensaje" + std::to_string(i) + ".abcdefghij@ejemplo.com> ";
  const std::string long_subject = Cp(std::string(300, 'x') + " año " + std::string(900, 'y'));
  struct Case {
    const char* name;
    std::string subject;
  };
  // The first subject is 1500 characters without a blank, so there is no place to fold it as it
  // stands. The second has a single accented letter among 1205 characters, which is enough to
  // require encoding.
  const Case cases[] = {{"ASCII", std::string(1500, 'z')}, {"con acento", long_subject}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mail.TOLIST = to;
    mail.CCLIST = to;
    mail.REFERENCES = references.substr(0, 1024);
    mail.SUBJECT = c.subject;
    Reading r = ReadMessage(Build());
    ExpectSound(r);
    // A plain comparison with a short message, as EXPECT_EQ would print both lists in full on a
    // failure.
    EXPECT_TRUE(r.headers["To"] == expected) << "To header not read whole";
    EXPECT_TRUE(r.headers["CC"] == expected) << "CC header not read whole";
    // The field holds Windows-1252 and the reader gives UTF-8, so the field is converted before
    // comparing.
    EXPECT_EQ(r.headers["Subject"], core::Cp1252ToUtf8(mail.SUBJECT.Text()));
  }
}

TEST_F(MailBuilderTest, BodiesGoOutWithCrLfAndTheirCharsetIsDecidedForEachMail) {
  struct Case {
    const char* name;
    std::string text;
    std::string encoding;
    long dont_encode;
    const char* charset;
    const char* reads;
  };
  // A lone LF, a lone CR and a CR LF each count as one line end, and a line with just a dot
  // survives. The order matters: the last case is ASCII again after two mails in UTF-8, so a
  // charset that stuck to the object would show there.
  const Case cases[] = {
      {"LF y CR sueltos", "uno\ndos\rtres\r\n.\n", "quoted-printable", 0, "us-ascii",
       "uno\ndos\ntres\n."},
      {"acento", Cp("año\nmañana"), "quoted-printable", 0, "utf-8", "año\nmañana"},
      {"sin codificar", "uno\ndos", "quoted-printable", 1, "us-ascii", "uno\ndos"},
      {"base64", Cp("cañón\n"), "base64", 0, "utf-8", "cañón"},
      {"otra vez ASCII", "solo ASCII", "quoted-printable", 0, "us-ascii", "solo ASCII"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mail.MESSAGETEXTST->SetValue(c.text);
    mail.OPTIONSMIMETEXTTRANSFERENCODING = c.encoding;
    // Leaving the text unencoded does not exempt it from the line ends: ExpectSound still wants no
    // bare LF, though this case is given one.
    mail.OPTIONSMIMETEXTDONTENCODE = c.dont_encode;
    const std::string built = Build();
    Reading r = ReadMessage(built);
    ExpectSound(r);
    EXPECT_EQ(r.texts["text/plain"], c.reads);
    EXPECT_NE(LowerAscii(built).find(std::string("charset=") + c.charset), std::string::npos);
    // The field keeps its value even when the mail went out as utf-8. The charset is chosen for
    // each mail and not written back.
    EXPECT_EQ(mail.OPTIONSMIMETEXTCHARSET.Text(), "us-ascii");
  }
}

TEST_F(MailBuilderTest, AttachmentsArriveByteForByteUnderTheirOwnNames) {
  const std::string big = RandomBytes(1 << 20, 11);
  const std::string pdf = "%PDF-1.4\n" + RandomBytes(5000, 5) + "\n%%EOF\n";
  File("datos.bin", big);
  File("anexos/Libro ventas \xc3\xa1.pdf", pdf);
  File("anexos/otro.txt", "uno\r\n");
  File("anexos/vacio.csv", "");
  File("a\xc3\xb1o.txt", "2025");
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::pair<std::string, std::string>> files;  // UTF-8 name, bytes
    long encoding = 0;                                       // of the list: 0 Windows-1252, 1 UTF-8
  };
  const std::string anexos = folders.DataText() + "/anexos";
  // A trailing comma adds no file, and "\" works as a folder separator. In the form with "|" the
  // first piece is the folder of all the others, so three pieces give two files. An empty file is
  // still attached, as a part of 0 bytes.
  const Case cases[] = {
      {"binario y acento",
       Cp("datos.bin,\"anexos\\Libro ventas á.pdf\","),
       {{"datos.bin", big}, {"Libro ventas á.pdf", pdf}}},
      {"diálogo de archivos",
       Cp(anexos + "|Libro ventas á.pdf|otro.txt"),
       {{"Libro ventas á.pdf", pdf}, {"otro.txt", "uno\r\n"}}},
      {"vacío y absoluto", anexos + "/vacio.csv", {{"vacio.csv", ""}}},
      // Names in UTF-8 when the object was told so.
      {"UTF-8", "año.txt", {{"año.txt", "2025"}}, 1},
      {"UTF-8 en carpeta",
       "\"anexos\\Libro ventas á.pdf\",año.txt",
       {{"Libro ventas á.pdf", pdf}, {"año.txt", "2025"}},
       1},
      {"Windows-1252", Cp("año.txt"), {{"año.txt", "2025"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set in every case because the object is shared. The last case asks for "año.txt" in
    // Windows-1252 after the UTF-8 ones, and must find the same file on disk.
    mail.ENCODING = c.encoding;
    mail.ATTACHMENTLIST = c.list;
    Reading r = ReadMessage(Build());
    ExpectSound(r);
    // One more than the files, since part 0 is the text body. ASSERT, because the loop indexes up
    // to that size.
    ASSERT_EQ(r.parts.size(), c.files.size() + 1);
    for (std::size_t i = 0; i < c.files.size(); ++i) {
      EXPECT_EQ(r.parts[i + 1].filename, c.files[i].first);
      EXPECT_EQ(r.parts[i + 1].md5, Md5Hex(c.files[i].second));
      EXPECT_EQ(r.parts[i + 1].size, static_cast<long>(c.files[i].second.size()));
    }
  }
}

TEST_F(MailBuilderTest, ImagesOfTheHtmlAreEmbeddedUnderAsciiIds) {
  const std::string logo = RandomBytes(700, 1), foto = RandomBytes(800, 2),
                    anio = RandomBytes(90, 4);
  File("logo.png", logo);
  File("fotos/mi foto.jpg", foto);
  File("a\xc3\xb1o.gif", anio);
  // Five tags but three ids: the logo is used twice, and the https image stays a plain link. The
  // tag and its attribute are found in capitals too.
  mail.MESSAGEHTMLST->SetValue(
      Cp("<body><img src=\"logo.png\"><IMG SRC=\"fotos/mi foto.jpg\"><img src=\"año.gif\">"
         "<img src=\"https://ejemplo.com/x.png\"><img src=\"logo.png\"></body>"));
  const std::string built = Build();
  Reading r = ReadMessage(built);
  ExpectSound(r);
  const std::string html = r.texts["text/html"];
  EXPECT_NE(html.find("src=\"https://ejemplo.com/x.png\""), std::string::npos);
  // "-" is how a part without a Content-ID is read. The map keeps one entry for each id, so its
  // size counts distinct ids.
  std::map<std::string, std::string> by_id;  // Content-ID to md5
  for (const auto& p : r.parts)
    if (p.content_id != "-") by_id[p.content_id] = p.md5;
  ASSERT_EQ(by_id.size(), 3u);
  EXPECT_EQ(by_id["<logo.png>"], Md5Hex(logo));
  // The id is made from the file name without its folder, with the blank turned into a hyphen, as
  // a blank cannot stand in an id.
  EXPECT_EQ(by_id["<mi-foto.jpg>"], Md5Hex(foto));
  for (const auto& [id, md5] : by_id) {
    SCOPED_TRACE(id);
    EXPECT_TRUE(IsAsciiText(id));
    // Takes off the angle brackets: "<logo.png>" must appear in the HTML as "cid:logo.png".
    EXPECT_NE(html.find("\"cid:" + id.substr(1, id.size() - 2) + "\""), std::string::npos);
    // The id given to "año.gif" is not fixed here. It is the one left over, and it only has to be
    // ASCII, be used in the HTML and carry the right bytes.
    if (id != "<logo.png>" && id != "<mi-foto.jpg>") {
      EXPECT_EQ(md5, Md5Hex(anio));
    }
  }
}

// Each case spoils one thing in a mail that is otherwise complete, then expects exactly one report
// with the given code and with `names` somewhere in its text.
TEST_F(MailBuilderTest, RefusedMailsAreReportedAndNeverQueued) {
  File("existe.pdf", "x");
  struct Case {
    const char* name;
    std::function<void(Remitente&)> set;
    long error;
    const char* names;
  };
  // Three codes: -22 for a field whose content cannot be sent, -35 for a file that is missing or
  // cannot be named, and -37 for a mail without sender or recipients. A line break in a header
  // field is refused because what follows it would become a header of its own, as the "Bcc:" in
  // the first case.
  const Case cases[] = {
      {"FROM", [](Remitente& m) { m.FROM = "a@x.com\r\nBcc: b@x.com"; }, -22, "FROM"},
      {"TOLIST", [](Remitente& m) { m.TOLIST = "a@x.com\nX: y"; }, -22, "TOLIST"},
      {"CCLIST", [](Remitente& m) { m.CCLIST = "a@x.com\r"; }, -22, "CCLIST"},
      {"BCCLIST", [](Remitente& m) { m.BCCLIST = "a@x.com\r\n"; }, -22, "BCCLIST"},
      {"REPLYTO", [](Remitente& m) { m.REPLYTO = "a\r\nb"; }, -22, "REPLYTO"},
      {"RETURNPATH", [](Remitente& m) { m.RETURNPATH = "a\nb"; }, -22, "RETURNPATH"},
      {"REFERENCES", [](Remitente& m) { m.REFERENCES = "<a>\r\nX: y"; }, -22, "REFERENCES"},
      {"MESSAGEID", [](Remitente& m) { m.MESSAGEID = "<a@b>\r\nX: y"; }, -22, "MESSAGEID"},
      {"adjunto", [](Remitente& m) { m.ATTACHMENTLIST = "a\r\nb.pdf"; }, -22, "ATTACHMENTLIST"},
      {"HELO", [](Remitente& m) { m.HELO = "pc\r\nRSET"; }, -22, "HELO"},
      {"EXTRAHEADER vacía", [](Remitente& m) { m.EXTRAHEADER = "X-A: 1\r\n\r\nX-B: 2"; }, -22,
       "EXTRAHEADER"},
      {"EXTRAHEADER LF", [](Remitente& m) { m.EXTRAHEADER = "X-A: 1\nX-B: 2"; }, -22,
       "EXTRAHEADER"},
      {"EXTRAHEADER larga", [](Remitente& m) { m.EXTRAHEADER = "X-A: " + std::string(1000, 'a'); },
       -22, "EXTRAHEADER"},
      {"CUSTOMHEADER", [](Remitente& m) { m.CUSTOMHEADER->SetValue("no es encabezado\r\n"); }, -22,
       "CUSTOMHEADER"},
      {"sin codificar larga",
       [](Remitente& m) {
         m.OPTIONSMIMETEXTDONTENCODE = 1;
         // One character over the limit of 998. With encoding turned off, nothing may break the
         // line, so the mail has to be refused.
         m.MESSAGETEXTST->SetValue(std::string(999, 'a'));
       },
       -22, "MESSAGETEXTST"},
      {"adjunto que falta", [](Remitente& m) { m.ATTACHMENTLIST = "existe.pdf,falta.pdf"; }, -35,
       "falta.pdf"},
      {"adjunto que falta en UTF-8",
       [](Remitente& m) {
         // The list is now read as UTF-8, and the error must give the missing name in UTF-8 as
         // well.
         m.ENCODING = 1;
         m.ATTACHMENTLIST = "existe.pdf,falta ñ.pdf";
       },
       -35, "falta ñ.pdf"},
      // A name the string library cannot hold is refused by name, never read as another.
      {"adjunto con un carácter fuera de Windows-1252",
       [](Remitente& m) {
         m.ENCODING = 1;
         m.ATTACHMENTLIST = "informe ✓.pdf";
       },
       -35, "informe ✓.pdf tiene caracteres que el programa no puede usar"},
      {"imagen que falta",
       [](Remitente& m) { m.MESSAGEHTMLST->SetValue("<img src=\"no-esta.png\">"); }, -35,
       "no-esta.png"},
      {"sin destinatarios", [](Remitente& m) { m.TOLIST.Clear(); }, -37,
       "No To, CC or BCC field specified"},
      {"sin remitente", [](Remitente& m) { m.FROM.Clear(); }, -37, "No From Field specified"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each case, so that the field spoiled by one cannot refuse the next.
    Remitente fresh(reports);
    fresh.Init(0);
    fresh.FROM = "ana@ejemplo.com";
    fresh.TOLIST = "luis@ejemplo.com";
    fresh.MESSAGETEXTST->SetValue("Hola");
    c.set(fresh);
    // `reports` is shared by all the objects, so the errors of the previous case have to go before
    // the count below.
    reports.errors.clear();
    reports.error_codes.clear();
    // Goes through SendMail, not BuildMail, to see that a refusal also stops the sending: nothing
    // is queued and neither of the two flags below is raised.
    EXPECT_EQ(fresh.SendMail(2), 0);
    EXPECT_TRUE(fresh.DATAQUEUE->empty());
    EXPECT_EQ(fresh.OPENFLAG + fresh.ASYNCOPENBUSY, 0);
    ASSERT_EQ(reports.error_codes.size(), 1u);
    EXPECT_EQ(reports.error_codes[0], c.error);
    EXPECT_NE(reports.errors[0].find(c.names), std::string::npos) << reports.errors[0];
    fresh.Kill();
  }
  // The argument is checked as well. The fixture's mail is complete, so the 5 is the only thing
  // that can be refused here.
  EXPECT_EQ(mail.BuildMail(5), 0);
  EXPECT_EQ(mail.ERROR, -22);
}

TEST_F(MailBuilderTest, OurParserReadsBackTheFieldsTheMessageWasBuiltFrom) {
  const std::string pdf = "%PDF-1.4\n" + RandomBytes(2000, 9);
  File("libro.pdf", pdf);
  mail.FROM = Cp("\"Ana Pérez\" <ana@ejemplo.com>");
  mail.TOLIST = "luis@ejemplo.com";
  mail.CCLIST = Cp("\"Eva Núñez\" <eva@ejemplo.com>");
  mail.SUBJECT = Cp("Libro IVA de año");
  // The second line begins with a dot, which SMTP treats specially. It must come back with exactly
  // that one dot.
  mail.MESSAGETEXTST->SetValue(Cp("Texto con eñe.\r\n.línea con punto\r\n"));
  mail.MESSAGEHTMLST->SetValue(Cp("<p>HTML con eñe</p>"));
  mail.ATTACHMENTLIST = "libro.pdf";
  const std::string built = Build();
  ASSERT_FALSE(built.empty());

  Lector reader;
  reader.Init(0);
  // A folder apart from the one with the original "libro.pdf", so the file compared at the end is
  // the one the parser wrote. It must exist before parsing, as a write to a missing folder fails.
  const fs::path saved = folders.Data() / "recibidos";
  fs::create_directories(saved);
  reader.ATTACHMENTPATH = saved.string();
  reader.Parse(built);
  // Headers come back in Windows-1252, as they were given, unlike the bodies below.
  EXPECT_EQ(reader.SUBJECT.Text(), mail.SUBJECT.Text());
  EXPECT_NE(reader.FROM.Text().find(Cp("Ana Pérez")), std::string::npos) << reader.FROM.Text();
  EXPECT_NE(reader.FROM.Text().find("ana@ejemplo.com"), std::string::npos);
  EXPECT_NE(reader.TOLIST.Text().find("luis@ejemplo.com"), std::string::npos);
  EXPECT_NE(reader.CCLIST.Text().find(Cp("Eva Núñez")), std::string::npos) << reader.CCLIST.Text();
  // The bodies come back as they were sent, in UTF-8, with the blank line before the boundary.
  const auto as_sent = [&](const strings::StringValue& text) {
    return core::Cp1252ToUtf8(text.GetValue());
  };
  EXPECT_EQ(reader.MESSAGETEXTST->GetValue(), as_sent(*mail.MESSAGETEXTST) + "\r\n");
  EXPECT_EQ(reader.MESSAGEHTMLST->GetValue(), as_sent(*mail.MESSAGEHTMLST) + "\r\n");
  EXPECT_EQ(reader.MESSAGEID.Text(), mail.MESSAGEID.Text());
  EXPECT_EQ(reader.Names(reader.ATTACHMENTLISTQ), std::vector<std::string>{"libro.pdf"});
  EXPECT_EQ(merix::testing::ReadFile(saved / "libro.pdf"), pdf);
  reader.Kill();
}

TEST_F(MailBuilderTest, AddressesAreTakenFromListsWhateverTheirSeparators) {
  struct Case {
    const char* list;
    std::vector<std::string> addresses;
  };
  const Case cases[] = {
      {"a@x.com", {"a@x.com"}},
      {"a@x.com;b@x.com", {"a@x.com", "b@x.com"}},
      {"\"Perez, Ana\" <a@x.com>, \"Ruiz; Eva\" <b@x.com>", {"a@x.com", "b@x.com"}},
      {"a@x.com,,b@x.com, ", {"a@x.com", "b@x.com"}},
      {"  <a@x.com>  |  b@x.com", {"a@x.com", "b@x.com"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.list);
    std::vector<std::string> found;
    std::string name, address;
    // Positions start at 1, and a return of 0 means the list has ended, so an empty list gives
    // nothing on the first call.
    for (long i = 1; mail.GetAddressFromList(c.list, i, name, address) != 0; ++i)
      found.push_back(address);
    EXPECT_EQ(found, c.addresses);
    std::vector<std::string> bare;
    // The same walk through the other helper: form 2 gives the address without its name, and ""
    // past the last one. Both helpers must agree on the numbering.
    for (long i = 1; !mail.FormatAddressList(c.list, i, 2).empty(); ++i)
      bare.push_back(mail.FormatAddressList(c.list, i, 2));
    EXPECT_EQ(bare, c.addresses);
  }
}

TEST_F(MailBuilderTest, ProgressIsCountedInSixtyFourBits) {
  struct Case {
    long first, second, after_first;
  };
  // The figure is the part already sent, in thousandths: 1000 of 4000 bytes gives 250. In the
  // second case 3000000 * 1000 is 3000000000, over the 2147483647 that 32 bits can hold, and the
  // result must still be 750.
  const Case cases[] = {{1000, 3000, 250}, {3000000, 1000000, 750}};
  for (const Case& c : cases) {
    mail.DATAQUEUE->clear();
    // UpdateProgress keeps the largest total it has seen, which is how it knows what was sent once
    // a mail leaves the queue. Without this reset the second case would start from the total of
    // the first.
    mail.PROGRESSBYTESMAX = 0;
    mail.DATAQUEUE->emplace_back().WHOLEMESSAGELEN = c.first;
    mail.DATAQUEUE->emplace_back().WHOLEMESSAGELEN = c.second;
    mail.UpdateProgress();
    EXPECT_EQ(mail.PROGRESSBYTESMAX, c.first + c.second);
    EXPECT_EQ(mail.PROGRESS1000, 0);
    // A mail leaves the queue when it is sent, so its bytes stop counting as pending while the
    // total stays.
    mail.DATAQUEUE->pop_front();
    mail.UpdateProgress();
    EXPECT_EQ(mail.PROGRESSBYTESTOGO, c.second);
    EXPECT_EQ(mail.PROGRESS1000, c.after_first);
  }
  // These entries have a length but no message, so they are removed before TearDown shuts the
  // object down.
  mail.DATAQUEUE->clear();
}

TEST(MailTexts, FileNamesBecomeParametersThatReadersDecode) {
  struct Case {
    const char* name;
    const char* parameter;
  };
  // An ASCII name goes in quotes, with a backslash before each quote and backslash. Any other
  // takes the "name*=" form, with its UTF-8 bytes as percent codes: the blank becomes %20 and "á"
  // becomes %C3%A1.
  const Case cases[] = {
      {"libro.pdf", "name=\"libro.pdf\""},
      {"comilla\"s \\ barra.txt", "name=\"comilla\\\"s \\\\ barra.txt\""},
      {"Libro ventas \xc3\xa1.pdf", "name*=utf-8''Libro%20ventas%20%C3%A1.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileParameter("name", c.name), c.parameter);
    // The smallest message that can carry the parameter. It has no multipart, so the message
    // itself is the single part read back.
    const Reading r = ReadMessage(std::string("MIME-Version: 1.0\r\nContent-Type: text/plain\r\n") +
                                  "Content-Disposition: attachment; " +
                                  FileParameter("filename", c.name) + "\r\n\r\nx\r\n");
    EXPECT_TRUE(r.defects.empty()) << ::testing::PrintToString(r.defects);
    ASSERT_EQ(r.parts.size(), 1u);
    EXPECT_EQ(r.parts[0].filename, c.name);
  }
}

// The call gives an empty text and leaves -81 in ERROR, so a caller can tell this from a signature
// that happens to be empty.
TEST_F(MailBuilderTest, SigningIsNotAvailable) {
  EXPECT_EQ(mail.GetSignature(), "");
  EXPECT_EQ(mail.ERROR, -81);
}

}  // namespace
}  // namespace merix::net::testing
