// Received mail: header fields, encoded words and character sets, parameters, the body's parts
// and the choice of bodies, delivery reports and the clearing of the fields.
#include <algorithm>

#include "mail_reader.h"

namespace merix::net::testing {
namespace {

// The header example of RFC 2047, section 8, with its subject folded by four blanks.
const char kRfc2047Example[] =
    "From: =?US-ASCII?Q?Keith_Moore?= <moore@cs.utk.edu>\n"
    "To: =?ISO-8859-1?Q?Keld_J=F8rn_Simonsen?= <keld@dkuug.dk>\n"
    "CC: =?ISO-8859-1?Q?Andr=E9?= Pirard <PIRARD@vm1.ulg.ac.be>\n"
    "Subject: =?ISO-8859-1?B?SWYgeW91IGNhbiByZWFkIHRoaXMgeW8=?=\n"
    "    =?ISO-8859-2?B?dSB1bmRlcnN0YW5kIHRoZSBleGFtcGxlLg==?=\n"
    "\n"
    "cuerpo\n";

// ENCODING 0 gives the fields in Windows-1252 and 1 gives them in UTF-8, so the same "ø" is
// expected as the byte F8 or as two bytes. The subject's two encoded words use different character
// sets and must join without the blanks of the fold. In CC the blank before "Pirard" stays,
// because plain text follows it.
TEST_F(MailReaderTest, TheRfc2047ExampleDecodesToItsPublishedTextsInEitherEncoding) {
  struct Case {
    long encoding;
    std::string to, cc;
  };
  const std::vector<Case> cases = {
      {0, "Keld J\xF8rn Simonsen <keld@dkuug.dk>", "Andr\xE9 Pirard <PIRARD@vm1.ulg.ac.be>"},
      {1, "Keld Jørn Simonsen <keld@dkuug.dk>", "André Pirard <PIRARD@vm1.ulg.ac.be>"},
  };
  for (const Case& k : cases) {
    mail.ClearMessageFields_();
    // Set after the clearing, which puts ENCODING back to 0.
    mail.ENCODING = k.encoding;
    mail.Parse(Crlf(kRfc2047Example));
    EXPECT_EQ(mail.FROM.Text(), "Keith Moore <moore@cs.utk.edu>");
    EXPECT_EQ(mail.TOLIST.Text(), k.to);
    EXPECT_EQ(mail.CCLIST.Text(), k.cc);
    EXPECT_EQ(mail.SUBJECT.Text(), "If you can read this you understand the example.");
  }
}

TEST_F(MailReaderTest, HeaderFieldsAreFoundByTheirWholeNameAtTheStartOfALine) {
  struct Case {
    std::string header;  // "\n" for CR LF
    std::string field;
    std::string expected;
  };
  // Unfolding drops the line break and keeps the blanks: three blanks stay three, and a tab
  // becomes one blank. A name in the middle of a line or with a prefix such as "X-" does not
  // count. The byte literals are split after \xED because the "a" that follows is a hex digit and
  // would be taken into the escape.
  const std::vector<Case> cases = {
      {"Subject: primera linea\nTo: a@b.c\n", "subject", "primera linea"},
      {"To: a@b.c\nX-Note: mira Subject: falso\n", "subject", ""},
      {"SUBJECT:   en mayusculas   \n", "subject", "en mayusculas"},
      {"Subject: partido\n\ten dos\n", "subject", "partido en dos"},
      {"Subject: partido\n   en dos\n", "subject", "partido   en dos"},
      {"Subject: uno\nSubject-Extra: otro\n", "subject", "uno"},
      {"X-Subject: otro\nSubject: este\n", "subject", "este"},
      // Two adjacent encoded words are one text, the blank between them dropped.
      {"From: =?utf-8?Q?Jos=C3=A9_P?= =?utf-8?Q?=C3=A9rez?= <jp@x.ar>\n", "from",
       "Jos\xE9 P\xE9"
       "rez <jp@x.ar>"},
      // Text that is no encoded word: UTF-8 when it is, else Windows-1252.
      {"Organization: Compañía\n", "organization",
       "Compa\xF1\xED"
       "a"},
      {"Organization: Compa\xF1\xED"
       "a\n",
       "organization",
       "Compa\xF1\xED"
       "a"},
      {"Disposition-Notification-To: lee@x.ar\n", "dnt", "lee@x.ar"},
      {"DispositionNotificationTo: uno@x.ar\nDisposition-Notification-To: dos@x.ar\n", "dnt",
       "uno@x.ar"},
      {"X-Filtro: valor\n", "userfilter", "valor"},
  };
  for (const Case& k : cases) {
    mail.ClearMessageFields_();
    // The option names a header of the caller's choice, whose value lands in USERFILTERCONTENT. It
    // is written in lower case here and still has to match "X-Filtro".
    mail.OPTIONSUSERFILTER = "x-filtro";
    // Each header already ends in "\n", so the one added here makes the blank line that ends the
    // header.
    mail.Parse(Crlf(k.header + "\ncuerpo\n"));
    // Any field name other than the first four falls through to USERFILTERCONTENT, so a new case
    // for another field needs its own branch here.
    const std::string got = k.field == "subject"        ? mail.SUBJECT.Text()
                            : k.field == "from"         ? mail.FROM.Text()
                            : k.field == "organization" ? mail.ORGANIZATION.Text()
                            : k.field == "dnt"          ? mail.DISPOSITIONNOTIFICATIONTO.Text()
                                                        : mail.USERFILTERCONTENT.Text();
    EXPECT_EQ(got, k.expected) << k.header;
  }
}

TEST_F(MailReaderTest, FieldsKeepAtMostTheirWidth) {
  // Both values are cut without an error: 3000 characters become 1024, and "1.0 (comentario)"
  // keeps its first five, which ends it in the middle of the comment.
  mail.Parse(Crlf("Subject: " + std::string(3000, 'x') + "\nMIME-Version: 1.0 (comentario)\n\n"));
  EXPECT_EQ(mail.SUBJECT.Text(), std::string(1024, 'x'));
  EXPECT_EQ(mail.MIMEVERSION.Text(), "1.0 (");
}

TEST_F(MailReaderTest, TheTopLevelTypeGivesItsBoundaryToItsKind) {
  struct Case {
    std::string type;
    std::string mixed, alternative, related;
  };
  // A report counts as mixed. A signed message fills none of the three specific fields, though
  // MIMEBOUNDARY still gets its boundary. The signed case must stay last, because CONTENTTYPE is
  // checked after the loop.
  const std::vector<Case> cases = {
      {"multipart/mixed; boundary=\"frontera 1\"", "frontera 1", "", ""},
      {"Multipart/Mixed; BOUNDARY=frontera", "frontera", "", ""},
      {"multipart/report; report-type=delivery-status; boundary=\"r\"", "r", "", ""},
      {"multipart/alternative;\n boundary=alt", "", "alt", ""},
      {"multipart/related; type=\"text/html\"; boundary=rel", "", "", "rel"},
      {"multipart/signed; boundary=s", "", "", ""},
  };
  for (const Case& k : cases) {
    // The fields are not cleared between cases, so the empty expectations also show that a new
    // message drops the boundary of the one before: "r" from the report must be gone when the
    // alternative is read.
    mail.OPTIONSONLYPROCESSHEADER = 1;
    mail.Parse(Crlf("MIME-Version: 1.0\nContent-Type: " + k.type + "\n\n"));
    EXPECT_EQ(mail.MIMEMIXEDBOUNDARY.Text(), k.mixed) << k.type;
    EXPECT_EQ(mail.MIMEALTBOUNDARY.Text(), k.alternative) << k.type;
    EXPECT_EQ(mail.MIMERELBOUNDARY.Text(), k.related) << k.type;
    EXPECT_FALSE(mail.MIMEBOUNDARY.Empty()) << k.type;
  }
  EXPECT_EQ(mail.CONTENTTYPE.Text(), "multipart/signed");
}

TEST_F(MailReaderTest, ParametersAreReadByTheirWholeName) {
  struct Case {
    std::string value;
    std::string parameter;
    std::string expected;
  };
  // An empty parameter name asks for the main value, "text/plain". Looking for "name" must not
  // stop inside "filename" nor inside a quoted value, a semicolon within quotes does not end the
  // value, and \" comes out as a plain quote. A missing parameter and an empty one both give an
  // empty text.
  const std::vector<Case> cases = {
      {"text/plain; charset=utf-8", "charset", "utf-8"},
      {"text/plain; charset=\"ISO-8859-1\"", "charset", "ISO-8859-1"},
      {"text/plain", "charset", ""},
      {"text/plain; format=flowed", "charset", ""},
      {"text/plain; charset=utf-8", "", "text/plain"},
      {"attachment; filename=\"x.pdf\"", "name", ""},
      {"attachment; filename=\"x.pdf\"; name=y.pdf", "name", "y.pdf"},
      {"attachment; filename=\"name=z.pdf\"", "name", ""},
      {"attachment; filename=\"a;b.pdf\"", "filename", "a;b.pdf"},
      {"attachment; FileName = \"c.pdf\" ", "filename", "c.pdf"},
      {"attachment; filename=\"dice \\\"hola\\\".txt\"", "filename", "dice \"hola\".txt"},
      {"attachment;\r\n filename=\"d.pdf\"", "filename", "d.pdf"},
      {"application/pdf; name=", "name", ""},
  };
  for (const Case& k : cases)
    EXPECT_EQ(mail.ExtractHeaderPart_(k.value, k.parameter), k.expected)
        << k.value << " / " << k.parameter;

  // The form is charset'language'text with percent escapes. ExtractHeaderParameters_ cuts the
  // value down to "attachment" in place and hands the file name out through the pointer; outputs
  // that are not wanted are passed as null. After SafeFileName_, the bytes C3 B1 have become F1,
  // the Windows-1252 "ñ".
  std::string value = "attachment; filename*=utf-8''a%C3%B1o%20fiscal.pdf";
  std::string filename;
  mail.ExtractHeaderParameters_(value, nullptr, &filename, nullptr, nullptr);
  EXPECT_EQ(value, "attachment");
  EXPECT_EQ(mail.SafeFileName_(filename), "a\xF1o fiscal.pdf");

  // A name split into numbered pieces, where a star after the number marks a percent-encoded
  // piece. "Inf", "orme de ", "año.pdf" and "nada" are joined in order, whether a piece is
  // encoded, quoted or bare.
  value =
      "application/pdf; name*0*=utf-8''Inf; name*1*=orme%20de%20; name*2=\"a\xC3\xB1o.pdf\"; "
      "name*3=nada";
  std::string name;
  mail.ExtractHeaderParameters_(value, nullptr, nullptr, nullptr, &name);
  EXPECT_EQ(mail.SafeFileName_(name), "Informe de a\xF1o.pdfnada");
}

// A message with the given parts under one boundary.
std::string Multipart(std::string_view type, const std::vector<std::string>& parts) {
  // The texts before the first delimiter and after the last one belong to no part, so a parser
  // that let them through would fail the body comparisons.
  std::string m =
      "MIME-Version: 1.0\nContent-Type: " + std::string(type) + "; boundary=\"B1\"\n\npreambulo\n";
  // Each part brings its own header, blank line and content. The line break added after it belongs
  // to the next delimiter, which is why "hola" is expected back without a line end.
  for (const std::string& p : parts) m += "--B1\n" + p + "\n";
  m += "--B1--\nepilogo\n";
  // Line ends are converted once, here, so parts must be written with "\n" only; a CR LF in a part
  // would come out as CR CR LF.
  return Crlf(m);
}

TEST_F(MailReaderTest, TheLastTextPartAndTheFirstHtmlPartAreTheBodies) {
  mail.Parse(Multipart("multipart/mixed",
                       {"Content-Type: text/plain; charset=utf-8\n\nprimero",
                        "Content-Type: text/html\n\n<p>uno</p>",
                        "Content-Type: text/plain; charset=iso-8859-1\n"
                        "Content-Transfer-Encoding: quoted-printable\n\nsegundo =C3=B1 =\nfin",
                        "Content-Type: text/html\nContent-Transfer-Encoding: base64\n\n"
                        "PHA+ZG9zPC9wPg=="}));
  // =C3=B1 decodes to two bytes, and the "=" at the end of the line joins "fin" to it. The bytes
  // are expected as they are although the part declares iso-8859-1: the charset is only reported,
  // in TEXTCHARSET.
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "segundo \xC3\xB1 fin");
  EXPECT_EQ(mail.TEXTCHARSET.Text(), "iso-8859-1");
  // The second HTML part is neither the body nor an attachment, as the empty queue below shows.
  EXPECT_EQ(mail.MESSAGEHTMLST->GetValue(), "<p>uno</p>");
  EXPECT_TRUE(mail.ATTACHMENTLISTQ->empty());
}

TEST_F(MailReaderTest, EachPartGoesWhereItsTypeAndDispositionSay) {
  struct Case {
    std::string part;
    std::string text, html;
    std::vector<std::string> attachments, embeds;
  };
  // With no disposition, an image that has a Content-ID is an embed; with "attachment" the same
  // image goes to the other queue, still named after its ID without the angle brackets. A part
  // that starts with a blank line has no header and is read as plain text.
  const std::vector<Case> cases = {
      // Part types compare exactly: Text/Plain is a file.
      {"Content-Type: Text/Plain\n\nhola", "", "", {"EmailFile"}, {}},
      {"Content-Type: text/plain\nContent-Disposition: attachment; filename=\"nota.txt\"\n\nhola",
       "",
       "",
       {"nota.txt"},
       {}},
      // Dispositions compare without case; one not known is an attachment.
      {"Content-Type: text/plain\nContent-Disposition: INLINE\n\nhola", "hola", "", {}, {}},
      {"Content-Type: text/plain\nContent-Disposition: x-desconocida; filename=r.txt\n\nhola",
       "",
       "",
       {"r.txt"},
       {}},
      {"Content-Type: image/png\nContent-ID: <img1@x>\n\nPNG", "", "", {}, {"img1@x"}},
      {"Content-Type: image/png\nContent-ID: <img1@x>\nContent-Disposition: attachment\n\nPNG",
       "",
       "",
       {"img1@x"},
       {}},
      {"\nsin cabecera", "sin cabecera", "", {}, {}},
      // A multipart without a boundary cannot be cut: it is read as one text.
      {"Content-Type: multipart/mixed\n\ntodo junto", "todo junto", "", {}, {}},
  };
  for (const Case& k : cases) {
    mail.ClearMessageFields_();
    // With these two options on, the queues are still filled with names, which is what the cases
    // compare.
    mail.OPTIONSDONTSAVEATTACHMENTS = 1;
    mail.OPTIONSDONTSAVEEMBEDS = 1;
    mail.Parse(Multipart("multipart/mixed", {k.part}));
    EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), k.text) << k.part;
    EXPECT_EQ(mail.MESSAGEHTMLST->GetValue(), k.html) << k.part;
    // Made-up names carry a number that changes with each one, so they are cut down to their fixed
    // start before comparing.
    std::vector<std::string> attachments = mail.Names(mail.ATTACHMENTLISTQ);
    for (std::string& a : attachments)
      if (a.starts_with("EmailFile")) a = "EmailFile";
    EXPECT_EQ(attachments, k.attachments) << k.part;
    EXPECT_EQ(mail.Names(mail.EMBEDLISTQ), k.embeds) << k.part;
  }
  // The last case leaves no embeds. This matters because the next message is parsed without
  // clearing, and its queue must then hold exactly one record.
  ASSERT_EQ(mail.EMBEDLISTQ->size(), 0u);
  mail.Parse(Multipart("multipart/related",
                       {"Content-Type: image/gif; name=\"logo.gif\"\nContent-ID: <logo>\n"
                        "Content-Transfer-Encoding: base64\n\nR0lG"}));
  ASSERT_EQ(mail.EMBEDLISTQ->size(), 1u);
  const AttachmentRecord& r = mail.EMBEDLISTQ->front();
  // The Content-ID wins over name="logo.gif" and loses its brackets in NAME, while CONTENTID keeps
  // them.
  EXPECT_EQ(r.NAME.Text(), "logo");
  EXPECT_EQ(r.CONTENTTYPE.Text(), "image/gif");
  EXPECT_EQ(r.CONTENTENCODING.Text(), "base64");
  EXPECT_EQ(r.CONTENTID.Text(), "<logo>");
  EXPECT_EQ(mail.EMBEDLIST.Text(), "logo");
}

