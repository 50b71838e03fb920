// Requests of procedure threads answered by the UI server while the thread waits: clipboard, text
// metrics, popup menus, the standard dialogs and an image of a window.
#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QGroupBox>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <optional>

#include "runtime/report/output.h"
#include "runtime/report/preview.h"
#include "runtime/settings/paths.h"
#include "runtime/threads/context.h"
#include "runtime/ui/dialogs.h"
#include "runtime/ui/headless/headless_image.h"
#include "runtime/ui/message.h"
#include "runtime/ui/qt/requests.h"
#include "runtime/ui/qt/window_mirror.h"
#include "runtime/ui/window.h"
#include "tests/runtime/ui/qt/qt_fixture.h"

namespace merix::rt::qt {
namespace {

// The open dialog of type D, waiting for it to show.
template <class D>
D* OpenDialog(QtTest& test) {
  // Null is returned if nothing shows within the default bound of Until, so callers assert on the
  // result. When several visible windows match, the last one in Qt's list is taken. Any widget
  // type will do for D, and a QMenu is looked for in this way too.
  D* found = nullptr;
  test.Until([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* d = dynamic_cast<D*>(w); d && d->isVisible()) found = d;
    return found != nullptr;
  });
  return found;
}

TEST_F(QtTest, ClipboardMetricsAndPopupsAreAnsweredForTheAskingThread) {
  std::atomic<bool> done{false};
  // These replies are plain objects written by the asking thread. The test reads them only after
  // `done` is seen, when that thread has finished writing.
  UiReply copied, small, large, popup;
  RunOnThread(
      [&] {
        // Each Ask returns only with its reply, so the requests below are answered strictly one
        // after another.
        auto ask = [](RequestKind kind, std::string text, Font font = {}) {
          UiRequest r;
          r.kind = kind;
          r.text = std::move(text);
          r.font = std::move(font);
          return CurrentBackend()->Ask(r);
        };
        ask(RequestKind::ClipboardSet, "CUIT 30-12345678-9");
        copied = ask(RequestKind::ClipboardGet, "");
        small = ask(RequestKind::TextExtent, "Total del día");
        large = ask(RequestKind::TextExtent, "Total del día", {"Arial", 16});
        // "|" separates the entries and a lone "-" is a separator line. These four entries
        // therefore give three items, the greyed one included.
        popup = ask(RequestKind::Popup, "&Agregar|-|~&Borrar|[ICON:Question]&Modificar");
      },
      done);
  // The popup is the last request, so the turns of the event loop made while waiting for it also
  // answer the clipboard and text requests before it.
  QMenu* menu = OpenDialog<QMenu>(*this);
  ASSERT_NE(menu, nullptr);
  std::vector<QAction*> items;
  for (QAction* a : menu->actions())
    if (!a->isSeparator()) items.push_back(a);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[1]->isEnabled());  // "~" greys the item
  EXPECT_TRUE(items[0]->icon().isNull());
  EXPECT_EQ(items[2]->text().toStdString(), "&Modificar");  // "[name]" is its icon
  EXPECT_FALSE(items[2]->icon().isNull());
  // The answer counts from one and includes the greyed item: Agregar is 1, Borrar 2 and Modificar
  // 3.
  items[2]->trigger();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(copied.text, "CUIT 30-12345678-9");
  EXPECT_GT(small.width, 0);
  EXPECT_GT(large.width, small.width);
  EXPECT_GT(large.height, small.height);
  EXPECT_EQ(popup.number, 3);  // separators are not counted
}

