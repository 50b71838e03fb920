/*
 * Builds the declarations of the five agenda files. For each one a private builder lists the
 * fields, memos and keys of one record struct, and a public accessor runs that builder and hands
 * out the result. The accessor supplies the label and prefix; the builder adds the disk name and
 * chains its calls down to Build, which yields the finished declaration. Nothing is built until an
 * accessor is first called, and from then on its callers share that one object.
 */
#include "dictionary/archivos_agenda.h"

#include <utility>

namespace merix::dictionary {
namespace {

rt::FileDeclOf<TemasRecord> BuildTemas(std::string label, std::string prefix) {
  using R = TemasRecord;
  // n must be made before the next statement, which moves prefix away and leaves its content
  // unspecified.
  const FieldNames n{prefix};
  // The compiler checks that R::Fecha exists, but not that the label, the key components or the
  // order of the calls agree with the struct, so change them together. Memo takes its limit here
  // because a std::string has no length limit in its type, as a FixedString<120> does.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "TEMAS")
      .Field(n("NROINTERNOTEMA"), &R::NROINTERNOTEMA)
      .Date(n("Fecha"), &R::Fecha)
      .Field(n("ARCHIVO_ADJUNTO"), &R::ARCHIVO_ADJUNTO)
      .Field(n("Inactivo"), &R::Inactivo)
      .Time(n("Hora"), &R::Hora)
      .Field(n("Asunto"), &R::Asunto)
      .Memo(n("Notas"), &R::Notas, 5000)
      .Key(n("TEM_001"), "Codigo interno del Tema", {"NROINTERNOTEMA"}, rt::kPrimary,
           rt::AutoNumber::kLast)
      .Key(n("TEM_002"), "Fecha", {"Fecha"}, rt::kDuplicates)
      .Key(n("TEM_006"), "Fecha y Hora", {"Fecha", "Hora"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<AgendaRecordatoriaRecord> BuildAgendaRecordatoria(std::string label,
                                                                 std::string prefix) {
  using R = AgendaRecordatoriaRecord;
  const FieldNames n{prefix};
  // AGG01 compares Fecha first and Hora only within one day, so a task at 18:00 today comes before
  // one at 08:00 tomorrow. AGG06 groups by Alarma before Completa, so it suits a search on Alarma
  // alone but not one on Completa alone.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "AGENDARE")
      .Field(n("Asunto"), &R::Asunto)
      .Field(n("CODIGOINTERNO"), &R::CODIGOINTERNO)
      .Field(n("Prioridad"), &R::Prioridad)
      .Field(n("Completa"), &R::Completa)
      .Date(n("Fecha"), &R::Fecha)
      .Time(n("Hora"), &R::Hora)
      .Field(n("Alarma"), &R::Alarma)
      .Field(n("COD_USUARIO"), &R::COD_USUARIO)
      .Field(n("ENEDICION"), &R::ENEDICION)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("AGG01"), "Por Fecha y Hora", {"Fecha", "Hora"}, rt::kDuplicates)
      .Key(n("AGG00"), "Por Codigo Interno", {"CODIGOINTERNO"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("AGG03"), "Por Alarma", {"Alarma"}, rt::kDuplicates)
      .Key(n("AGG04"), "Usuario", {"COD_USUARIO"}, rt::kDuplicates)
      .Key(n("AGG06"), "Alarma y Completa", {"Alarma", "Completa"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<NotasRecord> BuildNotas(std::string label, std::string prefix) {
  using R = NotasRecord;
  const FieldNames n{prefix};
  // TEX02 is the one secondary key among these five files that refuses duplicates, so code that
  // saves a note must expect a title to be rejected.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "NOTAS")
      .Field(n("DESCRIPCION"), &R::DESCRIPCION)
      .Field(n("CODIGOINTERNO"), &R::CODIGOINTERNO)
      .Field(n("ARCHIVOADJUNTO"), &R::ARCHIVOADJUNTO)
      .Memo(n("Nota"), &R::Nota, 10000)
      .Key(n("TEX01"), "Por Codigo Interno", {"CODIGOINTERNO"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("TEX02"), "Descripcion", {"DESCRIPCION"}, rt::kUnique)
      .Build();
}

rt::FileDeclOf<RubrosAgendaRecord> BuildRubrosAgenda(std::string label, std::string prefix) {
  using R = RubrosAgendaRecord;
  const FieldNames n{prefix};
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "RUBROSAG")
      .Field(n("Cod_RubroAgenda"), &R::Cod_RubroAgenda)
      .Field(n("Descripcion"), &R::Descripcion)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("RAG01"), "Codigo Interno", {"Cod_RubroAgenda"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("RAG02"), "Descripcion", {"Descripcion"}, rt::kDuplicates)
      .Build();
}

rt::FileDeclOf<AgendaRecord> BuildAgenda(std::string label, std::string prefix) {
  using R = AgendaRecord;
  const FieldNames n{prefix};
  // AGE03 and AGE04 must allow duplicates, since many contacts share a postcode or a category.
  return rt::RecordDecl<R>(std::move(label), std::move(prefix), "AGENDA")
      .Field(n("COD_AGENDA"), &R::COD_AGENDA)
      .Field(n("Nombre"), &R::Nombre)
      .Field(n("Domicilio"), &R::Domicilio)
      .Field(n("COD_POSTAL"), &R::COD_POSTAL)
      .Field(n("Telefono1"), &R::Telefono1)
      .Field(n("TELEFONO2"), &R::TELEFONO2)
      .Field(n("TELEFONO3"), &R::TELEFONO3)
      .Field(n("NombreContacto"), &R::NombreContacto)
      .Field(n("EMAIL"), &R::EMAIL)
      .Field(n("Inactivo"), &R::Inactivo)
      .Field(n("COD_RUBROAGENDA"), &R::COD_RUBROAGENDA)
      .Memo(n("Notas"), &R::Notas, 1000)
      .Key(n("AGE01"), "Codigo", {"COD_AGENDA"}, rt::kPrimary, rt::AutoNumber::kLast)
      .Key(n("AGE02"), "Nombre", {"Nombre"}, rt::kDuplicates)
      .Key(n("AGE03"), "Localidad", {"COD_POSTAL"}, rt::kDuplicates)
      .Key(n("AGE04"), "Rubro", {"COD_RUBROAGENDA"}, rt::kDuplicates)
      .Build();
}

}  // namespace

const rt::FileDeclOf<TemasRecord>& TemasDecl() {
  // C++ runs this initialiser once, on the first call, and makes other threads wait for it, so no
  // lock is needed.
  static const rt::FileDeclOf<TemasRecord> decl = BuildTemas("Temas", "TEM");
  return decl;
}

const rt::FileDeclOf<AgendaRecordatoriaRecord>& AgendaRecordatoriaDecl() {
  static const rt::FileDeclOf<AgendaRecordatoriaRecord> decl =
      BuildAgendaRecordatoria("AgendaRecordatoria", "AGG");
  return decl;
}

const rt::FileDeclOf<NotasRecord>& NotasDecl() {
  static const rt::FileDeclOf<NotasRecord> decl = BuildNotas("Notas", "TEX");
  return decl;
}

const rt::FileDeclOf<RubrosAgendaRecord>& RubrosAgendaDecl() {
  static const rt::FileDeclOf<RubrosAgendaRecord> decl = BuildRubrosAgenda("RubrosAgenda", "RAG");
  return decl;
}

const rt::FileDeclOf<AgendaRecord>& AgendaDecl() {
  static const rt::FileDeclOf<AgendaRecord> decl = BuildAgenda("Agenda", "AGE");
  // The object keeps its address until the process ends, so lists may hold pointers to it.
  return decl;
}

}  // namespace merix::dictionary
