/*
 * Turns a message number and its context into a box for the user and an answer for the caller.
 * Show finds the number in a static table, expands the macros of its title and text, and passes
 * the result to Present, which calls the installed hook or else the runtime's own box. Procedure
 * names and the pending message belong to the calling thread, while the hook and the fatal handler
 * are shared by the threads and copied out under the mutex before use. Inside a transaction a
 * notice or question is deferred until it ends; a fatal message is presented at once.
 */
#include "dictionary/error_reporter.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "runtime/data/errors.h"
#include "runtime/data/transaction.h"
#include "runtime/threads/context.h"

namespace merix::dictionary {
namespace {

// Appended after the macros are expanded; the two leading spaces set it off from the message text.
constexpr std::string_view kFatalTail = "  Press OK to end this application";

// The calling thread's part of the error service: its procedure names and pending message.
struct ThreadErrors {
  std::vector<std::string> procedures;
  // Empty means nothing is pending; pending_context has meaning only while this holds a number.
  std::optional<MessageId> pending;
  MessageContext pending_context;
};

ThreadErrors& Mine() {
  return rt::CurrentThread().Slot<ThreadErrors>();
}

// A notice leaves the switch and shares the final return, so the function has a result for a value
// outside the enum too.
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
  using M = MessageId;
  // Built once, on the first call, and constant from then on, so the entry pointers FindMessage
  // gives out stay valid and can be read from several threads without a lock.
  static const std::vector<MessageEntry> table = {
      {M::kReadFailed, K::kNotice, "Error de Retribución",
       "Error: (%ErrorText) al intentar acceder al registro de tabla %File .  Regresando a ventana "
       "previa."},
      {M::kWriteDenied, K::kNotice, "Acceso Denegado",
       "No pudo obtener acceso de escritura en Tabla %File"},
      {M::kAddFailed, K::kNotice, "Error en Agregar",
       "Un error fue experimentado durante la creación del registro. Error: %ErrorText."},
      {M::kChangedElsewhere, K::kNotice, "Registro no fue Actualizado",
       "El registro puede haber sido fue modificado por otra estación."},
      {M::kChangedElsewhereShown, K::kNotice, "Registro no Actualizado",
       "Este registro fue modificado por otra estación. Los cambios serán mostrados ahora. Use el "
       "botón Ditto or Ctrl+' para restaurar sus cambios."},
      {M::kConfirmDelete, K::kQuestion, "Confirmar Borrado",
       "¿ Está seguro que desea eliminar el registro seleccionado?"},
      {M::kCreateFailed, K::kFatal, "Error en creación de Tabla",
       "Error: (%ErrorText) creando %File."},
      {M::kDeleteFailed, K::kNotice, "Registro no fue Borrado",
       "Un error (%ErrorText) fue experimentado al borrar del Archivo %File ."},
      {M::kDuplicateKey, K::kNotice, "Error Clave Duplicada",
       "Agregar este registro crea una clave duplicada para la clave: %Message"},
      {M::kNotInFile, K::kNotice, "Field contents error",
       "The value of %Field must be found in the %Message file."},
      {M::kNotInList, K::kNotice, "Error en Valor",
       "El valor del campo %Field debe estar en esta lista : %Message."},
      {M::kOutOfRange, K::kNotice, "Error de Rango", "El valor de %Field debe ser entre %Message."},
      {M::kTransactionFailed, K::kNotice, "Transacción Cancelada",
       "Error: (%ErrorText) al intentar enmarcar una transacción sobre tabla %File."},
      {M::kOpenFailed, K::kFatal, "Error de Acceso",
       "Archivo (%File) no pudo ser abierto.  Error: %ErrorText."},
      {M::kUpdateFailed, K::kNotice, "Registro no fue Actualizado",
       "Un error (%ErrorText) fue experimentado al realizar cambioses to the %File file."},
      {M::kKeyNotRebuilt, K::kFatal, "Clave no fue reconstruida",
       "Error: (%ErrorText) reparando clave para tabla: %File."},
      {M::kInvalidKey, K::kNotice, "Clave Inválida",
       "%File : Clave inválida. Clave debe ser reconstruida."},
      {M::kReferencedOnDelete, K::kNotice, "Error de Integridad Referencial (Borrado)",
       "Este registro esta siendo referenciado desde la tabla %File. Este registro no puede ser "
       "eliminado mientras exista esta referencia."},
      {M::kReferencedOnUpdate, K::kNotice, "Error de Integridad Referencial (Actualización)",
       "Este registro esta siendo referenciado desde la tabla %File. Los campo(s) linkeado(s) "
       "fueron configurados para que no permitan el cambio (RESTRICT en DCT) y serán vueltos a su "
       "valor original."},
      {M::kAutoNumberFailed, K::kQuestion, "Error AutoNumeración",
       "Los intentos para numerar automaticamente han fallado. Error: %ErrorText. ¿ Intentar "
       "nuevamente?"},
      {M::kDeleteRetry, K::kQuestion, "Error en Borrar Registro",
       "Un error fue experimentado al borrar el registro. ¿Desea intentar borrar nuevamente?"},
      // The program's own messages, past the framework's numbers.
      {M::kLinkDoesNotFit, K::kNotice, "Error de Integridad Referencial",
       "El valor %Message no cabe en el campo %Field de la tabla %File. La operación no se "
       "realizó."},
      {M::kControlCharacter, K::kNotice, "Error en Valor",
       "El campo %Field no puede contener %Message: escriba su valor en una sola línea, sin "
       "caracteres de control."},
  };
  return table;
}

const MessageEntry* FindMessage(MessageId id) {
  const auto& table = MessageTable();
  // The numbers have gaps (2 is followed by 4, 39 by 101), so an entry is searched for by its id
  // and cannot be reached by using the number as an index.
  auto it =
      std::find_if(table.begin(), table.end(), [id](const MessageEntry& e) { return e.id == id; });
  return it == table.end() ? nullptr : &*it;
}

// Copies the thread's error status at the moment of the call, so take it right after the failed
// operation, before another one can replace that status. The field, message and error_text members
// are left unset for the caller to fill.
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
  // A set error_text wins even when it is an empty string; the codes are then left out as well.
  if (c.error_text) return *c.error_text;
  std::string out = c.error;
  // Without a text the code stands alone: code 5 gives "(5)", with no leading space.
  if (c.error_code != 0) out += (out.empty() ? "(" : " (") + Number(c.error_code) + ")";
  if (c.file_error_code != 0 || !c.file_error.empty()) {
    out += (out.empty() ? "" : " - ") + c.file_error;
    if (c.file_error_code != 0) out += " (" + Number(c.file_error_code) + ")";
  }
  return out;
}