TEST_F(QtTest, StandardDialogsAnswerWhatTheUserChose) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString file = dir.filePath("ventas.txt");
  {
    // The inner block closes the file before any dialog looks at the folder.
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  std::atomic<bool> done{false};
  DialogReply opened, cancelled, colour, font;
  // The thread asks for the four dialogs in a fixed order, and the test must answer them in that
  // same order: a file accepted, a file cancelled, a colour and a font. A dialog left unanswered
  // would hold back the ones after it.
  RunOnThread(
      [&] {
        DialogRequest r;
        r.kind = DialogKind::OpenFile;
        r.path = dir.path().toStdString() + "/";
        // The filter alternates names and patterns. "Textos|*.txt" must reach Qt as "Textos
        // (*.txt)", and the next pair becomes the second filter.
        r.filter = "Textos|*.txt|Todos los archivos|*.*";
        opened = AskDialog(r);
        cancelled = AskDialog(r);
        r = {};
        r.kind = DialogKind::Color;
        r.color = 0x00FF0000;  // blue
        colour = AskDialog(r);
        r = {};
        r.kind = DialogKind::Font;
        r.font = {"Times New Roman", 12};
        font = AskDialog(r);
      },
      done);
  auto* files = OpenDialog<QFileDialog>(*this);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->windowTitle().toStdString(), "Abrir archivo");
  EXPECT_EQ(files->nameFilters().join(";;").toStdString(),
            "Textos (*.txt);;Todos los archivos (*.*)");
  EXPECT_EQ(files->directory().absolutePath(), QDir(dir.path()).absolutePath());
  // This is the object name Qt gives the field in its own file dialog; a native dialog of the
  // platform would have no such child.
  auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  Type(name, QStringLiteral("ventas.txt"));  // the user types the name
  // QFileDialog declares accept as protected, so it is called through the public one of QDialog.
  // The call is virtual, so the file dialog's own version still runs.
  static_cast<QDialog*>(files)->accept();
  // The first answer is awaited before the next search, since the second request opens a dialog of
  // the same type.
  ASSERT_TRUE(Until([&] { return opened.accepted; }));
  files = OpenDialog<QFileDialog>(*this);
  ASSERT_NE(files, nullptr);
  files->reject();
  auto* colours = OpenDialog<QColorDialog>(*this);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->currentColor(), QColor(0, 0, 255));
  colours->setCurrentColor(QColor(255, 0, 0));
  colours->accept();
  auto* fonts = OpenDialog<QFontDialog>(*this);
  ASSERT_NE(fonts, nullptr);
  fonts->setCurrentFont(QtFont(Font{"Arial", 14, kNoColor, kFontBold}));
  fonts->accept();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(opened.path, file.toStdString());
  EXPECT_FALSE(cancelled.accepted);
  EXPECT_TRUE(colour.accepted);
  EXPECT_EQ(colour.color, 0x000000FF);  // red, as 0x00BBGGRR
  EXPECT_TRUE(font.accepted);
  // The font was set as Arial, but the answer carries Liberation Sans, so the name that comes back
  // need not be the one asked for.
  EXPECT_EQ(font.font.name, "Liberation Sans");
  EXPECT_EQ(font.font.size, 14);
  // Only the low twelve bits of the style are compared; higher bits do not count here.
  EXPECT_EQ(font.font.style & 0xFFF, kFontBold);
}

