#include "dictionary/error_reporter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "runtime/data/errors.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {
namespace {

constexpr std::string_view kFatalTail = "  Press OK to end this application";

// The calling thread's part of the error service: its procedure names and pending message.
struct ThreadErrors {
  std::vector<std::string> procedures;
  std::optional<int> pending;
  MessageContext pending_context;
};

ThreadErrors& Mine() {
  return rt::CurrentThread().Slot<ThreadErrors>();
}

std::string_view IconOf(MessageKind kind) {
  switch (kind) {
    case MessageKind::kQuestion:
      return rt::kIconQuestion;
    case MessageKind::kFatal:
      return rt::kIconHand;
    case MessageKind::kNotice:
      break;
  }
  return rt::kIconExclamation;
}

std::string Number(int n) {
  return std::to_string(n);
}

}  // namespace

const std::vector<MessageEntry>& MessageTable() {
  using K = MessageKind;
  static const std::vector<MessageEntry> table = {
      {1, K::kNotice, "Error de Retribución",
       "Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana "
       "previa."},
      {2, K::kNotice, "Acceso Denegado", "No pudo obtener acceso de escritura en Tabla %File"},
      {4, K::kNotice, "Error en Agregar",
       "Un error fue experimentado durante la creación del registro. Error: %ErrorText."},
      {7, K::kNotice, "Registro no fue Actualizado",
       "El registro puede haber sido fue modificado por otra estación."},
      {8, K::kNotice, "Registro no Actualizado",
       "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el "
       "botón Ditto or Ctrl+' para restaurar sus cambios."},
      {11, K::kQuestion, "Confirmar Borrado",
       "¿ Está seguro que desea eliminar el registro seleccionado?"},
      {12, K::kFatal, "Error en creación de Tabla", "Error: (%ErrorText) creando %File."},
      {13, K::kNotice, "Registro no fue Borrado",
       "Un error (%ErrorText) fue experimentado al borrar del Archivo %File ."},
      {15, K::kNotice, "Error Clave Duplicada",
       "Agregar este registro crea una clave duplicada para la clave: %Message"},
      {18, K::kNotice, "Field contents error",
       "The value of %Field must be found in the %Message file."},
      {19, K::kNotice, "Error en Valor",
       "El valor del campo %Field debe estar en esta lista : %Message."},
      {20, K::kNotice, "Error de Rango", "El valor de %Field debe ser entre %Message."},
      {27, K::kNotice, "Transacción Cancelada",
       "Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File."},
      {29, K::kFatal, "Error de Acceso",
       "Archivo (%File) no pudo ser abierto.  Error: %ErrorText."},
      {31, K::kNotice, "Registro no fue Actualizado",
       "Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file."},
      {32, K::kFatal, "Clave no fue reconstruida",
       "Error: (%ErrorText) reparando clave para tabla: %File."},
      {33, K::kNotice, "Clave Inválida", "%File : Clave inválida. Clave debe ser reconstruida."},
      {36, K::kNotice, "Error de Integridad Referencial (Borrado)",
       "Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser "
       "eliminado mientras exista esta referencia."},
      {37, K::kNotice, "Error de Integridad Referencial (Actualización)",
       "Este registro esta siendo referenciado desde la tabla %File. Los campo(s) linkeado(s) "
       "fueron configurados para que no permitan el cambio (RESTRICT en DCT) y serán vueltos a su "
       "valor original."},
      {38, K::kQuestion, "Error AutoNumeración",
       "Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar "
       "nuevamente?"},
      {39, K::kQuestion, "Error en Borrar Registro",
       "Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?"},
  };
  return table;
}

const MessageEntry* FindMessage(int number) {
  const auto& table = MessageTable();
  auto it = std::find_if(table.begin(), table.end(),
                         [number](const MessageEntry& e) { return e.number == number; });
  return it == table.end() ? nullptr : &*it;
}

MessageContext MessageContext::ForFile(std::string_view file) {
  MessageContext c;
  c.file = std::string(file);
  c.error_code = rt::ErrorCode();
  c.error = rt::Error();
  c.file_error_code = rt::FileErrorCode();
  c.file_error = rt::FileErrorText();
  return c;
}

std::string ErrorTextOf(const MessageContext& c) {
  if (c.error_text) return *c.error_text;
  std::string out = c.error;
  if (c.error_code != 0) out += (out.empty() ? "(" : " (") + Number(c.error_code) + ")";
  if (c.file_error_code != 0 || !c.file_error.empty()) {
    out += (out.empty() ? "" : " - ") + c.file_error;
    if (c.file_error_code != 0) out += " (" + Number(c.file_error_code) + ")";
  }
  return out;
}

ErrorReporter::ErrorReporter() = default;

