// What the tests of received mail share: a mail object that reads messages, made ready as a
// program would make it (Init on a thread with the headless back end), with its attachments
// folder in a test folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "net/mail/net_email.h"
#include "runtime/netio/netio.h"
#include "runtime/ui/headless/headless.h"
#include "tests/support/temporary_folders.h"

namespace merix::net::testing {

class Lector : public NetEmail {
 public:
  Lector() { SUPPRESSERRORMSG = 1; }
  long Parse(std::string_view message) {
    strings::StringValue m;
    m.SetValue(message);
    return ProcessMessageString(m);
  }
  std::vector<std::string> Names(const AttachmentQueue* queue) const {
    std::vector<std::string> names;
    if (queue)
      for (const AttachmentRecord& r : *queue) names.push_back(r.NAME.Text());
    return names;
  }
};

class MailReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mail.Init(0);
    std::filesystem::create_directories(Folder());
    mail.ATTACHMENTPATH = Folder().string();
  }
  void TearDown() override {
    mail.Kill();
    netio::NetCloseCallBackWindow();
  }
  std::filesystem::path Folder() const { return folders.Data() / "adjuntos"; }
  std::string Saved(std::string_view name) const {
    return merix::testing::ReadFile(Folder() / std::string(name));
  }
  // The files the folder holds, by name.
  std::vector<std::string> FilesSaved() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  merix::testing::TemporaryFolders folders;
  rt::HeadlessDriver ui;
  Lector mail;
};

// CR LF line ends for a message written with "\n" in the test.
inline std::string Crlf(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

}  // namespace merix::net::testing
