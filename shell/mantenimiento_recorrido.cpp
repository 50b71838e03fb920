// The walk of one maintenance operation over the tagged files, in the "Progress..." window. The
// walk is a queue of steps (a file's start, one key, one batch of records, a file's end); the
// window runs one step per event it posts to itself, so that "&Cancel" is seen between steps.
// Cancel stops a key rebuild between two keys (each key is rebuilt in a transaction of its own,
// so none is ever left missing) and the walk goes on with the next file; the other operations run
// to their end. Build, Pack, Release and Fix hold the file exclusively; Info and Create open it
// read-only and shared and write an open error into the row instead of a message.
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "dictionary/actualizacion.h"
#include "dictionary/archivos.h"
#include "dictionary/table_access.h"
#include "runtime/core/picture.h"
#include "runtime/data/file.h"
#include "runtime/data/storage.h"
#include "runtime/settings/identity.h"
#include "runtime/ui/message.h"
#include "shell/mantenimiento.h"
#include "shell/services/common_window.h"

namespace merix::shell {

namespace {

namespace dic = merix::dictionary;

constexpr int kEventoPaso = rt::ev::User + 0x146;
constexpr int kLote = 200;  // records read per step of Release

std::mutex observador_mutex;
std::function<void(const std::string&)> observador;

void Observa(const std::string& paso) {
  std::function<void(const std::string&)> o;
  {
    std::lock_guard lock(observador_mutex);
    o = observador;
  }
  if (o) o(paso);
}

std::string TextoError() {
  return "Error " + std::to_string(rt::ErrorCode()) + " : " + rt::Error();
}

// Where the file lives: the database that holds its table, and the table.
std::string NombreEnDisco(const rt::FileDecl& decl) {
  rt::StorageConfig c = rt::CurrentStorageConfig();
  std::string carpeta = decl.IsWorkFile() && !c.work_folder.empty() ? c.work_folder : c.data_folder;
  const std::string& base =
      decl.IsWorkFile() ? rt::Identity().work_database : rt::Identity().database;
  return carpeta + "/" + base + " (" + decl.TableName() + ")";
}

void AccesoExclusivo() {
  rt::Message(
      "This option requires exclusive file access.|Please ensure no other users are in the "
      "system. |An error occured trying to open the file : Error " +
          rt::Error(),
      kTituloAccesoExclusivo, rt::kIconAsterisk, rt::button::Ok);
}

class VentanaProgreso : public services::CommonWindow {
 public:
  VentanaProgreso(std::vector<ArchivoMantenido>& archivos, Accion accion)
      : services::CommonWindow(rt::WindowKind::Dialog, kTituloProgreso, "",
                               services::WindowOptions{.esc_to_ok = false}),
        archivos_(archivos),
        accion_(accion) {
    Build();
    for (std::size_t i = 0; i < archivos_.size(); ++i) {
      if (!archivos_[i].marcado) continue;
      ++quedan_;
      pasos_.push_back([this, i] { Comienza(i); });
    }
  }

  int Init() override {
    Open();
    Mostrar();
    PrepareOpenedWindow();
    return rt::kLevelBenign;
  }

  // The walk starts once the window is on the screen.
  int OnOpenWindow() override {
    Post(kEventoPaso);
    return services::CommonWindow::OnOpenWindow();
  }

  int HandleEvent(const rt::Event& e) override {
    if (e.code == kEventoPaso) return Paso();
    if (e.code == rt::ev::Accepted && e.control == cancelar_) {
      cancelado_ = true;
      return rt::kLevelNotify;
    }
    return services::CommonWindow::HandleEvent(e);
  }

  int OnCloseWindow() override {
    if (terminado_) return rt::kLevelBenign;
    cancelado_ = true;  // the close box asks for what Cancel does; the walk ends by itself
    return rt::kLevelNotify;
  }