ErrorReporter::ErrorReporter() = default;

// Works in one pass from left to right and does not scan inserted values again: a file label that
// itself contains "%Field" appears literally. The values are all computed up front, whether or not
// the text uses them.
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
      // The first name that matches wins, so any new macro that begins with another's name must
      // stand before it in the array: with %Error ahead of %ErrorText, the latter would come out
      // as the error followed by "Text".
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
    // A percent sign that starts no known macro is copied like any other character, so "100%"
    // stays "100%".
    out += text[i++];
  }
  return out;
}

std::string ErrorReporter::Title(MessageId id, const MessageContext& context) const {
  const MessageEntry* e = FindMessage(id);
  return e ? Expand(e->title, context) : std::string();
}

std::string ErrorReporter::Text(MessageId id, const MessageContext& context) const {
  const MessageEntry* e = FindMessage(id);
  if (!e) return {};
  std::string text = Expand(e->text, context);
  if (e->kind == MessageKind::kFatal) text += kFatalTail;
  return text;
}

Answer ErrorReporter::Show(MessageId id, const MessageContext& context) {
  if (const MessageEntry* e = FindMessage(id)) return ShowEntry(*e, context);
  // A number the table lacks still reaches the user, with what the caller knows.
  std::string text = "Error número " + Number(NumberOf(id)) + " sin texto en la tabla de mensajes.";
  if (!context.file.empty()) text += " Tabla: " + context.file + ".";
  std::string detail = ErrorTextOf(context);
  if (!detail.empty()) text += " Error: " + detail + ".";
  if (!context.message.empty()) text += " " + context.message;
  rt::MessageArgs args;
  args.text = text;
  args.caption = "Error";
  args.icon = std::string(rt::kIconExclamation);
  args.buttons = Number(rt::button::Ok);
  // When the message is held, kOk is returned before the user has seen it. With no table entry
  // there is no kind to tell a question by, so the answer is kOk in either case.
  if (!HeldUntilTransactionEnds(args)) Present(args);
  return Answer::kOk;
}

// Inside the thread's transaction the files stay locked for every other station while a box
// waits on the user: the message is shown once the transaction has ended. A question cannot wait
// for its answer, so it is answered No at once: trying again inside the transaction meets the
// same refusal, since no other station can change the files meanwhile. It is shown afterwards
// with "Aceptar" alone, as what happened.
bool ErrorReporter::HeldUntilTransactionEnds(rt::MessageArgs& args) {
  // Returning false leaves args untouched, and the caller must then present the message itself.
  if (!rt::InTransaction()) return false;
  args.buttons = Number(rt::button::Ok);
  args.default_button = rt::button::Ok;
  // The lambda takes its own copy of args, because the caller's local is gone by the time it runs.
  // The macros are already expanded, so the context need not outlive the call, but the reporter
  // must. The hook is looked up when the lambda runs, not now.
  rt::AfterTransaction([this, args] { Present(args); });
  return true;
}

