/*
 * Writes an empty value over each of the five place keys in the section of every catalogued
 * procedure: 64 names by 5 keys, 320 updates. A failed update does not stop the walk; it is
 * counted, and the remaining keys are still tried. One message closes the run, either the plain
 * finish or the number of failures with the reason of the first.
 */
#include "shell/resetear_posicion_ventanas.h"

#include <string>

#include "dictionary/programa.h"
#include "dictionary/traced_lock.h"
#include "runtime/ui/message.h"

namespace merix::shell {

// Each name is passed as it stands as the section to update, so its spelling has to match that
// section. The header's extern declaration repeats the size: a 65th name needs the 64 changed in
// both places, and removing a name without lowering it leaves an empty name at the end that the
// reset would walk too.
const std::array<std::string_view, 64> kCatalogoProcedimientos = {
    "ExaminarUsuarios",
    "FormularioVentas",
    "ProcesoAgenda",
    "FormularioTemas",
    "Listado_Proveedores",
    "FormularioAgenda",
    "LibroIVAVentas",
    "RuntimeFileManager",
    "vsFind",
    "Relogin",
    "Principal",
    "InicializaVariablesGlobales",
    "Exp_SelectGeneracion",
    "FormularioAgendaAlarma",
    "FormularioRubrosAgenda",
    "ExaminarProveedores",
    "ExaminarAgenda",
    "vsDoubleQuotes",
    "VentanaConfigAspecto",
    "AltaCategoriasIVA",
    "ExaminarLocalidades",
    "FormularioProveedores",
    "ExaminarRubrosAgenda",
    "VentanaParametrosListado",
    "FormularioAgendaDirecciones",
    "ListadoReporte",
    "ExaminarTiposDocumento",
    "ExaminarProvincia",
    "ExaminarCompras",
    "AgregaLog",
    "FormularioCompras",
    "FormularioProvincia",
    "VentanaParametrosSistema",
    "Exp_Export_Source_V2",
    "Exp_Message",
    "ExaminarCategIVA",
    "FormularioClientes",
    "ProcesoExportacionAFIPComprasVentas",
    "FormularioCategIVA",
    "FormularioUsuario",
    "FormularioRubrosComerciales",
    "AgregaLogError",
    "EnvioEmailKVFull",
    "Respaldo",
    "ExaminarRubrosComerciales",
    "VentanaReLogin",
    "ExaminarClientes",
    "ExaminarAgendaDirecciones",
    "Listado_Clientes",
    "KVSoporte",
    "ExaminarTemas",
    "VentanaPresentacionLogin",
    "Notas",
    "ExaminarReporte",
    "WhatsNew",
    "LibroIVACompras",
    "Cuit",
    "ExaminarVentas",
    "FormularioNotas",
    "CargarCpteAnulado",
    "CargaDatosIVA",
    "ReporteTemasFiltrado",
    "ListadoDeNotas",
    "FormularioLocalidades",
};

const std::array<std::string_view, 5> kClavesPosicion = {"maximize", "xpos", "ypos", "height",
                                                         "width"};

void ResetearPosicionVentanas() {
  dictionary::ProcedureScope scope("ResetearPosicionVentanas");
  dictionary::SettingsFile& ini = dictionary::GestorINI();
  std::string fallas;
  // Counts keys, not windows: one section that refuses all its updates adds 5.
  int fallidas = 0;
  for (std::string_view procedimiento : kCatalogoProcedimientos) {
    for (std::string_view clave : kClavesPosicion) {
      core::Outcome o = ini.Update(procedimiento, clave, "");
      if (o) continue;
      // The first reason is enough to tell the user; the rest would repeat it.
      if (fallidas++ == 0) fallas = o.error;
    }
  }
  if (fallidas == 0) {
    rt::Message("Proceso de Reseto de Ventanas Finalizado", "", "", rt::button::Ok);
    return;
  }
  rt::Message(
      "No se pudieron borrar " + std::to_string(fallidas) + " posiciones de ventanas.|" + fallas,
      "Resetear Posición de las Ventanas", rt::kIconExclamation, rt::button::Ok);
}

}  // namespace merix::shell