 private:
  void Build() {
    rt::Window& w = GetWindow();
    Texto(w.Add(rt::ControlType::Prompt, "?CURRENTFILE:Prompt", "Current File :"), 6, 6, 50);
    archivo_ = w.Add(rt::ControlType::String, "?CURRENTFILE");
    Texto(archivo_, 60, 6, 130);
    Texto(w.Add(rt::ControlType::Prompt, "?CURRENTACTION:Prompt", "Action :"), 6, 20, 50);
    accion_texto_ = w.Add(rt::ControlType::String, "?CURRENTACTION");
    Texto(accion_texto_, 60, 20, 130);
    Texto(w.Add(rt::ControlType::Prompt, "?PROGRESS:Prompt", "Progress :"), 6, 34, 50);
    barra_ = w.Add(rt::ControlType::Progress, "?PROGRESS");
    Texto(barra_, 60, 34, 100);
    porcentaje_ = w.Add(rt::ControlType::String, "?PROGRESS:2");
    Texto(porcentaje_, 164, 34, 26);
    Texto(w.Add(rt::ControlType::Prompt, "?FILESLEFT:Prompt", "Files Left "), 6, 48, 50);
    quedan_texto_ = w.Add(rt::ControlType::String, "?FILESLEFT");
    Texto(quedan_texto_, 60, 48, 30);
    cancelar_ = w.Add(rt::ControlType::Button, "?CANCEL", "&Cancel");
    Texto(cancelar_, 72, 64, 56, 14);
    w.State().width = 200;
    w.State().height = 84;
  }

  void Texto(int control, int x, int y, int ancho, int alto = 10) {
    rt::ControlState& c = GetWindow().Control(control);
    c.x = x, c.y = y, c.width = ancho, c.height = alto;
  }

  void Mostrar() {
    rt::Window& w = GetWindow();
    w.Control(archivo_).value = actual_;
    w.Control(accion_texto_).value = paso_;
    w.Control(barra_).progress = por_ciento_;
    w.Control(porcentaje_).value = core::FormatPicture(por_ciento_, "@n4");
    w.Control(quedan_texto_).value = core::FormatPicture(quedan_, "@n3");
  }

  void Anuncia(std::string paso, int por_ciento) {
    paso_ = std::move(paso);
    por_ciento_ = por_ciento;
    Observa(paso_);
  }

  int Paso() {
    if (pasos_.empty()) {
      terminado_ = true;
      Post(rt::ev::CloseWindow);
      return rt::kLevelNotify;
    }
    auto paso = std::move(pasos_.front());
    pasos_.pop_front();
    paso();
    Mostrar();
    Post(kEventoPaso);
    return rt::kLevelNotify;
  }

  // ---- a file's start: the action's first step, which queues the rest --------------------------

  void Comienza(std::size_t i) {
    ArchivoMantenido& a = archivos_[i];
    actual_ = a.etiqueta;
    Anuncia("", 0);
    dic::TableAccess* t =
        a.decl->driver == rt::DriverKind::kIndexed ? dic::AccessByLabel(a.etiqueta) : nullptr;
    if (t == nullptr) return Termina();  // the text and byte files are passed over
    rt::DataFile& f = t->File();
    switch (accion_) {
      case Accion::kInfo:
      case Accion::kCreate:
        Info(a, f, accion_ == Accion::kCreate);
        return Termina();
      case Accion::kFreshen:
        if (rt::FileExists(*a.decl) && !dic::FreshenFile(*a.decl)) {
          a.registros = "?";
          a.disco = TextoError();
        } else {
          Info(a, f, false);
        }
        return Termina();
      case Accion::kBuild:
      case Accion::kPack:
      case Accion::kRelease:
      case Accion::kFix:
        if (!rt::FileExists(*a.decl)) return Termina();
        if (!AbreExclusivo(f, accion_ != Accion::kRelease)) {
          AccesoExclusivo();
          return Termina();
        }
        break;
    }
    std::deque<std::function<void()>> siguen;
    if (accion_ == Accion::kBuild || accion_ == Accion::kFix) {
      if (accion_ == Accion::kFix) Revisa(a, f);
      Anuncia("Building File", 0);
      const int claves = static_cast<int>(a.decl->keys.size());
      for (int k = 0; k < claves; ++k)
        siguen.push_back([this, &a, &f, k, claves] { Clave(a, f, k, claves); });
    } else if (accion_ == Accion::kPack) {
      Anuncia("Packing File", 0);
      Compacta(a, f);
    } else {
      siguen.push_back([this, &a, &f] { LiberaDesde(a, f); });
    }
    siguen.push_back([this, &a, &f] {
      Cuenta(a, f);
      f.Close();
      Termina();
    });
    pasos_.insert(pasos_.begin(), siguen.begin(), siguen.end());
  }

