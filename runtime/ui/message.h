// Message boxes: Message shows a text with an icon and buttons on the calling thread and returns
// the button pressed. A process-wide hook replaces the runtime's own box (the program installs
// its message window there); until then the runtime's box is used, with captions set by the
// locale. The icon names one of the system's standard icons, whose sound plays with it.
//
// No box waits on the user while the calling thread runs a transaction, since every other
// station's write would wait on it: a message with "Aceptar" alone is shown once the transaction
// has ended (Message answers it at once), and a question must be asked before the transaction
// begins; one asked inside is a fault of its caller, said to the in-transaction hook.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace merix::rt {

inline constexpr const char* kIconHand = "ICON:Hand";
inline constexpr const char* kIconExclamation = "ICON:Exclamation";
inline constexpr const char* kIconAsterisk = "ICON:Asterisk";
inline constexpr const char* kIconQuestion = "ICON:Question";

namespace button {
inline constexpr unsigned Ok = 1;
inline constexpr unsigned Yes = 2;
inline constexpr unsigned No = 4;
inline constexpr unsigned Abort = 8;
inline constexpr unsigned Retry = 16;
inline constexpr unsigned Ignore = 32;
inline constexpr unsigned Cancel = 64;
inline constexpr unsigned Help = 128;
}  // namespace button

// What a message box receives. An omitted caption, icon or buttons argument is nullopt; buttons
// are a number ("6": Yes and No) or a "|"-separated list of captions.
struct MessageArgs {
  std::string text;  // "|" breaks the line
  std::optional<std::string> caption;
  std::optional<std::string> icon;
  std::optional<std::string> buttons;
  unsigned default_button = 0;
  unsigned style = 0;
  // Shown at once even inside a transaction: the program ends right after it.
  bool before_ending = false;
};

using MessageHook = std::function<unsigned(const MessageArgs&)>;
// Installs the program's message window for every thread; null puts the runtime's box back.
void SetMessageHook(MessageHook hook);

// What runs when a question is asked inside a transaction, before it is asked all the same: the
// tests fail there; without a hook the fault goes to the debug output. Returns the hook it
// replaces.
using QuestionInTransactionHook = std::function<void(const MessageArgs&)>;
QuestionInTransactionHook SetQuestionInTransactionHook(QuestionInTransactionHook hook);

unsigned Message(const MessageArgs& args);
unsigned Message(std::string_view text, std::string_view caption = {}, std::string_view icon = {},
                 unsigned buttons = button::Ok, unsigned default_button = 0);

// The captions of the runtime's own box for the eight button bits, in bit order.
void SetMessageButtonTexts(const std::array<std::string, 8>& texts);
std::array<std::string, 8> MessageButtonTexts();

}  // namespace merix::rt
