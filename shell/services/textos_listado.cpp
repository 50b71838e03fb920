// The display strings as one table of key, default and width, read in the table's order.
#include "shell/services/textos_listado.h"

#include <array>
#include <mutex>

#include "runtime/core/cp1252.h"
#include "runtime/core/text.h"
#include "runtime/settings/ini.h"

namespace merix::services {
namespace {

// Ties an INI key to the member it fills through a pointer to member, so that a single loop can
// load the whole set. The width counts characters, not bytes.
struct Texto {
  const char* key;
  const char* default_text;  // nullptr: the caller's text (see Load)
  std::size_t width;
  std::string TextosListado::*member;
};

using T = TextosListado;
// A member added to TextosListado needs a row here, or it stays empty after every load. The size
// must follow the number of rows: with too few, the array is padded with rows of null pointers,
// which the load loop would then use.
constexpr std::array<Texto, 28> kTextos = {{
    {"ProgWinTitlePrvw", "Generating Report", 63, &T::ProgWinTitlePrvw},
    {"ProgWinTitlePrnt", "Printing Report", 63, &T::ProgWinTitlePrnt},
    {"ProgWinPctText", "% Completed", 63, &T::ProgWinPctText},
    {"ProgWinRecText", "Records Read", 63, &T::ProgWinRecText},
    {"ProgWinUsrText", nullptr, 63, &T::ProgWinUsrText},
    {"PrinterDlgTitle", "Report Destination", 63, &T::PrinterDlgTitle},
    {"AskPrvwDialogTitle", nullptr, 63, &T::AskPrvwDialogTitle},
    {"AskPrvwDialogText", nullptr, 63, &T::AskPrvwDialogText},
    {"CancelAreYouSureTitle", "Question", 63, &T::CancelAreYouSureTitle},
    {"CancelAreYouSureText", "Are you sure you want to CANCEL this Report?", 63,
     &T::CancelAreYouSureText},
    {"CancelPrvwPartialTitle", "Question", 63, &T::CancelPrvwPartialTitle},
    {"CancelPrvwPartialText", "Report Cancellation Requested!||Preview Report generated so far?",
     127, &T::CancelPrvwPartialText},
    {"NoDfltPrtrTitle", "WARNING!", 63, &T::NoDfltPrtrTitle},
    {"NoDfltPrtrText",
     "Warning:  No DEFAULT Printer Driver Found!||Printing may not occur correctly (or at "
     "all)|without a Default printer assigned.||Use CONTROL PANEL (PRINTERS) to set a|printer as "
     "your Default.||Continue with report anyway?",
     254, &T::NoDfltPrtrText},
    {"NothingToPrvwTitle", "NOTE...", 63, &T::NothingToPrvwTitle},
    {"NothingToPrvwText", "Nothing to Preview.", 63, &T::NothingToPrvwText},
    {"NothingToPrntTitle", "NOTE...", 63, &T::NothingToPrntTitle},
    {"NothingToPrntText", "Nothing to Print.", 63, &T::NothingToPrntText},
    {"AsciiOutTitle", "Save to what Filename?", 63, &T::AsciiOutTitle},
    {"AsciiOutMasks", "Text|*.TXT|All Files|*.*", 63, &T::AsciiOutMasks},
    {"DynLblErrTitle", "Problem!", 63, &T::DynLblErrTitle},
    {"DynLblErrText1", "Sorry!||", 63, &T::DynLblErrText1},
    {"DynLblErrText2", "||Does not support paper type:", 63, &T::DynLblErrText2},
    {"ButtonYesNoCancel", "&Yes|&No|&Cancel", 63, &T::ButtonYesNoCancel},
    {"ButtonYesNo", "&Yes|&No", 63, &T::ButtonYesNo},
    {"ButtonYes", "&Yes", 63, &T::ButtonYes},
    {"ButtonYesNoIgnore", "&Yes|&No|&Ignore", 63, &T::ButtonYesNoIgnore},
    {"ButtonOk", "&Ok", 63, &T::ButtonOk},
}};

std::mutex g_mutex;
// Replaced whole by each load, so the texts in force are those of the last load on any thread.
TextosListado g_textos;  // guarded by g_mutex

// Cuts by characters and asks CharOffset for the position substr needs. With n = 63, a text of 63
// characters comes back whole and one of 70 keeps its first 63.
std::string FirstChars(const std::string& text, std::size_t n) {
  if (core::CharCount(text) <= n) return text;
  return text.substr(0, core::CharOffset(text, n));
}

}  // namespace

// Fills a local set row by row and publishes it only when complete.
void LoadReportDisplayStrings(std::string_view preview_text, std::string_view preview_title,
                              std::string_view user_text, std::string_view ini_file) {
  std::string name = core::Clip(ini_file);
  rt::IniFile ini = name.empty() ? rt::DefaultIni() : rt::IniFile(name);
  TextosListado t;
  for (const Texto& x : kTextos) {
    // A null default marks a text the caller supplies, told apart by its member. The last branch
    // takes every other null row, so a new one would get preview_text unless it has a test of its
    // own.
    std::string fallback = x.default_text                       ? x.default_text
                           : x.member == &T::ProgWinUsrText     ? std::string(user_text)
                           : x.member == &T::AskPrvwDialogTitle ? std::string(preview_title)
                                                                : std::string(preview_text);
    // The cut comes after the fetch, so a fallback is shortened like a value from the INI.
    t.*x.member = FirstChars(ini.Fetch("DISPLAY STRINGS 2.0", x.key, fallback), x.width);
  }
  // Locked only once the INI has been read: other threads wait just for the move and never see a
  // half-filled set.
  std::lock_guard lock(g_mutex);
  g_textos = std::move(t);
}

// The copy is made while the lock is held, so a later load does not alter the set a caller already
// has.
TextosListado TextosListadoActuales() {
  std::lock_guard lock(g_mutex);
  return g_textos;
}

}  // namespace merix::services