  void Termina() {
    if (quedan_ > 0) --quedan_;
    cancelado_ = false;  // a cancel ends the key rebuild of the file it came in
  }

  // An exclusive open; when `claves_viejas`, a file whose keys must be rebuilt is held all the
  // same.
  bool AbreExclusivo(rt::DataFile& f, bool claves_viejas) {
    if (dic::OpenWithUpgrade(f, rt::kExclusive)) return true;
    if (!claves_viejas || rt::ErrorCode() != rt::kRebuildKeys) return false;
    return f.OpenToRebuild(rt::kExclusive);
  }

  void Cuenta(ArchivoMantenido& a, rt::DataFile& f) {
    if (!f.IsOpen()) return;
    a.registros = std::to_string(f.Records());
    a.disco = NombreEnDisco(*a.decl);
  }

  // ---- the actions ------------------------------------------------------------------------------

  // Info and Create: a missing file is never opened (an open would create it), unless creating.
  void Info(ArchivoMantenido& a, rt::DataFile& f, bool crear) {
    if (!rt::FileExists(*a.decl)) {
      if (crear && f.Create()) {
        a.registros = "0";
        a.disco = NombreEnDisco(*a.decl);
      } else {
        if (!crear) rt::SetErrorStatus(rt::Status::Error(rt::kFileNotFound));
        a.registros = "?";
        a.disco = TextoError();
      }
      return;
    }
    bool abierto = f.IsOpen();
    if (!abierto && !dic::OpenWithUpgrade(f, rt::kReadOnly | rt::kDenyNone)) {
      a.registros = "?";
      a.disco = TextoError();
      return;
    }
    Cuenta(a, f);
    if (!abierto) f.Close();
  }

  // One key, in its own transaction; after a cancel the file's remaining keys are left as they
  // are and the walk goes on.
  void Clave(ArchivoMantenido& a, rt::DataFile& f, int k, int claves) {
    if (cancelado_) return;
    Anuncia("Key : " + a.decl->keys[k].label, k * 100 / claves);
    if (!f.BuildKey(k, k + 1 == claves)) {
      // The sealed file keeps no key in storage: its keys are evaluated in memory.
      if (rt::ErrorCode() == rt::kUnsupported) {
        cancelado_ = true;
        return;
      }
      a.disco = TextoError();
      rt::Message("No se pudo reconstruir la clave " + a.decl->keys[k].label + " de " + a.etiqueta +
                      ":|" + TextoError(),
                  "Error", rt::kIconAsterisk, rt::button::Ok);
      cancelado_ = true;  // the other keys of this file are left alone
    }
  }

  // Pack: the storage is compacted once per walk and per database, which packs all its files.
  void Compacta(ArchivoMantenido& a, rt::DataFile& f) {
    bool& hecho = a.decl->IsWorkFile() ? compactado_trabajo_ : compactado_datos_;
    if (hecho) return;
    if (f.Pack()) {
      hecho = true;
      return;
    }
    rt::Message("No se pudo compactar " + a.etiqueta + ":|" + TextoError(), "Error",
                rt::kIconAsterisk, rt::button::Ok);
  }

  // Fix: the storage's own check of the table; what it finds is shown, then the keys are rebuilt.
  void Revisa(ArchivoMantenido& a, rt::DataFile& f) {
    std::vector<std::string> problemas;
    if (!f.CheckIntegrity(problemas)) {
      rt::Message("No se pudo revisar " + a.etiqueta + ":|" + TextoError(), "Error",
                  rt::kIconAsterisk, rt::button::Ok);
      return;
    }
    if (problemas.empty()) return;
    std::string texto = "Se encontraron problemas en " + a.etiqueta + ":";
    for (std::size_t i = 0; i < problemas.size() && i < 10; ++i) texto += "|" + problemas[i];
    rt::Message(texto + "|Se reconstruirán sus claves.", "Warning", rt::kIconAsterisk,
                rt::button::Ok);
  }

