/*
 * Opens a table procedure on a procedure thread while the test thread drives its windows. Abrir
 * wraps the call under one registered name, starts it and returns once the window is looked up;
 * Cerrar closes that window and waits for the end. Only after that is respuesta_ settled.
 */
#include "tests/masters/maestros_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "dictionary/por_hilo.h"
#include "dictionary/table_access.h"
#include "masters/alta_categorias_iva.h"
#include "masters/maestros.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "shell/services/vs_find.h"
#include "tests/support/left_threads.h"
#include "tests/support/list_texts.h"

namespace merix::masters {

void MaestrosTest::SetUp() {
  FormularioTest::SetUp();
  RegistrarProcedimientosMaestros();
}

void MaestrosTest::TearDown() {
  // The registered body holds a pointer to this fixture, so procedure threads are ended before the
  // name is removed and the base is torn down.
  merix::testing::EndProcedureThreads();
  rt::UnregisterProcedure("AbrirMaestro");
  FormularioTest::TearDown();
}

int MaestrosTest::Abrir(const std::string& procedure, const char* title, int request,
                        std::vector<std::string> args, std::function<void()> after) {
  // Stays -1 until the procedure has returned, so an early read cannot pass for an answer.
  respuesta_ = -1;
  // Captures by copy because Abrir returns while the browse is still open; references to its
  // parameters would dangle.
  rt::RegisterProcedure("AbrirMaestro", [=, this](const rt::ProcedureArgs&) {
    dictionary::SolicitudGlobal() = static_cast<std::uint8_t>(request);
    rt::CallProcedure(procedure, args);
    respuesta_ = dictionary::RespuestaGlobal();
    // Runs before the thread ends, while the buffers the browse filled on it can still be read.
    if (after) after();
    return std::string();
  });
  rt::StartProcedure("AbrirMaestro");
  return Ventana(title);
}

void MaestrosTest::Cerrar(int w) {
  ASSERT_TRUE(ui_.Settle(w));  // a form or lookup just closed: the window takes input again
  ui_.Press(w, "?CLOSE");
  ASSERT_TRUE(ui_.WaitClosed(w));
  EsperarFin();
}

std::vector<std::string> MaestrosTest::Columna(int w, int column) {
  return testing::ColumnTexts(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

std::string MaestrosTest::Resaltada(int w, int column) {
  return testing::SelectedText(ui_.Control(w, "?List"), static_cast<std::size_t>(column));
}

void MaestrosTest::Buscar(int row, const std::string& value, const char* button) {
  int f = Ventana(services::kTituloBusqueda);
  ASSERT_NE(f, 0);
  // Row 0 keeps the column the window opened with, and an empty value types nothing.
  if (row) ui_.PickRow(f, "?SEARCHFIELDS", row);
  if (!value.empty()) ui_.Type(f, "?SEARCHVALUE", value);
  ASSERT_TRUE(ui_.Settle(f));
  ui_.Press(f, button);
  ASSERT_TRUE(ui_.WaitClosed(f));
}

void MaestrosTest::AgregarLocalidad(std::uint32_t postal, const char* nombre,
                                    const char* provincia) {
  dictionary::LocalidadesRecord r;
  r.Cod_Postal = postal;
  r.NombreLocalidad = nombre;
  r.COD_PROVINCIA = provincia;
  Agregar(dictionary::LocalidadesDecl(), r);
}

void MaestrosTest::PrimerArranque() {
  // The join means the categories are in the file when this returns; the context ends before its
  // connection is closed.
  std::thread([] {
    AltaCategoriasIVA();
    rt::EndThreadContext();
    rt::CloseThreadConnection();
  }).join();
}

}  // namespace merix::masters
