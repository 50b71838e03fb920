#include "runtime/ui/message.h"

#include <mutex>
#include <vector>

#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"
#include "runtime/ui/backend.h"
#include "runtime/ui/window.h"

namespace merix::rt {
namespace {

std::mutex g_message_mutex;
MessageHook g_hook;                         // guarded by g_message_mutex
QuestionInTransactionHook g_question_hook;  // guarded by g_message_mutex
std::array<std::string, 8> g_texts = {"Aceptar",     "&Si",      "&No",      "&Abortar",
                                      "&Reintentar", "&Ignorar", "Cancelar", "&Ayuda"};

Sound SoundOf(std::string_view icon) {
  if (icon == kIconHand) return Sound::Hand;
  if (icon == kIconExclamation) return Sound::Exclamation;
  if (icon == kIconAsterisk) return Sound::Asterisk;
  if (icon == kIconQuestion) return Sound::Question;
  return Sound::Default;
}

// The runtime's own box: the text, a row of buttons; the result is the pressed button's bit.
unsigned RuntimeBox(const MessageArgs& args) {
  unsigned buttons = button::Ok;
  if (args.buttons && !args.buttons->empty()) {
    try {
      buttons = static_cast<unsigned>(std::stoul(*args.buttons));
    } catch (const std::exception&) {
      buttons = button::Ok;
    }
  }
  if ((buttons & 0xFF) == 0) buttons = button::Ok;
  Window w(WindowKind::Dialog, args.caption.value_or(""));
  std::string text;
  for (char c : args.text) text += c == '|' ? '\n' : c;
  w.Add(ControlType::String, "?Texto", text);
  if (args.icon && !args.icon->empty())
    w.Control(w.Add(ControlType::Image, "?Icono")).icon = *args.icon;
  std::vector<std::pair<int, unsigned>> ids;
  auto texts = MessageButtonTexts();
  for (int bit = 0; bit < 8; ++bit) {
    unsigned value = 1u << bit;
    if (!(buttons & value)) continue;
    int id = w.Add(ControlType::Button, "?Boton" + std::to_string(ids.size() + 1), texts[bit]);
    ids.emplace_back(id, value);
    if (value == args.default_button) w.Control(id).is_default = true;
  }
  if (args.default_button == 0) w.Control(ids.front().first).is_default = true;
  for (auto [id, value] : ids)  // the default button takes the focus, so Enter presses it
    if (w.Control(id).is_default) w.Select(id);
  if (args.icon) Beep(SoundOf(*args.icon));
  w.Open();
  unsigned result = 0;
  while (auto e = w.Accept()) {
    if (e->code == ev::Accepted) {
      for (auto [id, value] : ids)
        if (id == e->control) result = value;
      if (result) w.Close();
    } else if (e->code == ev::CloseWindow || e->code == ev::CloseDown) {
      w.Close();
    }
  }
  // Closed without a button: Cancel when the box has one, the only button when there is one.
  if (result == 0 && (buttons & button::Cancel)) result = button::Cancel;
  if (result == 0 && ids.size() == 1) result = ids.front().second;
  return result;
}

// A box whose only answer is "Aceptar": a number of buttons that is Ok alone (or none, which the
// box shows as Ok), or a list of one caption.
bool OnlyAccepts(const MessageArgs& args) {
  if (!args.buttons || args.buttons->empty()) return true;
  const std::string& b = *args.buttons;
  if (b.find_first_not_of("0123456789") != std::string::npos)
    return b.find('|') == std::string::npos;
  unsigned long bits = 0;
  try {
    bits = std::stoul(b);
  } catch (const std::exception&) {
    return true;  // shown as Ok
  }
  return (bits & 0xFF) == 0 || (bits & 0xFF) == button::Ok;
}

}  // namespace

void SetMessageHook(MessageHook hook) {
  std::lock_guard lock(g_message_mutex);
  g_hook = std::move(hook);
}

QuestionInTransactionHook SetQuestionInTransactionHook(QuestionInTransactionHook hook) {
  std::lock_guard lock(g_message_mutex);
  std::swap(g_question_hook, hook);
  return hook;
}

unsigned Message(const MessageArgs& args) {
  if (!args.before_ending && InTransaction()) {
    if (OnlyAccepts(args)) {
      AfterTransaction([args] { Message(args); });
      return button::Ok;  // a list of one caption answers 1 as well
    }
    QuestionInTransactionHook fault;
    {
      std::lock_guard lock(g_message_mutex);
      fault = g_question_hook;
    }
    if (fault) {
      fault(args);
    } else {
      DebugOutput("Pregunta dentro de una transacción: " + args.caption.value_or("") + ": " +
                  args.text);
    }
  }
  MessageHook hook;
  {
    std::lock_guard lock(g_message_mutex);
    hook = g_hook;
  }
  return hook ? hook(args) : RuntimeBox(args);
}

unsigned Message(std::string_view text, std::string_view caption, std::string_view icon,
                 unsigned buttons, unsigned default_button) {
  MessageArgs args;
  args.text = std::string(text);
  if (!caption.empty()) args.caption = std::string(caption);
  if (!icon.empty()) args.icon = std::string(icon);
  args.buttons = std::to_string(buttons);
  args.default_button = default_button;
  return Message(args);
}

void SetMessageButtonTexts(const std::array<std::string, 8>& texts) {
  std::lock_guard lock(g_message_mutex);
  g_texts = texts;
}

std::array<std::string, 8> MessageButtonTexts() {
  std::lock_guard lock(g_message_mutex);
  return g_texts;
}

}  // namespace merix::rt