// The font and colour dialogs asked through the back end, as windows outside the Qt library ask
// for them: titles given, a choice answered, a cancel answered as none.
TEST_F(QtTest, FontAndColourDialogsThroughTheBackEnd) {
  std::atomic<bool> done{false};
  std::optional<Color> colour, none;
  std::optional<Font> font;
  RunOnThread(
      [&] {
        // 16443110 is 0xFAE6E6. Read as 0x00BBGGRR, that is blue FA, green E6 and red E6, which is
        // the QColor(0xE6, 0xE6, 0xFA) the dialog must start with.
        colour = ChooseColor(0, "Seleccione Color", 16443110);
        none = ChooseColor(0, "Seleccione Color", 16443110);
        font = ChooseFont(0, "Selección de Fuente", Font{"Arial", 10, 0x123456});
      },
      done);
  auto* colours = OpenDialog<QColorDialog>(*this);
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(colours->windowTitle().toStdString(), "Seleccione Color");
  EXPECT_EQ(colours->currentColor(), QColor(0xE6, 0xE6, 0xFA));
  colours->setCurrentColor(QColor(0, 255, 0));
  colours->accept();
  // The second colour dialog is asked for only after the first is answered. Waiting here keeps the
  // next search from finding the one just accepted.
  ASSERT_TRUE(Until([&] { return colour.has_value(); }));
  colours = OpenDialog<QColorDialog>(*this);
  ASSERT_NE(colours, nullptr);
  colours->reject();
  auto* fonts = OpenDialog<QFontDialog>(*this);
  ASSERT_NE(fonts, nullptr);
  EXPECT_EQ(fonts->windowTitle().toStdString(), "Selección de Fuente");
  fonts->setCurrentFont(QtFont(Font{"Arial", 14}));
  fonts->accept();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  // Green is the middle byte in both orders, so 0x0000FF00 stands for QColor(0, 255, 0).
  EXPECT_EQ(*colour, 0x0000FF00);
  EXPECT_FALSE(none.has_value());
  ASSERT_TRUE(font.has_value());
  EXPECT_EQ(font->name, "Liberation Sans");
  EXPECT_EQ(font->size, 14);
  // The request carried 0x123456 and the font set in the dialog had no colour, so the value must
  // come from the request.
  EXPECT_EQ(font->color, 0x123456);  // only the name and size are the dialog's
}

