// The notes and the topics of the office agenda: the notes browse with the text of the
// highlighted note under its list (edited in place) and the note's form, the notes list; the
// topics browse, the topic's form and the report of the topics the browse shows. The agenda's
// tasks and contacts live beside them in agenda/, not here.
#pragma once

#include <string>

#include "dictionary/archivos_agenda.h"
#include "shell/services/browse.h"
#include "shell/services/report_frame.h"
#include "shell/services/update_form.h"

namespace merix::agenda {

// ---- notes ----
const services::BrowseDecl& DeclNotas();
const services::FormDecl& DeclFormularioNotas();
void Notas();
void FormularioNotas();
// Prints the note numbered `codigo`, or every note when it is 0, in description order.
void ListadoDeNotas(long codigo);
const services::ReportDecl& DeclListadoDeNotas();

// ---- topics ----
const services::BrowseDecl& DeclExaminarTemas();
const services::FormDecl& DeclFormularioTemas();
void ExaminarTemas();
void FormularioTemas();
// Prints the topics that pass FiltroListado, by date.
void ReporteTemasFiltrado();
const services::ReportDecl& DeclReporteTemasFiltrado();

// Why an attachment path cannot be kept as it stands ("" when it can): longer than the field
// holds, or with characters the data files cannot store.
std::string MotivoRechazoAdjunto(std::string_view path);

}  // namespace merix::agenda