TEST_F(MailReaderTest, ANestedAlternativeIsReadWithItsOwnBoundary) {
  // The inner boundary begins with the outer one, "B1", so the line "--B1-interior" also starts
  // with "--B1". A parser that compared only the start of the line would end the outer part there
  // and lose both bodies.
  const std::string inner =
      "Content-Type: multipart/alternative; boundary=\"B1-interior\"\n\n"
      "--B1-interior\nContent-Type: text/plain\n\ntexto\n"
      "--B1-interior\nContent-Type: text/html\n\n<b>html</b>\n"
      "--B1-interior--";
  mail.OPTIONSDONTSAVEATTACHMENTS = 1;
  mail.Parse(Multipart("multipart/mixed",
                       {inner, "Content-Type: application/pdf; name=\"a.pdf\"\n\n%PDF"}));
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "texto");
  EXPECT_EQ(mail.MESSAGEHTMLST->GetValue(), "<b>html</b>");
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), std::vector<std::string>{"a.pdf"});
}

TEST_F(MailReaderTest, WhatTheOptionsLeaveAlone) {
  const std::string message = Multipart("multipart/mixed", {"Content-Type: text/plain\n\nhola"});
  // The header is read and the body left alone, so the type is known and the text stays empty.
  mail.OPTIONSONLYPROCESSHEADER = 1;
  mail.Parse(message);
  EXPECT_EQ(mail.CONTENTTYPE.Text(), "multipart/mixed");
  EXPECT_EQ(mail.MESSAGETEXTST->Length(), 0);

  // Without this the CONTENTTYPE of the first parse could remain and hide whether the second
  // option keeps the header from being read too.
  mail.ClearMessageFields_();
  mail.OPTIONSONLYPROCESSHEADER = 0;
  mail.OPTIONSDONTPROCESSWHOLEMESSAGE = 1;
  mail.Parse(message);
  EXPECT_TRUE(mail.CONTENTTYPE.Empty());
  EXPECT_EQ(mail.MESSAGETEXTST->Length(), 0);
}

