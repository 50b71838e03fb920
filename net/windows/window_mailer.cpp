// The mail windows' mail object: the settings both windows give it, the hooks through which the
// window hears of packets, sent mails and errors, and the masking of the login lines.
#include "net/windows/window_mailer.h"

#include "net/windows/mail_texts.h"
#include "runtime/ui/window.h"

namespace merix::net {

void WindowMailer::Init(long mode) {
  NetEmailSend::Init(mode);
  OPTIONSMIMETEXTTRANSFERENCODING = "quoted-printable";
  OPTIONSMIMEHTMLTRANSFERENCODING = "quoted-printable";
  OPTIONSKEEPCONNECTIONOPEN = 0;
  RECONNECTAFTERXMSGS = 20;
  INACTIVETIMEOUT = 9000;
  LOGDATABYTES = 100;
}

// The hook runs before the base class handles the packet, so the window gets the state the packet
// arrived in, not one its handling may move on to.
void WindowMailer::Process() {
  if (on_packet) on_packet(STATE_, '<', Masked(PACKET.Data()));
  NetEmailSend::Process();
}

void WindowMailer::Send() {
  if (on_packet) on_packet(STATE_, '>', Masked(PACKET.Data()));
  NetEmailSend::Send();
}

void WindowMailer::TakeEvent(const rt::Event& event) {
  if (event.code == kMailDoneEvent && on_done) on_done();
  NetEmailSend::TakeEvent(event);
}

void WindowMailer::MessageSent() {
  const long count = Queued();
  // A count of 0 or 1 is taken as nothing left to send; with 3 in the queue the status line reads
  // "Enviando 2 Email(s)".
  if (count < 2) {
    if (on_status) on_status("");
    if (window_id_) {
      rt::Event e;
      e.code = kMailDoneEvent;
      // Posted instead of calling on_done here: the hook runs once the window's loop hands this
      // event to TakeEvent. With no window id set, nothing is posted.
      rt::PostToWindow(window_id_, e);
    }
  } else if (on_status) {
    on_status("Enviando " + std::to_string(count - 1) + " Email(s)");
  }
}

void WindowMailer::ErrorTrap(std::string_view text, std::string_view function) {
  NetEmailSend::ErrorTrap(text, function);
  if (on_status) on_status("Ocurrió un error.");
  if (on_error) on_error();
}

void WindowMailer::Log(std::string_view text, std::string_view label, long level) {
  NetEmailSend::Log(Masked(text), label, level);
}

std::string WindowMailer::Masked(std::string_view text) const {
  std::string out(text);
  for (const auto* field : {&AUTHUSER, &AUTHPASSWORD}) {
    if (field->Empty()) continue;
    // The line end is cut off so that the login line is also found where the text ends it
    // differently or not at all.
    std::string line = AuthLine(field->Text());
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // An empty text is found at every position, so the loop below would never end.
    if (line.empty()) continue;
    for (std::size_t at; (at = out.find(line)) != std::string::npos;)
      out.replace(at, line.size(), "****");
  }
  return out;
}

}  // namespace merix::net
