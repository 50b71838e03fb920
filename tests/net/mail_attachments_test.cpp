// Received attachments: the names they are saved under, where they are written (never outside
// ATTACHMENTPATH), duplicates, failed writes and uuencoded files.
#include <algorithm>

#include "mail_reader.h"
#include "runtime/core/text.h"

namespace merix::net::testing {
namespace {

// A mixed message whose parts are base64 attachments of the given names and bytes.
std::string WithAttachments(const std::vector<std::pair<std::string, std::string>>& files) {
  std::string m = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n";
  for (const auto& [name, data] : files) {
    strings::StringValue b64;
    b64.SetValue(data);
    b64.Base64Encode(0);
    m += "--B\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
         "Content-Disposition: attachment; filename=\"" +
         name + "\"\r\n\r\n" + b64.GetValue() + "\r\n";
  }
  return m + "--B--\r\n";
}

TEST_F(MailReaderTest, FileNamesCanOnlyNameAFileInsideTheFolder) {
  struct Case {
    std::string name;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"informe.pdf", "informe.pdf"},
      {"=?utf-8?Q?a=C3=B1o_fiscal.txt?=", "a\xF1o fiscal.txt"},
      {"=?iso-8859-1?Q?a=F1o.txt?=", "a\xF1o.txt"},
      {"año.txt", "a\xF1o.txt"},
      {"../../x", "x"},
      {"..\\..\\windows\\system.ini", "system.ini"},
      {"c:\\datos\\f.txt", "f.txt"},
      {"carpeta/", "file"},
      {"..", "file"},
      {".", "file"},
      {"...", "file"},
      {"", "file"},
      {"a?b*c:d|e\"f.txt", "a_b_c_d_e_f.txt"},
      {"<img001@x>", "img001@x"},
      {"???", "___"},
      {"€ y ♥.txt", "_ y _.txt"},
      {std::string(300, 'n') + ".pdf", std::string(251, 'n') + ".pdf"},
  };
  for (const Case& k : cases) EXPECT_EQ(mail.SafeFileName_(k.name), k.expected) << k.name;

  // Cut to 255 bytes as written: two bytes for each "ñ" on disk.
  mail.ENCODING = 1;
  const std::string long_name =
      mail.SafeFileName_(std::string(200, 'a') + std::string(60, '\xF1') + ".txt");
  EXPECT_LE(long_name.size(), 255u);
  EXPECT_TRUE(long_name.ends_with("\xC3\xB1.txt")) << long_name;
}

TEST_F(MailReaderTest, AttachmentsAreSavedByteForByteUnderDistinctNames) {
  mail.Parse(WithAttachments({{"Copy (2) x", "primero"},
                              {"x", "segundo"},
                              {"x", "tercero"},
                              {"Informe.PDF", "cuarto"},
                              {"informe.pdf", "quinto"},
                              {"../../x", "sexto"}}));
  const std::vector<std::string> names = mail.Names(mail.ATTACHMENTLISTQ);
  ASSERT_EQ(names.size(), 6u);
  EXPECT_EQ(names[0], "Copy (2) x");
  EXPECT_EQ(names[1], "x");
  EXPECT_EQ(names[2], "Copy (3) x");  // "Copy (2) x" is taken
  EXPECT_EQ(names[3], "Informe.PDF");
  EXPECT_EQ(names[4], "Copy (4) informe.pdf");  // the same name to a file system without case
  EXPECT_EQ(names[5], "Copy (5) x");
  EXPECT_EQ(mail.ATTACHMENTLIST.Text(),
            "Copy (2) x, x, Copy (3) x, Informe.PDF, Copy (4) informe.pdf, Copy (5) x");
  const std::vector<std::string> contents = {"primero", "segundo", "tercero",
                                             "cuarto",  "quinto",  "sexto"};
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(Saved(names[i]), contents[i]);
  EXPECT_EQ(FilesSaved().size(), 6u);
  EXPECT_FALSE(std::filesystem::exists(folders.Root() / "x"));
}

// Thousands of parts of a few names: each gets the name the rule gives it, looked for among every
// name listed before it (here by the rule written out plainly, name against name).
TEST_F(MailReaderTest, ThousandsOfAttachmentsOfOneNameStayDistinct) {
  const std::vector<std::string> pattern = {"x", "X", "Copy (40) x", "x", "y", "Copy (41) X", "x"};
  std::vector<std::pair<std::string, std::string>> files;
  for (int i = 0; i < 3000; ++i) files.emplace_back(pattern[i % pattern.size()], "");
  std::vector<std::string> expected;
  const auto taken = [&](const std::string& candidate) {
    return std::any_of(expected.begin(), expected.end(),
                       [&](const std::string& e) { return core::SameCaseFree(e, candidate); });
  };
  for (const auto& [name, data] : files) {
    std::string candidate = name;
    for (std::size_t n = std::max<std::size_t>(expected.size(), 1); taken(candidate); ++n)
      candidate = "Copy (" + std::to_string(n) + ") " + name;
    expected.push_back(candidate);
  }
  mail.OPTIONSDONTSAVEATTACHMENTS = 1;
  mail.Parse(WithAttachments(files));
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), expected);
  // A second message starts from an empty list.
  mail.Parse(WithAttachments({{"x", ""}, {"X", ""}}));
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), (std::vector<std::string>{"x", "Copy (1) X"}));
}