TEST_F(MailReaderTest, AMessageWithoutABlankLineIsAllHeader) {
  mail.Parse(Crlf("Subject: solo cabecera\nFrom: a@b.c"));
  EXPECT_EQ(mail.SUBJECT.Text(), "solo cabecera");
  EXPECT_EQ(mail.FROM.Text(), "a@b.c");
  EXPECT_EQ(mail.MESSAGETEXTST->Length(), 0);

  mail.Parse(Crlf("Subject: plano\n\nlinea uno\nlinea dos\n"));
  // Outside a multipart no delimiter owns the last line break, so the body keeps it.
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), Crlf("linea uno\nlinea dos\n"));

  mail.Parse(Crlf("MIME-Version: 1.0\nContent-Type: text/html; charset=utf-8\n\n<i>x</i>\n"));
  EXPECT_EQ(mail.MESSAGEHTMLST->GetValue(), Crlf("<i>x</i>\n"));
  EXPECT_EQ(mail.HTMLCHARSET.Text(), "utf-8");
}

// A message whose first line ends in a bare LF (a file saved on this system) is read as with CR
// LF; one whose first line ends in CR LF is read as it stands, a bare LF in its body kept.
TEST_F(MailReaderTest, LineEndsAreReadAsTheFirstLineHasThem) {
  struct Case {
    const char* name;
    std::string message;
    const char* subject;
    std::string text;
  };
  // In the mixed case the first line ends in LF, so bare line feeds gain a CR, but the CR LF after
  // "uno" must not become CR CR LF. In the last case the first line ends in CR LF, and the bare LF
  // after "uno" stays.
  const Case cases[] = {
      {"LF", "Subject: con LF\nTo: a@b.c\n\nuno\ndos\n", "con LF", "uno\r\ndos\r\n"},
      {"LF y CR LF mezclados", "Subject: mezcla\nTo: a@b.c\r\n\nuno\r\ndos\n", "mezcla",
       "uno\r\ndos\r\n"},
      {"CR LF con un LF suelto", "Subject: CR LF\r\n\r\nuno\ndos\r\n", "CR LF", "uno\ndos\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mail.ClearMessageFields_();
    mail.Parse(c.message);
    EXPECT_EQ(mail.SUBJECT.Text(), c.subject);
    EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), c.text);
  }
}