// A standard dialog or a message asked when a button of a window is pressed, while the frame's
// timer runs on its own thread: the window holds its input until its owner's next flush, which
// comes only after the answer (and the hold lasts up to half a minute); the dialog's or message's
// own OK and Esc are not the window's input, so it answers and leaves the screen at once.
TEST_F(QtTest, AStandardDialogOrMessageOfAPressedButtonLeavesWithinASecond) {
  std::atomic<bool> frame_done{false};
  std::atomic<int> ticks{0};
  RunOnThread(
      [&] {
        Window w(WindowKind::MdiFrame, "Marco con reloj");
        SizeWindow(w, 400, 200);
        w.SetTimer(10);
        w.Open();
        while (auto e = w.Accept()) {
          if (e->code == ev::Timer) ++ticks;
          if (e->code == ev::CloseWindow) w.Close();
        }
      },
      frame_done);
  int frame = WaitWindow("Marco con reloj");
  ASSERT_NE(frame, 0);
  // At least one tick is seen before the cases start, so the frame's timer is known to be running
  // while they are tried.
  ASSERT_TRUE(Until([&] { return ticks > 0; }));

  enum class Raised { Font, Color, Folder, PrinterSetup, Message };
  struct Case {
    Raised raised;
    bool ok;  // OK clicked; else Esc
  };
  for (Case c : {Case{Raised::Font, true}, Case{Raised::Font, false}, Case{Raised::Color, true},
                 Case{Raised::Color, false}, Case{Raised::Folder, true},
                 Case{Raised::Folder, false}, Case{Raised::PrinterSetup, false},
                 Case{Raised::Message, true}, Case{Raised::Message, false}}) {
    // The trace number is twice the kind plus one for OK: Font with OK gives 1, Color with Esc
    // gives 2 and Message with OK gives 9.
    SCOPED_TRACE(static_cast<int>(c.raised) * 2 + c.ok);
    // Each case has its own flags, captured by reference, so its thread must have ended before the
    // loop goes on. The wait for `done` at the end of the body ensures that.
    std::atomic<bool> done{false}, answered{false}, accepted{false};
    RunOnThread(
        [&] {
          Window w(WindowKind::Dialog, "Apariencia");
          SizeWindow(w, 120, 40);
          int elegir = AddPlaced(w, ControlType::Button, "?Elegir", 4, 4, 60, 14, "&Elegir");
          w.Open();
          while (auto e = w.Accept()) {
            if (e->code == ev::CloseWindow) w.Close();
            if (e->code != ev::Accepted || e->control != elegir) continue;
            if (c.raised == Raised::Message) {
              // Any answer other than Ok counts as not accepted, which makes the message
              // comparable with the dialogs' `accepted`.
              accepted = Message("¿Guarda la tipografía elegida?", "Aviso", kIconQuestion,
                                 button::Ok | button::Cancel, button::Ok) == button::Ok;
            } else {
              DialogRequest r;
              r.kind = c.raised == Raised::Font     ? DialogKind::Font
                       : c.raised == Raised::Color  ? DialogKind::Color
                       : c.raised == Raised::Folder ? DialogKind::Folder
                                                    : DialogKind::PrinterSetup;
              // The request names the window whose button was pressed, the one holding its input
              // while the dialog is up.
              r.window = w.Id();
              r.path = QDir::tempPath().toStdString();
              accepted = AskDialog(r).accepted;
            }
            // Set before the window is closed, so the one-second wait below measures the answer
            // and not the closing of the window that asked.
            answered = true;
            w.Close();
          }
        },
        done);
    int w = WaitWindow("Apariencia");
    ASSERT_NE(w, 0);
    Activate(w);
    QTest::mouseClick(Widget<QPushButton>(w, "?Elegir"), Qt::LeftButton);
    QPointer<QWidget> raised;  // deleted once closed
    QWidget* ok = nullptr;
    // A message is a window of the library's own, found by its title and its control names; the
    // others are Qt dialogs, found by type.
    if (c.raised == Raised::Message) {
      int message = WaitWindow("Aviso");
      ASSERT_NE(message, 0);
      raised = Server().WindowWidget(message);
      ok = Widget<QPushButton>(message, "?Boton1");
    } else {
      raised = OpenDialog<QDialog>(*this);
      ASSERT_NE(raised, nullptr);
      // The button is recognised by its role and not by its text, which changes with the language.
      // It is looked for in the Esc cases too, and must be there.
      for (auto* box : raised->findChildren<QDialogButtonBox*>())
        for (QAbstractButton* b : box->buttons())
          if (box->buttonRole(b) == QDialogButtonBox::AcceptRole && b->isVisible()) ok = b;
    }
    ASSERT_NE(ok, nullptr);
    // Shown and taking input, as the user sees it before answering.
    ASSERT_TRUE(Until([&] {
      QWidget* r = raised.data();
      return r != nullptr && r->isVisible() && r->isEnabled();
    }));
    if (c.ok) {
      QTest::mouseClick(ok, Qt::LeftButton);
    } else {
      QWidget* r = raised.data();
      ASSERT_NE(r, nullptr);
      // The key goes to the widget that holds the focus, as a real key press would, or to the
      // dialog itself when none of its widgets has it.
      QTest::keyClick(r->focusWidget() ? r->focusWidget() : r, Qt::Key_Escape);
    }
    // The bound of 1000 ms is the point of the test: a dialog that waited for the hold on the
    // window's input to run out would miss it. A dialog already deleted counts as gone, just like
    // a hidden one.
    ASSERT_TRUE(Until(
        [&] {
          QWidget* r = raised.data();
          return answered && (r == nullptr || r->isHidden());
        },
        1000));
    EXPECT_EQ(accepted, c.ok);
    ASSERT_TRUE(WaitClosed(w));
    ASSERT_TRUE(Until([&] { return done.load(); }));
  }
  // The frame is closed only after the last case, so its timer was active through all of them.
  Server().WindowWidget(frame)->close();
  ASSERT_TRUE(Until([&] { return frame_done.load(); }));
}

