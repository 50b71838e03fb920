// What the tests of outgoing mail share: a sender object that records what it reports, a
// procedure thread with a window that runs it as a mail window would, and what Python's email
// package reads in a message we built (tests/net/mail_check.py).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "net/mail/net_email_send.h"
#include "owner_thread.h"
#include "tests/support/notice_board.h"

namespace merix::net::testing {

// What a reader of the message saw, from mail_check.py.
struct Reading {
  struct Part {
    std::string type, disposition, filename, content_id, md5;
    long size = 0;
  };
  std::vector<std::string> defects;
  long bare_line_ends = -1;
  long longest_line = -1;
  std::map<std::string, std::string> headers;  // decoded, UTF-8
  std::vector<std::string> multiparts;         // content types, outermost first
  std::vector<Part> parts;
  std::map<std::string, std::string> texts;  // by content type, decoded, UTF-8
};
// One reading per file, in order.
std::vector<Reading> ReadMessages(const std::vector<std::filesystem::path>& files);
Reading ReadMessage(const std::string& message);
std::string Md5Hex(std::string_view bytes);

// What the sender reported, read by the test thread.
struct Reports : merix::testing::NoticeBoard<kSetUpLimit.count()> {
  int sent = 0;                       // MessageSent calls
  std::vector<std::string> errors;    // ERRORSTRING of each ErrorTrap
  std::vector<long> error_codes;      // ERROR of each
  std::vector<std::string> methods;   // the method of each
  std::vector<std::string> commands;  // each command sent, as logged ("****" for AUTH lines)
  std::vector<std::string> log;       // every log line's text, whatever the switches
};

class Remitente : public NetEmailSend {
 public:
  explicit Remitente(Reports& reports) : reports_(reports) { SUPPRESSERRORMSG = 1; }
  void MessageSent() override;
  void ErrorTrap(std::string_view text, std::string_view function) override;
  void Log(std::string_view text, std::string_view label, long level) override;

 private:
  Reports& reports_;
};

// A procedure thread with a window whose events go to its sender.
class SenderThread : public OwnerThread<Remitente, Reports> {
 public:
  SenderThread(Reports& reports, std::function<void(Remitente&)> setup)
      : OwnerThread(reports, "Envío de correo", std::move(setup)) {}
};

}  // namespace merix::net::testing
