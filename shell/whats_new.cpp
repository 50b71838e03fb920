/*
 * Loads the change history from a text file, turns its lines into coloured, wrapped rows and shows
 * them in a list window. WhatsNew drives the steps in order: LeerHistorial fills a vector of UTF-8
 * lines, ArmarFilasHistorial makes rows from them, and Historial copies those rows into its list
 * before it runs. When reading fails, the reason goes to a message and no window is built. Cutting
 * and measuring are done on UTF-32 text, so limits count characters and not bytes.
 */
#include "shell/whats_new.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "dictionary/traced_lock.h"
#include "runtime/core/cp1252.h"
#include "runtime/settings/paths.h"
#include "runtime/ui/message.h"
#include "runtime/ui/procedure_window.h"
#include "shell/services/focus_highlighter.h"
#include "shell/services/font_scaler.h"

namespace merix::shell {
namespace {

constexpr std::size_t kAnchoLinea = 80;
// Equals the 255 in the list's format string, so the two change together.
constexpr std::size_t kMaxFila = 255;
constexpr std::size_t kMaxLinea = 1024;  // the history file's line field

std::u32string SinBlancosFinales(std::u32string s) {
  while (!s.empty() && s.back() == U' ') s.pop_back();
  return s;
}

// The cut comes before the conversion to UTF-8, so it cannot split a multibyte character; the
// result may exceed 255 bytes.
std::string Fila(const std::u32string& texto) {
  return core::ToUtf8(texto.substr(0, kMaxFila));
}

// Where the history is: the data folder's, else the one installed beside the program.
std::filesystem::path RutaHistorial() {
  rt::ResolvedPath ruta = rt::ResolvePath(".\\Historial.txt");
  std::error_code ec;
  if (ruta && std::filesystem::is_regular_file(ruta.path, ec)) return ruta.path;
  std::filesystem::path programa = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec && !programa.empty()) {
    std::filesystem::path junto = programa.parent_path() / "Historial.txt";
    if (std::filesystem::is_regular_file(junto, ec)) return junto;
  }
  // An empty path means neither place has the file; LeerHistorial then leaves the stream closed
  // and reports it as not found.
  return {};
}

// Reads the history's lines; the reason in Spanish when it cannot.
bool LeerHistorial(std::vector<std::string>& lineas, std::string& error) {
  std::filesystem::path ruta = RutaHistorial();
  std::ifstream archivo;
  if (!ruta.empty()) archivo.open(ruta, std::ios::binary);
  if (!archivo.is_open()) {
    error = "No se encontró el archivo \"Historial.txt\" (2)";
    return false;
  }
  std::string linea;
  while (std::getline(archivo, linea)) {
    // Binary mode keeps the CR of a CR LF ending, and getline removes only the LF.
    if (!linea.empty() && linea.back() == '\r') linea.pop_back();
    std::u32string texto = core::ToU32(core::TextLineToUtf8(linea));
    if (texto.size() > kMaxLinea) texto.resize(kMaxLinea);
    lineas.push_back(core::ToUtf8(texto));
  }
  // Reaching the end of the file also stops the loop but does not set the bad bit, so only a real
  // read error gets here.
  if (archivo.bad()) {
    error = "No se pudo leer el archivo \"Historial.txt\"";
    return false;
  }
  return true;
}

class Historial : public rt::ProcedureWindow {
 public:
  explicit Historial(const std::vector<FilaHistorial>& filas)
      : rt::ProcedureWindow(rt::WindowKind::MdiChild, "Historial de Modificaciones", "WhatsNew"),
        ventana_(GetWindow()),
        escala_(ventana_),
        resaltado_(ventana_) {
    rt::WindowState& s = ventana_.State();
    s.icon = "wizhelp.ico";
    s.width = 380;
    s.height = 242;
    s.resizable = true;
    int lista = ventana_.Add(rt::ControlType::List, "?Lista");
    rt::ControlState& c = ventana_.Control(lista);
    c.width = 380;
    c.height = 242;
    c.font = {"Arial Monospaced 02", 10, rt::kNoColor, 0, 0};
    ventana_.SetFormat(lista, "1020L(2)*@s255@");
    for (const FilaHistorial& f : filas) {
      rt::ListRow row = rt::TextRow({f.texto});
      // The colour is set on the row's single cell, so each row carries its own.
      row[0].colors.fg = ColorEstiloHistorial(f.estilo);
      c.rows.push_back(std::move(row));
    }
    AddComponent(resaltado_);
  }
  int Init() override {
    Open();
    services::AplicarFuenteDelPrograma(escala_);
    services::ConfigurarResaltado(resaltado_);
    return rt::kLevelBenign;
  }
  // The font scaler is not registered with AddComponent as the highlighter is, so its scaling is
  // undone here by hand.
  int Kill() override {
    rt::ProcedureWindow::Kill();
    escala_.UnscaleWindow();
    return rt::kLevelBenign;
  }