// Qt's own dialogs speak Spanish once the program has loaded Qt's translations at its start.
TEST_F(QtTest, QtsOwnDialogsSpeakSpanish) {
  QTranslator* espanol = InstallQtTranslations(*qApp);
  ASSERT_NE(espanol, nullptr) << "faltan las traducciones de Qt (qt6-translations-l10n)";
  struct Texto {
    const char* contexto;
    const char* ingles;
  };
  // translate gives back the source text when it finds no translation, so a result that differs
  // from the English shows that one was loaded for that context.
  for (Texto t : {Texto{"QFontDialog", "&Size"}, Texto{"QColorDialog", "&Basic colors"},
                  Texto{"QFileSystemModel", "Date Modified"}, Texto{"QPrintDialog", "Print"}}) {
    SCOPED_TRACE(t.ingles);
    EXPECT_NE(QCoreApplication::translate(t.contexto, t.ingles).toStdString(), t.ingles);
  }
  // The translator is installed on the shared application, so it is taken out again and deleted
  // here. Otherwise later tests in the same process would see Spanish texts.
  QCoreApplication::removeTranslator(espanol);
  delete espanol;
}

TEST_F(QtTest, AnImageOfAnOpenWindowIsWritten) {
  QTemporaryDir dir;
  std::string jpg = dir.filePath("pantalla.jpg").toStdString();
  // Each flag starts at the opposite of what is expected, so a call that was never reached cannot
  // pass for the right answer.
  std::atomic<bool> done{false}, open_saved{false}, closed_saved{true};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Soporte");
        SizeWindow(w, 100, 50);
        w.Add(ControlType::Prompt, "?Texto", "Pantalla de prueba");
        w.Open();
        // The thread never enters Accept here, so the flush is what sends the window's contents
        // before its image is asked for.
        w.Flush();
        open_saved = SaveWindowImage(w.Id(), jpg, 80);
        // The number is kept before closing so that the second request names a window which has
        // just been closed.
        int id = w.Id();
        w.Close();
        // A path of its own, so the check that no file exists cannot be confused by the first
        // image.
        closed_saved = SaveWindowImage(id, jpg + ".png");
      },
      done);
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_TRUE(open_saved);
  QImage image(QString::fromStdString(jpg));
  EXPECT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 50);
  EXPECT_FALSE(closed_saved);  // a window that is not open has no image, and nothing is written
  EXPECT_FALSE(QFile::exists(QString::fromStdString(jpg + ".png")));
}

// The file dialogs as code outside the Qt library asks for them: the Qt dialog opens where it
// was told, with the title and types given, and its answer comes back as a path.
TEST_F(QtTest, FileDialogsThroughTheBackEnd) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  // The folder has to exist beforehand, since the user's choice below is made by going into it.
  ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Respaldos")));
  std::atomic<bool> done{false};
  std::optional<std::string> saved, folder, cancelled;
  RunOnThread(
      [&] {
        rt::FileDialog d;
        d.kind = rt::FileDialog::Save;
        d.title = "Guardar como";
        // For saving, the start is a whole path: its folder is where the dialog opens and its last
        // part is the name offered. No such file exists in the new folder, so accepting raises no
        // question about overwriting.
        d.start = dir.filePath("Libro.pdf").toStdString();
        d.filter = "PDF|*.pdf";
        saved = ChooseFile(0, d);
        // Clears the title and filter of the save request, which would otherwise carry over to the
        // folder dialog.
        d = {};
        d.kind = rt::FileDialog::Folder;
        d.start = dir.path().toStdString();
        folder = ChooseFile(0, d);
        cancelled = ChooseFile(0, d);
      },
      done);
  auto* files = OpenDialog<QFileDialog>(*this);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->windowTitle().toStdString(), "Guardar como");
  EXPECT_EQ(files->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_EQ(files->nameFilters().join(";;").toStdString(), "PDF (*.pdf)");
  EXPECT_EQ(files->directory().absolutePath(), QDir(dir.path()).absolutePath());
  // Called through QDialog because the file dialog's own accept is protected. Nothing is typed, so
  // the path that comes back must be the start path.
  static_cast<QDialog*>(files)->accept();  // the name it offers
  ASSERT_TRUE(Until([&] { return saved.has_value(); }));
  files = OpenDialog<QFileDialog>(*this);
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(files->fileMode(), QFileDialog::Directory);
  files->setDirectory(dir.filePath("Respaldos"));  // the user goes into it and chooses it
  static_cast<QDialog*>(files)->accept();
  ASSERT_TRUE(Until([&] { return folder.has_value(); }));
  files = OpenDialog<QFileDialog>(*this);
  ASSERT_NE(files, nullptr);
  files->reject();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_EQ(*saved, dir.filePath("Libro.pdf").toStdString());
  EXPECT_EQ(*folder, dir.filePath("Respaldos").toStdString());
  // The last dialog repeats the folder request, so the empty result comes from the rejection and
  // not from a different question.
  EXPECT_FALSE(cancelled.has_value());
}