TEST_F(MailReaderTest, AMessageFileIsReadFromTheDataFolder) {
  // The file is given by its bare name, so it has to be found in the data folder; the blanks
  // before the name in the call must be dropped.
  merix::testing::WriteFile(folders.Data() / "mensaje.eml",
                            Crlf("Subject: desde archivo\n\ncuerpo\n"));
  mail.ProcessMessageFile("   mensaje.eml");
  EXPECT_EQ(mail.SUBJECT.Text(), "desde archivo");
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "cuerpo\r\n");

  // A file that cannot be read is an empty message: nothing to read, nothing kept of it.
  mail.ClearMessageFields_();
  // The return value is 0 here as well, so a caller cannot tell a missing file by it; the empty
  // WHOLEMESSAGEST is the sign.
  EXPECT_EQ(mail.ProcessMessageFile("no-existe.eml"), 0);
  EXPECT_TRUE(mail.SUBJECT.Empty());
  EXPECT_EQ(mail.WHOLEMESSAGEST->Length(), 0);
}

TEST_F(MailReaderTest, CidSourcesBecomeFileSourcesWhenAsked) {
  // Both sources change from "cid:" to "file:" even though the message has no part with either ID.
  // "=3D" is the quoted-printable form of "=", so decoding has to come before the replacement.
  mail.OPTIONSCONVERTHTMLTOWEB = 1;
  mail.Parse(Multipart("multipart/related",
                       {"Content-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n"
                        "<img src=3D\"cid:logo\"><img src=3D\"cid:foto\">"}));
  EXPECT_EQ(mail.MESSAGEHTMLST->GetValue(), "<img src=\"file:logo\"><img src=\"file:foto\">");
}

