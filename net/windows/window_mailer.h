// WindowMailer: the mail object of a mail window. It keeps the window's settings of the SMTP
// client (quoted-printable texts, a new connection after 20 mails, none kept open, 90 s of
// inactivity, 100 bytes of each packet in the trace), tells its window what happened through
// the hooks below, and never lets the login lines reach a log: the base64 user and password
// read "****" in the window's log and in the trace.
//
//   WindowMailer m;
//   m.on_status = [&](std::string t) { ... };     // the status line
//   m.Init(0);
//   m.SetOwnerWindow(&window);                    // the close event 1044 goes there
//   while (auto e = window.Accept()) m.TakeEvent(*e);
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/mail/net_email_send.h"
#include "runtime/threads/events.h"

namespace merix::net {

// The event a mail window posts to itself when the last queued mail was accepted.
inline constexpr int kMailDoneEvent = 1044;

class WindowMailer : public NetEmailSend {
 public:
  // A line of the dialogue: '<' received, '>' sent, with the dialogue's state; null keeps none.
  std::function<void(long state, char direction, std::string_view bytes)> on_packet;
  std::function<void(const std::string&)> on_status;
  std::function<void()> on_done;   // the close event arrived
  std::function<void()> on_error;  // after the status line says so

  void SetWindowId(int window) { window_id_ = window; }

  void Init(long mode) override;
  void Process() override;
  void Send() override;
  void TakeEvent(const rt::Event& event) override;
  void MessageSent() override;
  void ErrorTrap(std::string_view text, std::string_view function) override;
  void Log(std::string_view text, std::string_view label, long level) override;

  // Mails in the outgoing queue.
  long Queued() const { return DATAQUEUE ? static_cast<long>(DATAQUEUE->size()) : 0; }
  // The text with the login lines of AUTHUSER and AUTHPASSWORD shown as "****".
  std::string Masked(std::string_view text) const;

 private:
  int window_id_ = 0;
};

}  // namespace merix::net