// A window's picture asked through the back end is the screen's JPEG; the headless back end's
// own pictures are images a reader opens too.
TEST_F(QtTest, APictureOfAWindowThroughTheBackEndIsAJpegAReaderOpens) {
  QTemporaryDir dir;
  std::string jpg = dir.filePath("pantalla.jpg").toStdString();
  std::atomic<bool> done{false}, saved{false};
  RunOnThread(
      [&] {
        Window w(WindowKind::Dialog, "Soporte");
        SizeWindow(w, 100, 50);
        w.Add(ControlType::Prompt, "?Texto", "Pantalla de prueba");
        w.Open();
        w.Flush();
        saved = rt::SaveWindowImage(w.Id(), jpg, 50);
        w.Close();
      },
      done);
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_TRUE(saved);
  // The reader recognises the format from the file's contents, so an image of another kind under a
  // .jpg name would not pass.
  QImageReader reader(QString::fromStdString(jpg));
  EXPECT_EQ(reader.format(), QByteArray("jpeg"));
  QImage image = reader.read();
  ASSERT_FALSE(image.isNull());
  EXPECT_GT(image.width(), 50);
  // These pictures are written with no window involved, once in each format.
  for (bool png : {false, true}) {
    QString name = dir.filePath(png ? "sin-pantalla.png" : "sin-pantalla.jpg");
    ASSERT_TRUE(WriteHeadlessImage(name.toStdString(), png));
    QImageReader headless(name);
    EXPECT_EQ(headless.format(), QByteArray(png ? "png" : "jpeg"));
    QImage read = headless.read();
    ASSERT_FALSE(read.isNull()) << headless.errorString().toStdString();
    EXPECT_EQ(read.size(), QSize(8, 8));
    // The expected pixel is a middle grey. The tolerance of one allows for JPEG, which does not
    // keep exact values.
    EXPECT_NEAR(qGray(read.pixel(4, 4)), 128, 1);
  }
}

// The texts a dialog shows: its title, labels, buttons, group boxes and check boxes.
QStringList DialogTexts(QDialog& dialog) {
  // Hidden widgets are left out below, since a text the user cannot see should count neither for
  // nor against the translation. Texts keep their "&", so an expected text must include it.
  QStringList texts{dialog.windowTitle()};
  for (auto* l : dialog.findChildren<QLabel*>())
    if (l->isVisible()) texts << l->text();
  for (auto* b : dialog.findChildren<QAbstractButton*>())
    if (b->isVisible()) texts << b->text();
  for (auto* g : dialog.findChildren<QGroupBox*>())
    if (g->isVisible()) texts << g->title();
  return texts;
}

