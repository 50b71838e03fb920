// The purchase vouchers: the browse and the form of one purchase, declared on the frames
// (compras_examinar.cpp, compras_formulario.cpp), with the arithmetic in importes_compras.h.
#pragma once

#include "shell/services/browse.h"
#include "shell/services/update_form.h"

namespace merix::vouchers {

const services::BrowseDecl& DeclExaminarCompras();
const services::FormDecl& DeclFormularioCompras();
void ExaminarCompras();
void FormularioCompras();

}  // namespace merix::vouchers
