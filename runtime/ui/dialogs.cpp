// The standard dialogs as requests of the back end.
#include "runtime/ui/dialogs.h"

#include "runtime/ui/backend.h"

namespace merix::rt {
namespace {

std::optional<UiReply> Ask(int window, int dialog, std::string_view title, const Font& font,
                           Color color) {
  std::shared_ptr<Backend> backend = CurrentBackend();
  if (!backend) return std::nullopt;
  UiRequest r;
  r.kind = RequestKind::StandardDialog;
  r.window = window;
  r.width = dialog;
  r.text = std::string(title);
  r.font = font;
  r.height = color;
  UiReply a = backend->Ask(r);
  if (a.number != 1) return std::nullopt;
  return a;
}

}  // namespace

std::optional<Font> ChooseFont(int window, std::string_view title, const Font& start) {
  std::optional<UiReply> a = Ask(window, kDialogFont, title, start, kNoColor);
  if (!a) return std::nullopt;
  Font chosen = start;
  chosen.name = a->font.name;
  chosen.size = a->font.size;
  return chosen;
}

std::optional<Color> ChooseColor(int window, std::string_view title, Color start) {
  std::optional<UiReply> a = Ask(window, kDialogColor, title, {}, start);
  if (!a) return std::nullopt;
  return a->x;
}

}  // namespace merix::rt
