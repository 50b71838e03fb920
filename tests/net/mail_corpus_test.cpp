// Messages made by Python's email package, parsed here: every field, body, list and saved file
// holds what the message was made from. Then the same messages broken (cut short, boundaries
// changed), multiparts nested ten thousand deep and a header line of a megabyte: read without
// a fault (the sanitizer build runs this too) and without end.
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "mail_reader.h"
#include "runtime/core/cp1252.h"
#include "strings/string_value.h"

namespace merix::net::testing {
namespace {

namespace fs = std::filesystem;

// Each pair of hex digits gives one byte, so "4a4b" becomes "JK". Hex lets a cell carry tabs and
// line breaks that would otherwise split it. An odd last digit is ignored, and a pair such as "zz"
// makes std::stoi throw.
std::string FromHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
  return out;
}

// Gives one vector of cells per line, cut at the tabs. std::getline yields no cell after a final
// tab, so "TEXT" followed by a tab comes out as one cell and cells.at(1) would throw. A file that
// cannot be opened gives no lines.
std::vector<std::vector<std::string>> ReadExpectations(const fs::path& file) {
  std::vector<std::vector<std::string>> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::vector<std::string> cells;
    std::stringstream cut(line);
    for (std::string cell; std::getline(cut, cell, '\t');) cells.push_back(cell);
    lines.push_back(cells);
  }
  return lines;
}

// Strips the whole run of CR and LF at the end and keeps those inside the text. Only the parsed
// body passes through here, so an expected body must not itself end in a line end.
std::string WithoutLineEnds(std::string text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  return text;
}

// The corpus is static and shared by the suite, while the mail object and its folders come from
// the base fixture and are new for each test.
class MailCorpusTest : public MailReaderTest {
 protected:
  // Python writes the corpus once for the test program.
  static void SetUpTestSuite() {
    // The process id in the name keeps two test programs running at once out of each other's
    // corpus.
    corpus_ =
        new fs::path(fs::temp_directory_path() / ("merix-correo-" + std::to_string(getpid())));
    fs::create_directories(*corpus_);
    const std::string command =
        "/usr/bin/python3 " + std::string(MERIX_MAIL_CORPUS) + " " + corpus_->string();
    // Only the outcome of the script is kept here. Each test asserts made_ before it opens the
    // corpus, so a failed script is reported as such.
    made_ = std::system(command.c_str()) == 0;
  }
  static void TearDownTestSuite() {
    // With an error_code, remove_all does not throw, so a folder that cannot be removed does not
    // break the end of the suite.
    std::error_code ec;
    fs::remove_all(*corpus_, ec);
    delete corpus_;
  }

  void ParseFile(const fs::path& file) {
    mail.ClearMessageFields_();
    mail.ATTACHMENTPATH = Folder().string();
    mail.Parse(merix::testing::ReadFile(file));
  }

  // An unlisted name returns a marker instead of an empty text. A FIELD line naming a field absent
  // from this table therefore fails its comparison, even when the expected value is empty.
  std::string Field(const std::string& name) {
    const std::map<std::string, std::string> fields = {
        {"TOLIST", mail.TOLIST.Text()},
        {"CCLIST", mail.CCLIST.Text()},
        {"FROM", mail.FROM.Text()},
        {"SUBJECT", mail.SUBJECT.Text()},
        {"MESSAGEID", mail.MESSAGEID.Text()},
        {"CONTENTTYPE", mail.CONTENTTYPE.Text()},
        {"MIMEALTBOUNDARY", mail.MIMEALTBOUNDARY.Text()},
        {"MIMEMIXEDBOUNDARY", mail.MIMEMIXEDBOUNDARY.Text()},
    };
    const auto found = fields.find(name);
    return found == fields.end() ? "<" + name + " unknown>" : found->second;
  }

  static fs::path* corpus_;
  static bool made_;
};

fs::path* MailCorpusTest::corpus_ = nullptr;
bool MailCorpusTest::made_ = false;