  // Release: every record read in file order; a record another holds is held and released here,
  // which frees it. Which records others hold is asked once per file, for all of them at once (on
  // a database server one request instead of two per record). A hold of a process that has ended
  // is taken over at once. A hold that cannot be taken (on a database server, one of another
  // station that still runs, or seems to) is not freed, and the walk says so at the file's end
  // with the storage's reason.
  void LiberaDesde(ArchivoMantenido& a, rt::DataFile& f) {
    recuperacion_ = f.Send("Recover=1");
    f.Send("IGNORESTATUS=ON");
    total_ = f.Records();
    leidos_ = 0;
    sin_liberar_ = 0;
    retenidos_.clear();
    std::vector<rt::RowHold> retenidos;
    if (!f.HeldRecords(retenidos)) {
      const std::string motivo = rt::FileErrorText().empty() ? TextoError() : rt::FileErrorText();
      TerminaLiberacion(f);
      rt::Message(
          "No se pudo averiguar qué registros de " + a.etiqueta + " están retenidos:|" + motivo,
          "Error", rt::kIconAsterisk, rt::button::Ok);
      return;
    }
    // The recovery time does not count here: a dead holder's hold is taken over at once.
    for (const rt::RowHold& r : retenidos)
      retenidos_.emplace(r.position, r.holder == rt::HolderState::kDead);
    f.Set();
    pasos_.push_front([this, &a, &f] { Lote(a, f); });
  }

  void TerminaLiberacion(rt::DataFile& f) {
    f.Send("Recover=" + recuperacion_);
    f.Send("IGNORESTATUS=OFF");
    retenidos_.clear();
  }

  void Lote(ArchivoMantenido& a, rt::DataFile& f) {
    Anuncia("Releasing Records", total_ > 0 ? static_cast<int>(leidos_ * 100 / total_) : 0);
    for (int n = 0; n < kLote; ++n) {
      if (!f.Next()) {
        TerminaLiberacion(f);
        if (sin_liberar_ > 0)
          rt::Message("No se pudieron liberar " + std::to_string(sin_liberar_) + " registros de " +
                          a.etiqueta + ":|" + motivo_,
                      "Error", rt::kIconAsterisk, rt::button::Ok);
        return;
      }
      ++leidos_;
      rt::FilePosition p = f.Position();
      auto retenido = retenidos_.find(p.position);
      if (retenido == retenidos_.end()) continue;
      const bool muerto = retenido->second;
      if (muerto) f.Send("Recover=0");
      f.Hold();
      if (f.Reget(p)) {
        f.Release();
      } else {
        ++sin_liberar_;
        motivo_ = rt::FileErrorText().empty() ? TextoError() : rt::FileErrorText();
      }
      if (muerto) f.Send("Recover=1");
    }
    pasos_.push_front([this, &a, &f] { Lote(a, f); });
  }

  std::vector<ArchivoMantenido>& archivos_;
  const shell::Accion accion_;
  std::deque<std::function<void()>> pasos_;
  int quedan_ = 0;
  bool cancelado_ = false;
  bool terminado_ = false;
  bool compactado_datos_ = false;
  bool compactado_trabajo_ = false;
  std::string actual_;
  std::string paso_;
  int por_ciento_ = 0;
  std::string recuperacion_;
  std::int64_t total_ = 0;
  std::int64_t leidos_ = 0;
  std::int64_t sin_liberar_ = 0;  // records whose hold Release could not take
  std::string motivo_;            // and the storage's reason for the last of them
  // The records others hold in the file at hand, by position: whether the holder has ended.
  std::unordered_map<std::int64_t, bool> retenidos_;
  int archivo_ = 0, accion_texto_ = 0, barra_ = 0, porcentaje_ = 0, quedan_texto_ = 0;
  int cancelar_ = 0;
};

}  // namespace

void ObservarPasos(std::function<void(const std::string& paso)> o) {
  std::lock_guard lock(observador_mutex);
  observador = std::move(o);
}

namespace detalle {
void Recorrer(std::vector<ArchivoMantenido>& archivos, Accion accion) {
  VentanaProgreso ventana(archivos, accion);
  ventana.Run();
}
}  // namespace detalle

}  // namespace merix::shell