// The printer set-up speaks Spanish and keeps the printer chosen in it (here its printing to a
// PDF file); the preview's print dialog opens at that printer and prints there.
TEST_F(QtTest, ThePreviewPrintsToThePrinterSetUpAndTheBusyCursorShows) {
  QTranslator* espanol = InstallQtTranslations(*qApp);
  ASSERT_NE(espanol, nullptr) << "faltan las traducciones de Qt (qt6-translations-l10n)";
  QTemporaryDir folder;
  const std::string pdf = folder.filePath("impresora.pdf").toStdString();
  std::atomic<bool> done{false};
  bool set_up = false;
  core::Outcome printed;
  report::PreviewAnswer answer;
  RunOnThread(
      [&] {
        // Switched on before the set-up is asked for, so the wait cursor must still be in force
        // while the dialog is open.
        SetBusyCursor(true);
        set_up = SetUpPrinter(0);
        SetBusyCursor(false);
        report::PageSpool spool;
        report::Page page;
        page.items.push_back(report::TextItem{{500, 500, 4000, 300}, "Listado de prueba", {}});
        spool.Add(page);
        answer = report::RunPreview(spool, "Prueba");
        // Pages are printed only when the preview answered 1, and with the job it returned, so the
        // output depends on what the print dialog held.
        if (answer.result == 1) printed = report::PrintPages(spool, answer.job);
      },
      done);
  auto* setup = OpenDialog<QPrintDialog>(*this);
  ASSERT_NE(setup, nullptr);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QStringList texts = DialogTexts(*setup);
  EXPECT_TRUE(texts.contains("Configurar impresora")) << texts.join(" | ").toStdString();
  EXPECT_TRUE(texts.contains("Aceptar")) << texts.join(" | ").toStdString();
  for (const char* english :
       {"Printer", "&Name:", "P&roperties", "Cancel", "&Print", "&Options >>"})
    EXPECT_FALSE(texts.contains(english)) << english << ": " << texts.join(" | ").toStdString();
  // Printing to a file, the file's name typed in its field.
  auto* printers = setup->findChild<QComboBox*>("printers");
  ASSERT_NE(printers, nullptr);
  // Qt puts printing to a file last in this list, after whatever printers the machine has.
  printers->setCurrentIndex(printers->count() - 1);
  auto* file = setup->findChild<QLineEdit*>("filename");
  ASSERT_NE(file, nullptr);
  file->setText(QString::fromStdString(pdf));
  setup->accept();
  // The thread takes the busy cursor off only after SetUpPrinter has returned, so once the cursor
  // is gone the chosen printer can be read.
  ASSERT_TRUE(Until([] { return QApplication::overrideCursor() == nullptr; }));
  // An empty device together with a file name is how a choice of printing to a file is kept.
  EXPECT_EQ(ChosenPrinter().device, "");
  EXPECT_EQ(ChosenPrinter().file, pdf);

  int preview = WaitWindow(std::string(report::kPreviewTitle) + " - Prueba");
  ASSERT_NE(preview, 0);
  Activate(preview);
  QTest::mouseClick(Widget<QPushButton>(preview, "?Imprimir"), Qt::LeftButton);
  QPointer<QPrintDialog> print;
  // The search is by type and could still find the set-up dialog, which is a QPrintDialog too. Its
  // address is compared so that only the preview's dialog ends the wait.
  ASSERT_TRUE(Until([&] {
    auto* d = OpenDialog<QPrintDialog>(*this);
    if (d != setup) print = d;
    return print != nullptr;
  }));
  EXPECT_EQ(print->printer()->outputFileName().toStdString(), pdf);
  print->accept();
  ASSERT_TRUE(Until([&] { return done.load(); }));
  EXPECT_TRUE(set_up);
  EXPECT_EQ(answer.result, 1);
  EXPECT_EQ(answer.job.output_file, pdf);
  EXPECT_TRUE(printed) << printed.error;
  EXPECT_TRUE(QFileInfo(QString::fromStdString(pdf)).size() > 0);
  // The chosen printer is shared by the threads and outlasts the one that set it, so it is cleared
  // to keep it from reaching later tests.
  ForgetPrinter();
  QCoreApplication::removeTranslator(espanol);
  delete espanol;
}