Answer ErrorReporter::ShowEntry(const MessageEntry& entry, const MessageContext& context) {
  rt::MessageArgs args;
  args.caption = Expand(entry.title, context);
  args.text = Text(entry.id, context);
  args.icon = std::string(IconOf(entry.kind));
  bool question = entry.kind == MessageKind::kQuestion;
  args.buttons = Number(question ? rt::button::Yes | rt::button::No : rt::button::Ok);
  args.default_button = question ? rt::button::Yes : rt::button::Ok;
  std::string procedure = CurrentProcedure();
  // Traced before the box opens, so the line is there while the user has yet to answer, when the
  // message is held, and when the process ends afterwards.
  rt::DebugOutput("[mensaje " + Number(NumberOf(entry.id)) + "] " +
                  (procedure.empty() ? "" : procedure + ": ") + args.text);
  // The kind is tested first so that a fatal message never reaches the hold, which would let the
  // program carry on until the transaction ended.
  if (entry.kind != MessageKind::kFatal && HeldUntilTransactionEnds(args))
    return question ? Answer::kNo : Answer::kOk;
  args.before_ending = entry.kind == MessageKind::kFatal;
  unsigned pressed = Present(args);
  if (entry.kind == MessageKind::kFatal) {
    FatalHandler fatal;
    {
      // The handler is copied so that it runs without the lock; one that called SetFatalHandler or
      // showed another message would otherwise deadlock on this non-recursive mutex.
      std::lock_guard lock(mutex_);
      fatal = fatal_;
    }
    if (fatal) {
      fatal(entry.id);
    } else {
      // quick_exit runs neither static destructors nor atexit functions, so cleanup that must
      // happen on this path cannot rely on them.
      std::quick_exit(EXIT_FAILURE);
    }
    // Reached only when an installed handler returns; the caller then continues as after a notice.
    return Answer::kOk;
  }
  if (!question) return Answer::kOk;
  // Any result other than the Yes button counts as No.
  return pressed == rt::button::Yes ? Answer::kYes : Answer::kNo;
}

unsigned ErrorReporter::Present(const rt::MessageArgs& args) {
  MessageHook hook;
  {
    std::lock_guard lock(mutex_);
    // The copy also keeps the hook alive for this call if another thread replaces it while the box
    // is open.
    hook = hook_;
  }
  // The box waits for the user outside the lock, so other threads' messages are not held up.
  return hook ? hook(args) : rt::Message(args);
}

// Keeps a single message per thread: a second call before ShowPending discards the first.
void ErrorReporter::SetPending(MessageId id, const MessageContext& context) {
  ThreadErrors& t = Mine();
  t.pending = id;
  t.pending_context = context;
}

std::optional<MessageId> ErrorReporter::Pending() const {
  return Mine().pending;
}

Answer ErrorReporter::ShowPending() {
  ThreadErrors& t = Mine();
  if (!t.pending) return Answer::kOk;
  MessageId id = *t.pending;
  // Number and context are taken out and the slot cleared before showing, so a message that
  // becomes pending while the box is open is not wiped afterwards.
  MessageContext context = std::move(t.pending_context);
  ClearPending();
  return Show(id, context);
}

void ErrorReporter::ClearPending() {
  ThreadErrors& t = Mine();
  t.pending.reset();
  t.pending_context = {};
}

void ErrorReporter::EnterProcedure(std::string_view name) {
  Mine().procedures.emplace_back(name);
}

void ErrorReporter::LeaveProcedure() {
  ThreadErrors& t = Mine();
  // Popping an empty vector is undefined behaviour, so a leave without a matching enter does
  // nothing.
  if (!t.procedures.empty()) t.procedures.pop_back();
}

std::string ErrorReporter::CurrentProcedure() const {
  const ThreadErrors& t = Mine();
  return t.procedures.empty() ? std::string() : t.procedures.back();
}

// A copy of the stack, outermost procedure first; later enters and leaves do not change it.
std::vector<std::string> ErrorReporter::Procedures() const {
  return Mine().procedures;
}

// Affects messages presented from now on, including those already held for a transaction; a box
// that is open finishes with the hook it started with.
void ErrorReporter::SetMessageHook(MessageHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void ErrorReporter::SetFatalHandler(FatalHandler handler) {
  std::lock_guard lock(mutex_);
  fatal_ = std::move(handler);
}

ErrorReporter& ErroresGlobales() {
  // Constructed on first use, so it can be called during the initialisation of other static
  // objects.
  static ErrorReporter reporter;
  return reporter;
}

}  // namespace merix::dictionary
