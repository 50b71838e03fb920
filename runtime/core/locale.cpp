/*
 * Ranks, compares and changes the case of text in two parallel forms, UTF-8 and Windows-1252
 * bytes. UpperChar, LowerChar and CollationWeight are the source for both: ByteTables runs them
 * once over the 256 byte values, and the byte functions then look their answers up. CompareText,
 * CompareBytes and SortKey clip blanks first and, when case-free, take the upper case before
 * weighing; these steps must stay alike in the three for their orders to agree. CollationVersion
 * condenses weights and upper-case forms into a tag for stored keys. Month names and file-error
 * texts are plain lookups by number.
 */
#include "runtime/core/locale.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>

#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"

namespace merix::core {
namespace {

// Locale case pairs beyond ASCII, upper case first.
constexpr std::array<std::pair<char32_t, char32_t>, 9> kExtraPairs = {{{U'Æ', U'æ'},
                                                                       {U'Á', U'á'},
                                                                       {U'Ç', U'ç'},
                                                                       {U'É', U'é'},
                                                                       {U'Í', U'í'},
                                                                       {U'Ñ', U'ñ'},
                                                                       {U'Ó', U'ó'},
                                                                       {U'Ü', U'ü'},
                                                                       {U'Ú', U'ú'}}};

// The two bases keep three bands apart. Characters below "A" weigh their own code, at most 0x40;
// ordered ones run from 0x100 to 0x158; the rest start above 0x240. A longer kCollationOrder must
// still end below kAfterBase.
constexpr int kOrderedBase = 0x100;  // weights of the 89 ordered characters start here
constexpr int kAfterBase = 0x200;    // unordered characters from "A" up sort after them

// Holds two kinds of case mapping. upper and lower follow the locale pairs, so byte 0xE0 (à) maps
// to itself, while cp_upper and cp_lower pair it with 0xC0 (À).
struct ByteTables {
  std::array<unsigned char, 256> upper{}, lower{}, cp_upper{}, cp_lower{};
  std::array<int, 256> weight{};
  std::array<bool, 256> letter{};

  ByteTables() {
    for (int b = 0; b < 256; ++b) {
      char32_t c = Cp1252ToChar(static_cast<unsigned char>(b));
      upper[b] = static_cast<unsigned char>(CharToCp1252(UpperChar(c)));
      lower[b] = static_cast<unsigned char>(CharToCp1252(LowerChar(c)));
      weight[b] = CollationWeight(c);
      // Identity first, for the whole range, so that bytes without a pair map to themselves; the
      // SetPair calls below then overwrite the paired ones.
      cp_upper[b] = cp_lower[b] = static_cast<unsigned char>(b);
    }
    for (int b = 'a'; b <= 'z'; ++b) SetPair(b - 32, b);
    for (int b = 0xE0; b <= 0xFE; ++b)
      if (b != 0xF7) SetPair(b - 32, b);
    SetPair(0x8A, 0x9A);  // Š š
    SetPair(0x8C, 0x9C);  // Œ œ
    SetPair(0x8E, 0x9E);  // Ž ž
    SetPair(0x9F, 0xFF);  // Ÿ ÿ
    for (int b = 0; b < 256; ++b)
      letter[b] = cp_upper[b] != cp_lower[b] || b == 0x83 || b == 0xAA || b == 0xB5 || b == 0xBA ||
                  b == 0xDF;
  }
  void SetPair(int up, int low) {
    cp_upper[low] = static_cast<unsigned char>(up);
    cp_lower[up] = static_cast<unsigned char>(low);
  }
};

// Searches the order string on each call; CollationWeight keeps the results for the first 256
// characters. "A" gives 0x100, "a" at index 6 gives 0x106, "1" gives 0x31 and "[" gives 0x25B.
int SlowCollationWeight(char32_t c) {
  auto index = kCollationOrder.find(c);
  if (index != std::u32string_view::npos) return kOrderedBase + static_cast<int>(index);
  if (c < U'A') return static_cast<int>(c);
  return kAfterBase + static_cast<int>(c);
}

const ByteTables& tables() {
  // Built on first use, and that initialization is thread-safe. The constructor calls UpperChar,
  // LowerChar and CollationWeight, so those must not use tables(), or the initialization would
  // re-enter itself.
  static const ByteTables t;
  return t;
}

template <class NextA, class NextB>
int CompareBy(NextA next_a, NextB next_b, bool case_free) {
  // Each `next` yields the following character, or -1 at the end once only blanks remain.
  for (;;) {
    long ca = next_a(), cb = next_b();
    // A text that ends first sorts before the longer one it begins; both ending together means
    // equal.
    if (ca < 0 || cb < 0) return ca < 0 ? (cb < 0 ? 0 : -1) : 1;
    if (case_free) {
      ca = UpperChar(static_cast<char32_t>(ca));
      cb = UpperChar(static_cast<char32_t>(cb));
    }
    // No two characters share a weight, so equal weights mean the same character, after
    // upper-casing if that was asked for.
    int wa = CollationWeight(static_cast<char32_t>(ca));
    int wb = CollationWeight(static_cast<char32_t>(cb));
    if (wa != wb) return wa < wb ? -1 : 1;
  }
}

}  // namespace

char32_t UpperChar(char32_t c) {
  // ASCII pairs lie 32 apart; others are searched in kExtraPairs. A character with no pair comes
  // back unchanged.
  if (c >= U'a' && c <= U'z') return c - 32;
  for (auto [up, low] : kExtraPairs)
    if (c == low) return up;
  return c;
}

char32_t LowerChar(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 32;
  for (auto [up, low] : kExtraPairs)
    if (c == up) return low;
  return c;
}

std::string Upper(std::string_view utf8) {
  std::string out;
  // The case pairs take the same number of UTF-8 bytes on both sides, so well-formed text keeps
  // its length.
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) AppendUtf8(out, UpperChar(DecodeUtf8(utf8, pos)));
  return out;
}