// The paper and orientation chosen in the printer set-up are where the preview's print dialog
// starts, with one copy whatever the set-up had.
TEST_F(QtTest, ThePrintDialogStartsAtTheSetUpPaperAndOrientationWithOneCopy) {
  std::atomic<bool> done{false};
  // Atomic because the test polls it while the thread is still running; the chosen printer is read
  // only once it is set.
  std::atomic<bool> set_up{false};
  report::PreviewAnswer answer;
  RunOnThread(
      [&] {
        set_up = SetUpPrinter(0);
        report::PageSpool spool;
        // A blank page is enough: the preview only has to open, and nothing is printed.
        spool.Add(report::Page{});
        answer = report::RunPreview(spool, "Papel");
      },
      done);
  auto* setup = OpenDialog<QPrintDialog>(*this);
  ASSERT_NE(setup, nullptr);
  // The choices are set on the dialog's printer directly instead of through its fields. Three
  // copies are asked for so that the single copy expected later shows the count was not carried
  // over.
  setup->printer()->setPageSize(QPageSize(QPageSize::Letter));
  setup->printer()->setPageOrientation(QPageLayout::Landscape);
  setup->printer()->setCopyCount(3);
  setup->accept();
  ASSERT_TRUE(Until([&] { return set_up.load(); }));
  EXPECT_EQ(ChosenPrinter().paper, "Letter");
  EXPECT_TRUE(ChosenPrinter().landscape);

  int preview = WaitWindow(std::string(report::kPreviewTitle) + " - Papel");
  ASSERT_NE(preview, 0);
  Activate(preview);
  QTest::mouseClick(Widget<QPushButton>(preview, "?Imprimir"), Qt::LeftButton);
  QPointer<QPrintDialog> print;
  // The set-up dialog has the same type, so it is told apart by address, and the wait goes on
  // until another one shows.
  ASSERT_TRUE(Until([&] {
    auto* d = OpenDialog<QPrintDialog>(*this);
    if (d != setup) print = d;
    return print != nullptr;
  }));
  EXPECT_EQ(print->printer()->pageLayout().pageSize().id(), QPageSize::Letter);
  EXPECT_EQ(print->printer()->pageLayout().orientation(), QPageLayout::Landscape);
  EXPECT_EQ(print->printer()->copyCount(), 1);
  // The images are taken only when the variable is set and not empty; the checks of this test do
  // not depend on them.
  if (const char* folder = std::getenv("MERIX_CAPTURAS"); folder && *folder) {
    // The dialog, and its properties with the paper and orientation offered.
    const QString to = QString::fromUtf8(folder);
    print->grab().save(to + "/dialogo-imprimir.png");
    if (auto* properties = print->findChild<QPushButton*>("properties")) {
      QTimer poll;  // the properties run a loop of their own: looked at from inside it
      QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
          auto* d = qobject_cast<QDialog*>(w);
          // The print dialog is visible as well, so it is skipped and only the properties opened
          // from it are taken.
          if (!d || d == print || !d->isVisible()) continue;
          d->grab().save(to + "/dialogo-imprimir-propiedades.png");
          // Rejecting the dialog ends its inner loop, and stopping the timer is what the wait
          // below looks for.
          d->reject();
          poll.stop();
        }
      });
      poll.start(50);
      // The click is queued and not made here, so it happens once Until turns the event loop, and
      // the dialog's own loop then runs inside that wait.
      QTimer::singleShot(0, properties, &QPushButton::click);
      Until([&] { return !poll.isActive(); });
    }
  }
  print->reject();  // the preview stays
  QTest::mouseClick(Widget<QPushButton>(preview, "?Cerrar"), Qt::LeftButton);
  ASSERT_TRUE(Until([&] { return done.load(); }));
  // Cancelling the print dialog gives the preview no answer; closing the preview afterwards does,
  // and that answer is 0.
  EXPECT_EQ(answer.result, 0);
  ForgetPrinter();
}

}  // namespace
}  // namespace merix::rt::qt