 private:
  // Members are initialised in declaration order; this reference must stay first because the other
  // two are constructed from it.
  rt::Window& ventana_;
  services::FontScaler escala_;
  services::FocusHighlighter resaltado_;
};

}  // namespace

// The style and indent live outside the loop, so a line without a mark inherits them. A title sets
// only the style: an unmarked line after it is also style 1, but can wrap and uses the earlier
// indent.
std::vector<FilaHistorial> ArmarFilasHistorial(const std::vector<std::string>& lineas) {
  std::vector<FilaHistorial> filas;
  int estilo = 0;
  std::size_t sangria = 0;
  for (const std::string& texto : lineas) {
    std::u32string linea = core::ToU32(texto);
    if (!linea.empty() && linea.front() == U'!') {
      filas.push_back({Fila(linea), 1});
      estilo = 1;
      continue;
    }
    std::size_t primero = linea.find_first_not_of(U' ');
    // A blank or empty line has no mark; it falls to the default case and still yields one row.
    char32_t marca = primero == std::u32string::npos ? U'\0' : linea[primero];
    switch (marca) {
      // Only an indented "!" arrives here, since one in the first column was handled above.
      case U'!':
        estilo = 2, sangria = 4;
        break;
      case U'+':
        estilo = 3, sangria = 4;
        break;
      case U'*':
        estilo = 4, sangria = 4;
        break;
      case U'-':
        estilo = 5, sangria = 4;
        break;
      case U'%':
        estilo = 6, sangria = 4;
        break;
      case U'=':
        sangria = 6;
        break;
      default:
        break;
    }
    std::u32string resto = linea;
    bool partida = false;
    // Trailing blanks don't count towards the width, so they cause no extra row. Each pass removes
    // at least one character, which ends the loop.
    while (SinBlancosFinales(resto).size() > kAnchoLinea) {
      // The search covers indexes 0 to 79. With 100 characters and the last such blank at index
      // 74, the row gets 74 characters, the blank is dropped and 25 remain.
      std::size_t blanco = resto.find_last_of(U' ', kAnchoLinea - 1);
      std::u32string parte;
      if (blanco == std::u32string::npos) {
        // A word longer than the line is cut where the line ends.
        parte = resto.substr(0, kAnchoLinea);
        resto = resto.substr(kAnchoLinea);
      } else {
        parte = resto.substr(0, blanco);
        resto = resto.substr(blanco + 1);
      }
      // The first piece keeps its own leading blanks; later ones are trimmed and indented after
      // the cut, so they may pass 80 characters but reach at most 86.
      filas.push_back(
          {Fila(partida ? std::u32string(sangria, U' ') + SinBlancosFinales(parte) : parte),
           estilo});
      partida = true;
    }
    if (!partida) {
      filas.push_back({Fila(resto), estilo});
    } else if (std::u32string ultimo = SinBlancosFinales(resto); !ultimo.empty()) {
      // The last piece goes three columns deeper than the middle ones: 7 blanks after an item, 9
      // after "=".
      filas.push_back({Fila(std::u32string(sangria + 3, U' ') + ultimo), estilo});
    }
  }
  return filas;
}

// Colours hold red in the low byte, then green, then blue: 33023 is 0x0080FF, red 255 and green
// 128.
rt::Color ColorEstiloHistorial(int estilo) {
  switch (estilo) {
    case 1:
      return 0;  // black (bold)
    case 2:
      return 255;  // red
    case 3:
      return 16711680;  // blue
    case 4:
      return 32768;  // dark green
    case 5:
      return 33023;  // orange
    case 6:
      return 128;  // dark red
    default:
      return rt::kNoColor;
  }
}

void WhatsNew() {
  dictionary::ProcedureScope scope("WhatsNew");
  std::vector<std::string> lineas;
  std::string error;
  if (!LeerHistorial(lineas, error)) {
    rt::Message(error, "", "", rt::button::Ok);
    return;
  }
  Historial ventana(ArmarFilasHistorial(lineas));
  ventana.Run();
}

}  // namespace merix::shell