std::string Lower(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  std::size_t pos = 0;
  while (pos < utf8.size()) AppendUtf8(out, LowerChar(DecodeUtf8(utf8, pos)));
  return out;
}

unsigned char UpperByte(unsigned char b) {
  return tables().upper[b];
}
unsigned char LowerByte(unsigned char b) {
  return tables().lower[b];
}
unsigned char Cp1252UpperByte(unsigned char b) {
  return tables().cp_upper[b];
}
unsigned char Cp1252LowerByte(unsigned char b) {
  return tables().cp_lower[b];
}
bool Cp1252IsLetter(unsigned char b) {
  return tables().letter[b];
}
bool Cp1252IsDigit(unsigned char b) {
  return b >= '0' && b <= '9';
}
bool Cp1252IsUpper(unsigned char b) {
  // Upper case means that a different lower-case byte exists, so letters without a pair, such as
  // ß, are neither upper nor lower.
  return tables().cp_lower[b] != b;
}
bool Cp1252IsLower(unsigned char b) {
  return tables().cp_upper[b] != b;
}

int CollationWeight(char32_t c) {
  // Weights of the first 256 characters are worked out once. The characters of kCollationOrder are
  // all in that range, so those from 256 up land in the last band: € (0x20AC) weighs 0x22AC.
  static const auto kLatin1 = [] {
    std::array<int, 256> w{};
    for (char32_t ch = 0; ch < 256; ++ch) w[ch] = SlowCollationWeight(ch);
    return w;
  }();
  return c < 256 ? kLatin1[c] : SlowCollationWeight(c);
}

int CollationWeightByte(unsigned char b) {
  return tables().weight[b];
}

int CompareText(std::string_view a, std::string_view b, bool case_free) {
  // Clipping comes before decoding so that trailing blanks do not count as characters; otherwise
  // "Ana " would sort after "Ana".
  a = ClipBlanks(a);
  b = ClipBlanks(b);
  std::size_t pa = 0, pb = 0;
  auto next_a = [&]() -> long { return pa < a.size() ? static_cast<long>(DecodeUtf8(a, pa)) : -1; };
  auto next_b = [&]() -> long { return pb < b.size() ? static_cast<long>(DecodeUtf8(b, pb)) : -1; };
  return CompareBy(next_a, next_b, case_free);
}

const std::string& CollationVersion() {
  static const std::string version = [] {
    std::uint64_t h = 1469598103934665603ULL;
    auto mix = [&](std::uint64_t v) {
      // Feeds the value in byte by byte, lowest first, by shifts, so the hash does not depend on
      // the machine's byte order.
      for (int i = 0; i < 8; ++i) {
        h ^= (v >> (8 * i)) & 0xFF;
        h *= 1099511628211ULL;
      }
    };
    // Covers the weight and upper case of characters 0 to 0x24FF. Changing this range, the two
    // constants or the text format changes the version even if the collation stays the same.
    for (char32_t c = 0; c < 0x2500; ++c) {
      mix(static_cast<std::uint64_t>(CollationWeight(c)));
      mix(static_cast<std::uint64_t>(UpperChar(c)));
    }
    char text[32];
    std::snprintf(text, sizeof text, "es-%016llx", static_cast<unsigned long long>(h));
    return std::string(text);
  }();
  return version;
}