TEST_F(MailCorpusTest, MessagesMadeByPythonReadBackToWhatTheyWereMadeFrom) {
  ASSERT_TRUE(made_) << "Python could not write the messages";
  // Each message as sent (CR LF) and as saved with LF line ends reads the same.
  for (const char* file : {"message.eml", "message-lf.eml"})
    for (const char* name :
         {"text_only", "alternative", "mixed", "related", "rfc822", "report", "uuencoded"}) {
      SCOPED_TRACE(std::string(name) + "/" + file);
      const fs::path folder = *corpus_ / name;
      // The saved files are counted after each message, so those of the message before must be
      // gone first.
      for (const auto& old : fs::directory_iterator(Folder())) fs::remove(old.path());
      ParseFile(folder / file);

      // The first two counters are also the next index into each queue, so expect.txt has to list
      // the files in the order the parser queues them.
      std::size_t attachment = 0, embed = 0, files = 0;
      std::string uu_list;
      for (const std::vector<std::string>& cells : ReadExpectations(folder / "expect.txt")) {
        const std::string& kind = cells.at(0);
        if (kind == "FIELD") {
          // The script's values are UTF-8 while these fields hold Windows-1252, hence the
          // conversion. The bodies below are compared byte for byte without one.
          EXPECT_EQ(Field(FromHex(cells.at(1))), core::Utf8ToCp1252(FromHex(cells.at(2))))
              << FromHex(cells.at(1));
        } else if (kind == "TEXT") {
          EXPECT_EQ(WithoutLineEnds(mail.MESSAGETEXTST->GetValue()), FromHex(cells.at(1)));
        } else if (kind == "HTML") {
          EXPECT_EQ(WithoutLineEnds(mail.MESSAGEHTMLST->GetValue()), FromHex(cells.at(1)));
        } else {
          // Any other kind describes a file: cell 1 is its name in hex, or "-" when the message
          // gives none, and cell 2 is the file in the message's folder that holds the original
          // bytes.
          const std::string original = merix::testing::ReadFile(folder / cells.at(2));
          std::string wanted = cells.at(1) == "-" ? "" : FromHex(cells.at(1));
          const AttachmentQueue& queue = kind == "EMBED" ? *mail.EMBEDLISTQ : *mail.ATTACHMENTLISTQ;
          std::size_t& n = kind == "EMBED" ? embed : attachment;
          // Stops the test before queue[n++] could read past the end of the queue.
          ASSERT_LT(n, queue.size()) << kind << " " << wanted;
          const std::string listed = queue[n++].NAME.Text();
          // For a nameless part the parser makes up a name whose number is not known beforehand,
          // so only its start is checked and the listed name is then used to find the saved file.
          if (wanted.empty()) {
            EXPECT_TRUE(listed.starts_with("EmailFile")) << listed;
            wanted = listed;
          } else {
            EXPECT_EQ(listed, core::Utf8ToCp1252(wanted));
          }
          if (kind == "UU") uu_list += (uu_list.empty() ? "" : ", ") + core::Utf8ToCp1252(wanted);
          // The queue holds the name in Windows-1252 but the file is saved under its UTF-8 name,
          // so the name is converted back before opening.
          EXPECT_EQ(Saved(core::Cp1252ToUtf8(listed)), original) << listed;
          ++files;
        }
      }
      // These counts catch what no expectation mentions. Two attachments saved under one name
      // would also show, as fewer files than lines.
      EXPECT_EQ(mail.ATTACHMENTLISTQ->size(), attachment);
      EXPECT_EQ(mail.EMBEDLISTQ->size(), embed);
      EXPECT_EQ(FilesSaved().size(), files);
      if (!uu_list.empty()) {
        EXPECT_EQ(mail.ATTACHMENTLIST.Text(), uu_list);
      }
    }
}

