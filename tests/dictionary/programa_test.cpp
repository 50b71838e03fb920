// The main procedure: the networking banner, the order of its steps around the maintenance
// window and the frame, the button texts of each stage, and the orderly close-down.
#include "dictionary/programa.h"

#include <gtest/gtest.h>

#include "dictionary/debug_tracer.h"
#include "dictionary/globales.h"
#include "runtime/threads/context.h"
#include "runtime/threads/procedures.h"
#include "runtime/ui/message.h"
#include "tests/dictionary/carpeta_temporal.h"

namespace merix::dictionary {
namespace {

// Runs ProgramaPrincipal with its two windows replaced by recording procedures, and judges it by
// the recorded steps, the debug output and the state it leaves. The callbacks from Opciones and
// the registered procedures append to the same pasos_ list, so comparing that list checks both
// which steps ran and their order. The procedures capture this, so TearDown unregisters them
// before the fixture goes. Two tests do without the main procedure: one uses ObjetosProceso alone,
// the other a SettingsFile and a TextTranslator.
class Principal : public testing::CarpetaTemporal {
 protected:
  void SetUp() override {
    CarpetaTemporal::SetUp();
    rt::RegisterProcedure("Principal", [this](const rt::ProcedureArgs&) {
      const FuenteVentana f = FuenteVentanaPorDefecto();
      // Read while the frame runs, so "Principal Aceptar Roboto Medium 9 WinFont 3" means first
      // button text Aceptar, font Roboto Medium, size 9, section WinFont and font state 3.
      pasos_.push_back("Principal " + rt::MessageButtonTexts()[0] + " " + f.nombre + " " +
                       std::to_string(f.tamano) + " " + f.seccion + " " +
                       std::to_string(EstadoFuentes.load()));
      // Sampled here because the settings file is closed again once ProgramaPrincipal returns.
      ini_abierto_ = GestorINI().IsOpen();
      return std::string();
    });
    rt::RegisterProcedure("RuntimeFileManager", [this](const rt::ProcedureArgs&) {
      // No default font is set at this stage, so the expected step ends in a space after the
      // button text.
      pasos_.push_back("RuntimeFileManager " + rt::MessageButtonTexts()[0] + " " +
                       FuenteVentanaPorDefecto().nombre);
      return std::string();
    });
  }
  void TearDown() override {
    rt::UnregisterProcedure("Principal");
    rt::UnregisterProcedure("RuntimeFileManager");
    CarpetaTemporal::TearDown();
  }
  OpcionesPrograma Opciones(std::string fallido = "") {
    OpcionesPrograma o;
    o.construye_diccionario = [this] { pasos_.push_back("diccionario"); };
    o.registra_actualizaciones = [this] { pasos_.push_back("actualizaciones"); };
    // Captured by value, since the parameter ends with this call while the callback runs later.
    o.archivo_fallido = [fallido] { return fallido; };
    return o;
  }
  std::vector<std::string> pasos_;
  bool ini_abierto_ = false;
};

TEST_F(Principal, TheBannerFollowsTheNetworkingSwitches) {
  struct Caso {
    std::vector<std::string> argumentos;
    bool banner;
  };
  // The second case gives two switches together and still expects no banner; the fourth is in
  // capitals and must be recognised.
  const Caso casos[] = {
      {{}, false},
      {{"/netnolog", "/netall"}, false},
      {{"/neterrors"}, true},
      {{"/NETKITLOG"}, true},
      {{"/otra"}, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.argumentos.empty() ? "(none)" : c.argumentos[0]);
    EXPECT_EQ(BannerRedActivo(c.argumentos), c.banner);
    // A new capture for each case keeps one run's lines out of the next count.
    rt::DebugCapture captura;
    OpcionesPrograma o = Opciones();
    o.argumentos = c.argumentos;
    ASSERT_EQ(ProgramaPrincipal(o), 0);
    std::vector<std::string> banner;
    for (const std::string& l : captura.Lines())
      if (l.starts_with("[Netkit Template]")) banner.push_back(l);
    if (!c.banner) {
      EXPECT_TRUE(banner.empty());
      continue;
    }
    ASSERT_EQ(banner.size(), 7u);
    EXPECT_EQ(banner[0], "[Netkit Template] NetKit Template version 11.05");
    EXPECT_EQ(banner[2], "[Netkit Template] NetKit Object version 11.05");
    EXPECT_EQ(banner[4], "[Netkit Template] NetKit Template version 11.05");
    EXPECT_EQ(banner[5], banner[1]);
    EXPECT_EQ(banner[6], "[Netkit Template] Closing Down NetKit (Object) version 11.05");
  }
}

TEST_F(Principal, ABadFileRunsTheMaintenanceWindowBeforeTheFrame) {
  ASSERT_EQ(ProgramaPrincipal(Opciones("Ventas")), 0);
  EXPECT_EQ(pasos_, (std::vector<std::string>{"diccionario", "actualizaciones",
                                              "RuntimeFileManager Continuar ",
                                              "Principal Aceptar Roboto Medium 9 WinFont 3"}));
  // Both runs append to the same list. A name of blanks only counts as no bad file, so the
  // maintenance step drops out.
  pasos_.clear();
  ASSERT_EQ(ProgramaPrincipal(Opciones("   ")), 0);
  EXPECT_EQ(pasos_, (std::vector<std::string>{"diccionario", "actualizaciones",
                                              "Principal Aceptar Roboto Medium 9 WinFont 3"}));
}

TEST_F(Principal, SettingsAndTracerAreReadyWhileTheFrameRunsAndClosedAfter) {
  // Set to values other than those expected below, so the checks show that the run replaces them:
  // the prefix goes from "otro" to "!", DEBUGNOCR from 0 to 1.
  DepuradorGlobal().ChangeSettings([](DebugTracer::Settings& s) {
    s.DEBUGPREFIX = "otro";
    s.DEBUGNOCR = 0;
    s.SAVETOFILE = 1;
  });
  ASSERT_EQ(ProgramaPrincipal(Opciones()), 0);
  EXPECT_TRUE(ini_abierto_);
  EXPECT_FALSE(GestorINI().IsOpen());
  const DebugTracer::Settings t = DepuradorGlobal().GetSettings();
  EXPECT_EQ(t.DEBUGOFF, 0);
  EXPECT_EQ(t.DEBUGPREFIX, "!");
  EXPECT_EQ(t.SAVETOFILE, 0);
  EXPECT_EQ(t.ASCIIFILENAME, "DebugLog.txt");
  EXPECT_EQ(t.SAVETOJSON, 0);
  EXPECT_EQ(t.JSONFILENAME, "JSONDebugLog.txt");
  EXPECT_EQ(t.DEBUGNOCR, 1);
  EXPECT_EQ(t.USEPLAINFORMAT, 0);
  EXPECT_FALSE(std::filesystem::exists(Datos() / "DebugLog.txt"));
}

// The process objects install the tracer as the handler of failed assertions, whose box is the
// program's message box, and remove it at the end.
TEST_F(Principal, TheProcessObjectsHandleFailedAssertionsWhileTheyLive) {
  std::vector<std::string> cajas;
  rt::SetMessageHook([&](const rt::MessageArgs& args) {
    cajas.push_back(args.caption.value_or("") + ": " + args.text);
    return 1u;
  });
  {
    ObjetosProceso objetos;
    FailedAssertion(7, "principal.cpp", "sin marco");
  }
  // The hook is still in place, so a box shown after the objects are gone would be caught as a
  // second entry.
  FailedAssertion(8, "principal.cpp", "ya cerrado");
  // Removed before cajas goes out of scope, as the hook holds a reference to it.
  rt::SetMessageHook(nullptr);
  EXPECT_EQ(cajas, std::vector<std::string>{
                       "ASSERT: Assertion failed in [principal.cpp] @[7]||sin marco"});
}

TEST_F(Principal, WithoutAFrameTheProgramTracesWhyAndFails) {
  rt::UnregisterProcedure("Principal");
  rt::DebugCapture captura;
  EXPECT_EQ(ProgramaPrincipal(Opciones()), 1);
  bool dicho = false;
  for (const std::string& l : captura.Lines())
    dicho = dicho || l.find("Principal") != std::string::npos;
  EXPECT_TRUE(dicho);
}

TEST(ProgramSettingsFile, ReadsAndWritesOnlyWhileOpen) {
  // Never opened, so Fetch falls back to the default with its trailing blank cut, "3 " giving "3",
  // and Update refuses.
  SettingsFile ini;
  EXPECT_EQ(ini.Fetch("Principal", "xpos", "3 "), "3");
  EXPECT_FALSE(ini.Update("Principal", "xpos", "12"));
  TextTranslator t;
  t.AddTranslation("&Salir", "&Quit");
  EXPECT_EQ(t.Translate("&Salir"), "&Quit");
  EXPECT_EQ(t.Translate("Ayuda"), "Ayuda");
  // Kill drops the translations, after which a text comes back unchanged, as an unknown one does.
  t.Kill();
  EXPECT_EQ(t.Translate("&Salir"), "&Salir");
}

}  // namespace
}  // namespace merix::dictionary