TEST_F(MailReaderTest, ADeliveryReportIsReadBetweenTwoPositions) {
  // The report's own part: the message's fields, a blank line, the recipient's fields.
  const std::string report = Crlf(
      "Subject: aviso\n\n--R\nContent-Type: message/delivery-status\n\n"
      "Reporting-MTA: dns; mx.ejemplo.ar\n\n"
      "Original-Recipient: rfc822;ana@x.ar\nFinal-Recipient: RFC822; ana@x.ar\n"
      "Action: failed\nStatus: 5.1.1\nRemote-MTA: dns; mx.x.ar\n"
      "Diagnostic-Code: smtp; 550 no existe\nLast-Attempt-Date: Sat, 12 Dec 2026 10:00:00 -0300\n"
      "--R--\n");
  // The method is called directly, without Parse, and works on positions in WHOLEMESSAGEST, so the
  // text has to be stored there first.
  mail.WHOLEMESSAGEST->SetValue(report);
  // The range starts at the blank line before "Reporting-MTA". Its end lies four characters past
  // the start of the last line break, just after the two dashes of the closing delimiter.
  const long start = mail.WHOLEMESSAGEST->FindExact("\r\n\r\nReporting");
  const long end = mail.WHOLEMESSAGEST->FindExact("\r\n--R--") + 4;
  EXPECT_EQ(mail.ProcessDeliveryStatus_(start, end), 0);
  // The "rfc822;" in front of an address is removed in any case and with or without a blank after
  // it. The types "dns;" and "smtp;" in the fields below stay.
  EXPECT_EQ(mail.DELIVERYSTATUSORIGINALRECIPIENT.Text(), "ana@x.ar");
  EXPECT_EQ(mail.DELIVERYSTATUSFINALRECIPIENT.Text(), "ana@x.ar");
  EXPECT_EQ(mail.DELIVERYSTATUSACTION.Text(), "failed");
  EXPECT_EQ(mail.DELIVERYSTATUSSTATUS.Text(), "5.1.1");
  EXPECT_EQ(mail.DELIVERYSTATUSREMOTEMTA.Text(), "dns; mx.x.ar");
  EXPECT_EQ(mail.DELIVERYSTATUSDIAGNOSTICCODE.Text(), "smtp; 550 no existe");
  EXPECT_EQ(mail.DELIVERYSTATUSLASTATTEMPTDATE.Text(), "Sat, 12 Dec 2026 10:00:00 -0300");

  // Ranges that come out empty or backwards change nothing.
  for (const auto& [s, e] : std::vector<std::pair<long, long>>{{10, 12}, {-50, -3}, {400, 20}}) {
    // The mark is set anew before each call, so a range that emptied or rewrote the field would
    // show.
    mail.DELIVERYSTATUSACTION = "igual";
    EXPECT_EQ(mail.ProcessDeliveryStatus_(s, e), 0);
    EXPECT_EQ(mail.DELIVERYSTATUSACTION.Text(), "igual") << s << " " << e;
  }
}