TEST_F(MailCorpusTest, TheForwardedMessageIsNamedAsAMessage) {
  ASSERT_TRUE(made_);
  ParseFile(*corpus_ / "rfc822" / "message.eml");
  ASSERT_EQ(mail.ATTACHMENTLISTQ->size(), 1u);
  const std::string first = mail.ATTACHMENTLISTQ->front().NAME.Text();
  EXPECT_TRUE(first.ends_with(".eml")) << first;
  ParseFile(*corpus_ / "report" / "message.eml");
  ASSERT_EQ(mail.ATTACHMENTLISTQ->size(), 1u);
  // "EmailFile" is 9 characters long, so substr(9) starts at the number, and the 9 characters
  // taken from the first name leave out its ".eml". EmailFile000000041.eml must be followed by
  // EmailFile000000042, which has 18 characters and no extension. No other name may be made up
  // between the two parses.
  const std::string next = mail.ATTACHMENTLISTQ->front().NAME.Text();
  // The next made-up name in the process, of whatever type.
  EXPECT_EQ(std::stol(next.substr(9)), std::stol(first.substr(9, 9)) + 1) << first << " " << next;
  EXPECT_EQ(next.size(), 18u);
}

// A message of `depth` multiparts, each inside the one before.
std::string Nested(int depth) {
  // Opens boundaries n0 to n<depth>, which makes depth + 1 multiparts: Nested(5) uses n0 to n5.
  // The only text, "fondo", sits in the innermost one.
  std::string m = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"n0\"\r\n\r\n";
  for (int i = 1; i <= depth; ++i)
    m += "--n" + std::to_string(i - 1) + "\r\nContent-Type: multipart/mixed; boundary=\"n" +
         std::to_string(i) + "\"\r\n\r\n";
  m += "--n" + std::to_string(depth) + "\r\nContent-Type: text/plain\r\n\r\nfondo\r\n";
  // The closing lines run from the innermost boundary outwards, so the message is well formed and
  // depth alone decides whether it is read.
  for (int i = depth; i >= 0; --i) m += "--n" + std::to_string(i) + "--\r\n";
  return m;
}

TEST_F(MailCorpusTest, MalformedMessagesAreReadWithoutAFault) {
  ASSERT_TRUE(made_);
  // No result is compared for these files; it is enough that Parse returns. The count keeps the
  // loop from passing on a folder that is nearly empty.
  std::size_t read = 0;
  for (const auto& entry : fs::directory_iterator(*corpus_ / "malformed")) {
    ParseFile(entry.path());
    ++read;
  }
  EXPECT_GT(read, 100u);

  // Nesting past the bound is skipped; a shallow one is read.
  mail.ClearMessageFields_();
  mail.Parse(Nested(10000));
  EXPECT_EQ(mail.MESSAGETEXTST->Length(), 0);
  mail.Parse(Nested(5));
  EXPECT_EQ(mail.MESSAGETEXTST->GetValue(), "fondo");

  // A header line of a megabyte, with and without a body, and as the only line.
  const std::string line = "Subject: " + std::string(1 << 20, 'x');
  // Of the 1,048,576 characters after "Subject: ", the field keeps 1024 in all three forms.
  for (const std::string& m : {line + "\r\n\r\ncuerpo", line + "\r\nTo: a@b.c", line}) {
    mail.ClearMessageFields_();
    mail.Parse(m);
    EXPECT_EQ(mail.SUBJECT.Text().size(), 1024u);
  }
  // Here the boundary itself is a megabyte long and never occurs in the body. Nothing is asserted,
  // only that the call ends.
  mail.Parse("Content-Type: multipart/mixed; boundary=\"" + std::string(1 << 20, 'b') +
             "\"\r\n\r\n--x");

  // Odd shapes of the body.
  for (const std::string& m :
       {std::string("\r\n\r\n"), std::string("MIME-Version: 1.0\r\n\r\n"),
        std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b"),
        std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b--\r\n--b\r\n"),
        std::string("Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n--b\r\n--b--"),
        std::string("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\nx"),
        std::string("Content-Type: text/plain\r\nContent-Transfer-Encoding: base64\r\n\r\n@@@="),
        std::string("Subject: =?utf-8?B?\r\n\r\n"), std::string("Subject: =?x?Q?=?=\r\n\r\n"),
        std::string("\r\nbegin 644 x\r\nM\r\nend\r\n")}) {
    mail.ClearMessageFields_();
    mail.Parse(m);
  }
}

}  // namespace
}  // namespace merix::net::testing
