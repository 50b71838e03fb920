// The texts of the report progress window and of the report questions (section "DISPLAY STRINGS
// 2.0" of "RPTPREV.INI", English defaults), loaded by every report at the start of its run into
// one process-wide set, which a run then copies.
//
//   LoadReportDisplayStrings("Do you wish to PREVIEW this Report?", "Preview", "", "RPTPREV.INI");
//   TextosListadoActuales().ProgWinTitlePrvw == "Generating Report"   // without the key
#pragma once

#include <string>
#include <string_view>

namespace merix::services {

struct TextosListado {
  std::string ProgWinTitlePrvw, ProgWinTitlePrnt, ProgWinPctText, ProgWinRecText, ProgWinUsrText,
      PrinterDlgTitle, AskPrvwDialogTitle, AskPrvwDialogText, CancelAreYouSureTitle,
      CancelAreYouSureText, CancelPrvwPartialTitle, CancelPrvwPartialText, NoDfltPrtrTitle,
      NoDfltPrtrText, NothingToPrvwTitle, NothingToPrvwText, NothingToPrntTitle, NothingToPrntText,
      AsciiOutTitle, AsciiOutMasks, DynLblErrTitle, DynLblErrText1, DynLblErrText2,
      ButtonYesNoCancel, ButtonYesNo, ButtonYes, ButtonYesNoIgnore, ButtonOk;
};

// Reads every key of the section from `ini_file` (a bare name lives in the config folder; blank
// names the runtime's default INI). A missing key takes its default; a value is cut to the width
// of its text (63 characters, "CancelPrvwPartialText" 127, "NoDfltPrtrText" 254).
void LoadReportDisplayStrings(std::string_view preview_text, std::string_view preview_title,
                              std::string_view user_text, std::string_view ini_file);
TextosListado TextosListadoActuales();

}  // namespace merix::services
