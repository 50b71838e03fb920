/*
 * Builds the table that IdentidadPrograma places in the program's identity, linking each picture
 * name used by the windows to the ways it can be shown. A row offers a desktop theme icon name, a
 * standard picture, a short text and a colour, so one name can carry several alternatives. Nothing
 * is shared or kept between calls: the table is made anew from constants each time and returned by
 * value, so the caller owns its copy.
 */
#include "dictionary/iconos.h"

#include <cstdint>

namespace merix::dictionary {
namespace {

// Colours are written 0xRRGGBB, with red in the highest of the three bytes: kRojo, 0xC62828, is
// red 198, green 40, blue 40. BackColor in globales.h uses the opposite order, 0x00BBGGRR, so a
// value moved between the two needs its first and last bytes swapped; unswapped, kRojo would turn
// into a blue.
constexpr std::uint32_t kVerde = 0x2E7D32, kRojo = 0xC62828, kAzul = 0x1565C0, kGris = 0x546E7A,
                        kNaranja = 0xEF6C00, kVerdeAzul = 0x00796B, kVioleta = 0x6A1B9A,
                        kMarron = 0x6D4C41, kFondo = 0x80CBC4;

}  // namespace

// The using enum in the body lets the rows write None, Trash or ArrowUp unqualified, and its scope
// keeps those short names out of the rest of the namespace.
rt::PictureTable IconosPrograma() {
  using enum rt::StandardPicture;
  return {
      // Browse buttons and the navigation toolbar.
      {"wizfind", "edit-find", None, "\u26B2", kAzul},
      {"wizins", "list-add", None, "+", kVerde},
      {"wizedit", "document-properties", None, "\u270E", kAzul},
      {"wizdel", "edit-delete", Trash, "\u2212", kRojo},
      {"wizmark", "object-select", None, "\u2714", kVerdeAzul},
      {"smalltik", "object-select", None, "\u2713", kVerde},
      {"wizhelp", "help-browser", DialogHelp, "?", kAzul},
      {"wizprn", "document-print", None, "\u25A4", kGris},
      {"wizsend", "mail-send", None, "\u2709", kAzul},
      {"wizup", "go-up", ArrowUp, "\u25B2", kGris},
      {"wizdown", "go-down", ArrowDown, "\u25BC", kGris},
      {"wizfirst", "go-top", None, "\u21DE", kGris},
      {"wizlast", "go-bottom", None, "\u21DF", kGris},
      {"wizpgup", "go-previous", None, "\u25B3", kGris},
      {"wizpgdn", "go-next", None, "\u25BD", kGris},
      {"wizditto", "edit-copy", None, "\u2033", kGris},
      {"qkqbe", "system-search", None, "\u2261", kVioleta},
      {"qkload", "document-open", DialogOpen, "\u21BB", kAzul},
      {"export", "document-send", None, "\u21E8", kVerdeAzul},
      {"download", "document-save", DialogSave, "\u2193", kVerdeAzul},
      {"remove", "list-remove", None, "\u2212", kRojo},
      {"add", "list-add", None, "+", kVerde},
      {"back2", "go-previous", ArrowBack, "\u25C0", kGris},
      // The export window.
      {"kvexpright", "go-next", ArrowRight, "\u25B6", kGris},
      {"kvexpleft", "go-previous", ArrowLeft, "\u25C0", kGris},
      {"kvexpup", "go-up", ArrowUp, "\u25B2", kGris},
      {"kvexpdown", "go-down", ArrowDown, "\u25BC", kGris},
      {"kvexpall", "edit-select-all", None, "\u00BB", kGris},
      {"kvexpnone", "edit-clear", None, "\u00AB", kGris},
      {"kvexptrash", "user-trash", Trash, "\u2212", kRojo},
      {"kvexpexit", "application-exit", None, "\u2716", kRojo},
      {"kvexpedit", "document-properties", None, "\u270E", kAzul},
      {"kvexpprint", "document-print", None, "\u25A4", kGris},
      {"kvexptotal", "", None, "\u03A3", kMarron},
      {"kvexporder", "view-sort-ascending", None, "\u21C5", kGris},
      {"kvexpxml", "text-xml", None, "<>", kNaranja},
      {"kvexpword", "x-office-document", None, "W", kAzul},
      {"kvexptxt", "text-x-generic", None, "T", kGris},
      {"kvexphtml", "text-html", None, "H", kNaranja},
      {"kvexpexcel", "x-office-spreadsheet", None, "X", kVerde},
      {"kvexpoofice", "x-office-document", None, "O", kVerdeAzul},
      {"no", "", None, "\u25CB", kGris},  // a selected column without a total
      // The frame, its tools and their windows.
      {"sistema", "", None, "M", kVerdeAzul},
      {"datepop", "x-office-calendar", None, "\u25A6", kAzul},
      {"email", "mail-message-new", None, "\u2709", kAzul},
      {"clock", "appointment-soon", None, "\u25F7", kGris},
      {"alarmclock", "alarm", None, "\u26A0", kNaranja},
      {"l_husk", "alarm", None, "\u25F7", kNaranja},  // the agenda list's alarm mark
      {"gitime", "appointment-new", None, "\u25F7", kVerdeAzul},
      {"users2", "system-users", None, "\u263A", kAzul},
      {"key1", "dialog-password", None, "\u26B7", kMarron},
      {"ttffont", "preferences-desktop-font", None, "A", kGris},
      {"colors", "preferences-color", None, "\u25D1", kVioleta},
      {"total", "", None, "\u03A3", kMarron},
      {"pdf32", "application-pdf", None, "PDF", kRojo},
      {"note_new", "document-new", File, "+", kNaranja},
      {"note_edit", "accessories-text-editor", None, "\u270E", kNaranja},
      {"kvsup", "help-faq", None, "\u2709", kRojo},
      {"cashier", "", None, "$", kVerde},
      {"box_preferences", "preferences-system", None, "\u2699", kGris},
      {"address_book2", "x-office-address-book", None, "@", kAzul},
      {"armor truck", "", None, "\u2302", kMarron},
      // The windows' backgrounds.
      {"fondowin", "", None, "", kFondo, true},
      {"fondokv", "", None, "", kFondo, true},
  };
}

}  // namespace merix::dictionary