TEST_F(MailReaderTest, AnEmbeddedFileAndAnAttachmentOfOneNameBothStay) {
  const std::string m =
      "MIME-Version: 1.0\r\nContent-Type: multipart/related; boundary=\"B\"\r\n\r\n"
      "--B\r\nContent-Type: image/png; name=\"logo.png\"\r\nContent-ID: <l1>\r\n\r\nimagen\r\n"
      "--B\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"logo.png\"\r\n"
      "\r\nadjunto\r\n--B--\r\n";
  mail.Parse(m);
  EXPECT_EQ(mail.Names(mail.EMBEDLISTQ), std::vector<std::string>{"l1"});
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), std::vector<std::string>{"logo.png"});
  mail.ClearMessageFields_();
  mail.ATTACHMENTPATH = Folder().string();
  // The embedded one named by its file name this time: the attachment takes another.
  mail.Parse(m.substr(0, m.find("Content-ID")) +
             "Content-ID: <l1>\r\nContent-Disposition: inline;"
             " filename=\"logo.png\"" +
             m.substr(m.find("\r\n\r\nimagen")));
  EXPECT_EQ(mail.Names(mail.EMBEDLISTQ), std::vector<std::string>{"logo.png"});
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), std::vector<std::string>{"Copy (1) logo.png"});
  EXPECT_EQ(Saved("logo.png"), "imagen");
  EXPECT_EQ(Saved("Copy (1) logo.png"), "adjunto");
}

TEST_F(MailReaderTest, TrailingBlanksOfAnAttachmentAreItsBytes) {
  const std::string m =
      "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"B\"\r\n\r\n"
      "--B\r\nContent-Disposition: attachment; filename=\"a.txt\"\r\n\r\nlinea   \r\n  \r\n"
      "--B\r\nContent-Disposition: attachment; filename=\"q.txt\"\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n\r\nuno=3D1  =\r\nsigue\r\nfin\r\n"
      "--B\r\nContent-Disposition: attachment; filename=\"vacio.txt\"\r\n\r\n\r\n"
      "--B--\r\n";
  mail.Parse(m);
  EXPECT_EQ(Saved("a.txt"), "linea   \r\n  ");
  EXPECT_EQ(Saved("q.txt"), "uno=1  sigue\r\nfin");
  EXPECT_EQ(Saved("vacio.txt"), "");
}

TEST_F(MailReaderTest, NothingIsWrittenOutsideTheFolder) {
  // An empty folder: the field takes its "\" and nothing is written anywhere.
  mail.ATTACHMENTPATH = "";
  const auto before = std::distance(std::filesystem::directory_iterator(folders.Data()),
                                    std::filesystem::directory_iterator());
  mail.Parse(WithAttachments({{"suelto.txt", "x"}}));
  EXPECT_EQ(mail.ATTACHMENTPATH.Text(), "\\");
  EXPECT_EQ(mail.Names(mail.ATTACHMENTLISTQ), std::vector<std::string>{"suelto.txt"});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders.Data()),
                          std::filesystem::directory_iterator()),
            before);
  EXPECT_FALSE(std::filesystem::exists("/suelto.txt"));
  EXPECT_EQ(mail.SaveFile_("\\suelto.txt", "x", 1), 0);
  EXPECT_EQ(mail.SaveFile_("", "x", 1), 0);

  // A folder that does not exist: the failed write is not reported as a save.
  EXPECT_EQ(mail.SaveFile_((Folder() / "no-existe").string() + "\\a.txt", "x", 1), 0);
  EXPECT_EQ(mail.SaveFile_(Folder().string() + "\\a.txt", "xyz", 2), 1);
  EXPECT_EQ(Saved("a.txt"), "xy");
}

TEST_F(MailReaderTest, UuencodedFilesInAPlainMessage) {
  // "M" promises 45 bytes on a line that carries four characters: the block stops there.
  const std::string m =
      "Subject: uu\r\n\r\nHola.\r\n"
      "\r\nbegin 644 bueno.txt\r\n#86)C\r\n`\r\nend\r\n"
      "\r\nbegin 644 corto.bin\r\n#86)C\r\nM86)C\r\n#86)C\r\n`\r\nend\r\n"
      "\r\nbegin 644 bueno.txt\r\n\"86(`\r\n`\r\nend\r\n";
  mail.Parse(m);
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "Hola.\r\n");
  EXPECT_EQ(Saved("bueno.txt"), "abc");
  EXPECT_EQ(Saved("corto.bin"), "abc");
  EXPECT_EQ(Saved("Copy (2) bueno.txt"), "ab");
  EXPECT_EQ(mail.ATTACHMENTLIST.Text(), "bueno.txt, corto.bin, Copy (2) bueno.txt");

  // A "begin" on the body's first line is no block.
  mail.ClearMessageFields_();
  mail.Parse("Subject: uu\r\n\r\nbegin 644 x.txt\r\n#86)C\r\n`\r\nend\r\n");
  EXPECT_TRUE(mail.ATTACHMENTLIST.Empty());
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "begin 644 x.txt\r\n#86)C\r\n`\r\nend\r\n");
}

TEST_F(MailReaderTest, TheDoNotSaveOptionsListButWriteNothing) {
  mail.OPTIONSDONTSAVEATTACHMENTS = 1;
  mail.OPTIONSDONTSAVEEMBEDS = 1;
  mail.Parse(WithAttachments({{"a.bin", "1"}, {"b.bin", "2"}}));
  mail.Parse("Subject: uu\r\n\r\nx\r\n\r\nbegin 644 c.txt\r\n#86)C\r\n`\r\nend\r\n");
  EXPECT_EQ(mail.ATTACHMENTLIST.Text(), "a.bin, b.bin, c.txt");
  EXPECT_TRUE(FilesSaved().empty());
}

}  // namespace
}  // namespace merix::net::testing