std::string SortKey(std::string_view utf8, bool case_free) {
  utf8 = ClipBlanks(utf8);
  std::string key;
  // A character takes at least one byte of UTF-8 and gives three of key, so this is an upper
  // bound.
  key.reserve(utf8.size() * 3);
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    char32_t c = DecodeUtf8(utf8, pos);
    if (case_free) c = UpperChar(c);
    // The largest weight, kAfterBase past the largest character a sequence decodes to, fits.
    const auto w = static_cast<std::uint32_t>(CollationWeight(c));
    // High byte first makes byte order equal weight order: "A" is 00 01 00 and "Á" is 00 01 04.
    // Keys contain zero bytes, so they must be kept with their length, not as zero-terminated
    // text.
    key += static_cast<char>((w >> 16) & 0xFF);
    key += static_cast<char>((w >> 8) & 0xFF);
    key += static_cast<char>(w & 0xFF);
  }
  return key;
}

int CompareBytes(std::string_view a, std::string_view b, bool case_free) {
  a = ClipBlanks(a);
  b = ClipBlanks(b);
  const auto& t = tables();
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    auto ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[i]);
    // Uses the locale mapping upper, not cp_upper, to agree with CompareText: "à" and "À" stay
    // different here too.
    if (case_free) ca = t.upper[ca], cb = t.upper[cb];
    if (t.weight[ca] != t.weight[cb]) return t.weight[ca] < t.weight[cb] ? -1 : 1;
  }
  // The common part is equal, so the shorter text sorts first, as in CompareBy.
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view MonthName(int month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
      "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
  // The range is checked before indexing; month 0 or 13 gives an empty view.
  return month >= 1 && month <= 12 ? kNames[month - 1] : std::string_view();
}

std::string_view ShortMonthName(int month) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "Ene", "Feb", "Mar", "Abr", "May", "Jun", "Jul", "Ago", "Sep", "Oct", "Nov", "Dic"};
  return month >= 1 && month <= 12 ? kNames[month - 1] : std::string_view();
}

// The texts are string literals, so a returned view stays valid for the whole run. Codes without a
// case, such as 6 or 31, give an empty view, which callers can test for.
std::string_view FileErrorText(int code) {
  switch (code) {
    case 2:
      return "No se encontró el archivo";
    case 3:
      return "No se encontró el camino";
    case 4:
      return "Demasiados archivos abiertos";
    case 5:
      return "Acceso denegado";
    case 7:
      return "Corrupción de la Memoria";
    case 8:
      return "Insuficiente Memoria";
    case 30:
      return "No se encuentra la entrada";
    case 32:
      return "El archivo aún esta retenido";
    case 33:
      return "Registro no disponible";
    case 35:
      return "Registro no encontrado";
    case 36:
      return "Archivo de datos no válido";
    case 37:
      return "El archivo no esta abierto";
    case 38:
      return "Archivo de índice no válido";
    case 40:
      return "Crea índice duplicado";
    case 43:
      return "El registro aún esta retenido";
    case 45:
      return "Nombre de archivo no válido";
    case 46:
      return "El archivo índice tiene que ser reconstruido";
    case 47:
      return "Declaración del registro no válida";
    case 48:
      return "No se puede guardar la transacción";
    case 52:
      return "El archivo ya se encuentra abierto";
    case 53:
      return "El archivo no es un archivo de datos válido";
    case 54:
      return "No tiene el atributo de creación";
    case 56:
      return "Ya hay una transacción en progreso";
    case 57:
      return "Archivo Memo no valido";
    case 63:
      return "Acceso exclusivo denegado";
    case 64:
      return "Violación al compartir";
    case 65:
      return "No se puede deshacer la transacción";
    case 73:
      return "Archivo Memo perdido";
    case 75:
      return "Descripción del tipo de campo no válida";
    case 76:
      return "Cadena del Índice no válida";
    case 77:
      return "Imposible acceder al Indice";
    case 78:
      return "Cantidad de parámetros no válida";
    case 79:
      return "Tipo de dato no soportado por el archivo";
    case 80:
      return "Función no soportada por el Driver";
    case 81:
      return "Error desconocido";
    case 88:
      return "Longitud del índice no válida";
    case 89:
      return "El registro fue cambiado por otra estación";
    case 90:
      return "Error del Driver";
    case 800:
      return "La expresión no es sintácticamente correcta";
    case 801:
      return "No se encontró la variable";
    default:
      return {};
  }
}

}  // namespace merix::core