std::string ErrorReporter::Expand(std::string_view text, const MessageContext& c) const {
  // Longer names first, so that %FileError is not read as %File followed by "Error".
  const std::array<std::pair<std::string_view, std::string>, 9> macros = {{
      {"%FileErrorCode", Number(c.file_error_code)},
      {"%FileError", c.file_error},
      {"%File", c.file},
      {"%Field", c.field},
      {"%ErrorText", ErrorTextOf(c)},
      {"%ErrorCode", Number(c.error_code)},
      {"%Error", c.error},
      {"%Message", c.message},
      {"%Procedure", CurrentProcedure()},
  }};
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '%') {
      bool replaced = false;
      for (const auto& [name, value] : macros) {
        if (text.compare(i, name.size(), name) == 0) {
          out += value;
          i += name.size();
          replaced = true;
          break;
        }
      }
      if (replaced) continue;
    }
    out += text[i++];
  }
  return out;
}

std::string ErrorReporter::Title(int number, const MessageContext& context) const {
  const MessageEntry* e = FindMessage(number);
  return e ? Expand(e->title, context) : std::string();
}

std::string ErrorReporter::Text(int number, const MessageContext& context) const {
  const MessageEntry* e = FindMessage(number);
  if (!e) return {};
  std::string text = Expand(e->text, context);
  if (e->kind == MessageKind::kFatal) text += kFatalTail;
  return text;
}

Answer ErrorReporter::Show(int number, const MessageContext& context) {
  if (const MessageEntry* e = FindMessage(number)) return ShowEntry(*e, context);
  // A number the table lacks still reaches the user, with what the caller knows.
  std::string text = "Error número " + Number(number) + " sin texto en la tabla de mensajes.";
  if (!context.file.empty()) text += " Tabla: " + context.file + ".";
  std::string detail = ErrorTextOf(context);
  if (!detail.empty()) text += " Error: " + detail + ".";
  if (!context.message.empty()) text += " " + context.message;
  rt::MessageArgs args;
  args.text = text;
  args.caption = "Error";
  args.icon = std::string(rt::kIconExclamation);
  args.buttons = Number(rt::button::Ok);
  Present(args);
  return Answer::kOk;
}

Answer ErrorReporter::ShowEntry(const MessageEntry& entry, const MessageContext& context) {
  rt::MessageArgs args;
  args.caption = Expand(entry.title, context);
  args.text = Text(entry.number, context);
  args.icon = std::string(IconOf(entry.kind));
  bool question = entry.kind == MessageKind::kQuestion;
  args.buttons = Number(question ? rt::button::Yes | rt::button::No : rt::button::Ok);
  args.default_button = question ? rt::button::Yes : rt::button::Ok;
  std::string procedure = CurrentProcedure();
  rt::DebugOutput("[mensaje " + Number(entry.number) + "] " +
                  (procedure.empty() ? "" : procedure + ": ") + args.text);
  unsigned pressed = Present(args);
  if (entry.kind == MessageKind::kFatal) {
    FatalHandler fatal;
    {
      std::lock_guard lock(mutex_);
      fatal = fatal_;
    }
    if (fatal) {
      fatal(entry.number);
    } else {
      std::quick_exit(EXIT_FAILURE);
    }
    return Answer::kOk;
  }
  if (!question) return Answer::kOk;
  return pressed == rt::button::Yes ? Answer::kYes : Answer::kNo;
}

unsigned ErrorReporter::Present(const rt::MessageArgs& args) {
  MessageHook hook;
  {
    std::lock_guard lock(mutex_);
    hook = hook_;
  }
  // The box waits for the user outside the lock, so other threads' messages are not held up.
  return hook ? hook(args) : rt::Message(args);
}

void ErrorReporter::SetPending(int number, const MessageContext& context) {
  ThreadErrors& t = Mine();
  t.pending = number;
  t.pending_context = context;
}

std::optional<int> ErrorReporter::Pending() const {
  return Mine().pending;
}

Answer ErrorReporter::ShowPending() {
  ThreadErrors& t = Mine();
  if (!t.pending) return Answer::kOk;
  int number = *t.pending;
  MessageContext context = std::move(t.pending_context);
  ClearPending();
  return Show(number, context);
}

void ErrorReporter::ClearPending() {
  ThreadErrors& t = Mine();
  t.pending.reset();
  t.pending_context = {};
}

void ErrorReporter::NoteProcedure(std::string_view name, bool leaving) {
  ThreadErrors& t = Mine();
  if (!leaving) {
    t.procedures.emplace_back(name);
  } else if (!t.procedures.empty()) {
    t.procedures.pop_back();
  }
}

std::string ErrorReporter::CurrentProcedure() const {
  const ThreadErrors& t = Mine();
  return t.procedures.empty() ? std::string() : t.procedures.back();
}

std::vector<std::string> ErrorReporter::Procedures() const {
  return Mine().procedures;
}

void ErrorReporter::SetMessageHook(MessageHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void ErrorReporter::SetFatalHandler(FatalHandler handler) {
  std::lock_guard lock(mutex_);
  fatal_ = std::move(handler);
}

ErrorReporter& ErroresGlobales() {
  static ErrorReporter reporter;
  return reporter;
}

}  // namespace merix::dictionary