TEST_F(MailReaderTest, ClearingTheMessageFieldsKeepsTheSettings) {
  mail.Parse(Multipart("multipart/mixed", {"Content-Type: text/plain\n\nhola"}));
  // These values are set after the parse so that the clearing has something to act on in fields
  // the message did not fill.
  mail.SUBJECT = "asunto";
  mail.RETURNRECEIPTTO = "r@x.ar";
  mail.ATTACHMENTLIST = "a.pdf";
  mail.ENCODING = 1;
  mail.UID = "77";
  mail.OPTIONSDONTSAVEEMBEDS = 1;
  mail.ClearMessageFields_();
  EXPECT_TRUE(mail.SUBJECT.Empty());
  EXPECT_TRUE(mail.CONTENTTYPE.Empty());
  EXPECT_TRUE(mail.MIMEMIXEDBOUNDARY.Empty());
  EXPECT_TRUE(mail.ATTACHMENTLIST.Empty());
  EXPECT_EQ(mail.MESSAGETEXTST->Length(), 0);
  // Cleared does not mean empty for these two: ENCODING returns to 0 and UID to the text "0", so a
  // caller that wants UTF-8 must set ENCODING again after clearing.
  EXPECT_EQ(mail.ENCODING, 0);
  EXPECT_EQ(mail.UID.Text(), "0");
  // MIMEBOUNDARY keeps the last message's boundary although MIMEMIXEDBOUNDARY, filled from the
  // same header, is emptied.
  EXPECT_EQ(mail.MIMEBOUNDARY.Text(), "B1");
  EXPECT_EQ(mail.RETURNRECEIPTTO.Text(), "r@x.ar");
  EXPECT_EQ(mail.OPTIONSDONTSAVEEMBEDS, 1);
  EXPECT_FALSE(mail.ATTACHMENTPATH.Empty());
}

}  // namespace
}  // namespace merix::net::testing
