/*
 * Shows Qt's file, font, colour and printer dialogs on the UI server's thread and passes each
 * answer to a reply callback. A caller either uses AskDialog, which goes through the backend's
 * Call, or AnswerStandardDialog, which turns a UiRequest into a DialogRequest and the DialogReply
 * back into a UiReply. Both meet in StartDialog, which opens the dialog without blocking and
 * replies from its finished signal. The printer helpers translate between a QPrinter and plain
 * strings; the remaining functions write window pictures to image files and switch the wait
 * cursor.
 */
#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>

#include "runtime/ui/dialogs.h"
#include "runtime/ui/qt/colours.h"
#include "runtime/ui/qt/fonts.h"
#include "runtime/ui/qt/qt_backend.h"
#include "runtime/ui/qt/requests.h"
#include "runtime/ui/qt/ui_server.h"

namespace merix::rt::qt {
namespace {

QString QDialogText(const std::string& s) {
  return QString::fromStdString(s);
}

// Red goes in the low byte, then green, then blue, and alpha is dropped: red 255, green 128, blue
// 0 gives 255 + 128 * 256 = 33023.
Color FromQColor(const QColor& c) {
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

Font FromQFont(const QFont& f) {
  Font out;
  out.name = f.family().toStdString();
  // Qt reports -1 points for a font sized in pixels, hence the default.
  out.size = f.pointSize() > 0 ? f.pointSize() : kDefaultFontSize;
  // QFont weights do not exceed 1000, so they stay below the flag bits and the sum can be taken
  // apart again. Weight 700 with italic and underline gives 700 + 4096 + 8192 = 12988.
  out.style = static_cast<int>(f.weight()) + (f.italic() ? 0x1000 : 0) +
              (f.underline() ? 0x2000 : 0) + (f.strikeOut() ? 0x4000 : 0);
  return out;
}

// The Accept label is left to the caller, since it depends on saving or opening. open() returns at
// once, so the answer can only come through the finished signal.
void ShowFileDialog(QFileDialog* d) {
  d->setLabelText(QFileDialog::LookIn, QStringLiteral("Buscar en:"));
  d->setLabelText(QFileDialog::FileName, QStringLiteral("Nombre:"));
  d->setLabelText(QFileDialog::FileType, QStringLiteral("Tipo:"));
  d->setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
  d->open();
}

// Starts the dialog on the UI thread; `reply` gets the answer when the user closes it.
void StartDialog(UiServer& server, const DialogRequest& r, std::function<void(DialogReply)> reply) {
  QWidget* parent = r.window ? server.WindowWidget(r.window) : nullptr;
  // A dialog opened from a child widget belongs to the top-level window around it.
  if (parent) parent = parent->window();
  auto title = [&](const char* own) {
    return r.title.empty() ? QString::fromUtf8(own) : QDialogText(r.title);
  };
  switch (r.kind) {
    case DialogKind::OpenFile:
    case DialogKind::SaveFile:
    case DialogKind::Folder: {
      bool save = r.kind == DialogKind::SaveFile, folder = r.kind == DialogKind::Folder;
      auto* d = new QFileDialog(parent, title(save     ? "Guardar archivo"
                                              : folder ? "Elegir carpeta"
                                                       : "Abrir archivo"));
      d->setOption(QFileDialog::DontUseNativeDialog);  // before any other setting
      // The dialog frees itself by a deferred delete, so the raw pointer held by the finished
      // handler is still valid when the handler runs.
      d->setAttribute(Qt::WA_DeleteOnClose);
      d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
      d->setFileMode(folder ? QFileDialog::Directory
                     : save ? QFileDialog::AnyFile
                            : QFileDialog::ExistingFile);
      if (folder) d->setOption(QFileDialog::ShowDirsOnly);
      d->setLabelText(QFileDialog::Accept, QString::fromUtf8(save ? "Guardar" : "Abrir"));
      if (!r.filter.empty()) d->setNameFilter(QDialogText(QtFileFilter(r.filter)));
      if (!r.path.empty()) {
        // A folder only sets where the dialog starts; another path also preselects its file name,
        // which need not exist yet when saving.
        if (folder || QFileInfo(QDialogText(r.path)).isDir())
          d->setDirectory(QDialogText(r.path));
        else
          d->selectFile(QDialogText(r.path));
      }
      QObject::connect(d, &QFileDialog::finished, [d, reply](int result) {
        DialogReply a;
        QStringList files = d->selectedFiles();
        a.accepted = result == QDialog::Accepted && !files.isEmpty();
        if (a.accepted) a.path = files.front().toStdString();
        reply(a);
      });
      ShowFileDialog(d);
      return;
    }
    case DialogKind::Font: {
      auto* d = new QFontDialog(QtFont(r.font), parent);
      d->setOption(QFontDialog::DontUseNativeDialog);
      d->setWindowTitle(title("Fuente"));
      d->setAttribute(Qt::WA_DeleteOnClose);
      // QFont carries no colour, so the requested one is kept here and handed back unchanged.
      Color colour = r.font.color;
      QObject::connect(d, &QFontDialog::finished, [d, reply, colour](int result) {
        DialogReply a;
        a.accepted = result == QDialog::Accepted;
        // Filled in on cancel too, so the reader must look at accepted before using the font.
        a.font = FromQFont(d->selectedFont());
        a.font.color = colour;
        reply(a);
      });
      d->open();
      return;
    }
    case DialogKind::Color: {
      auto* d =
          new QColorDialog(r.color == kNoColor ? QColor(Qt::white) : ToQColor(r.color), parent);
      d->setOption(QColorDialog::DontUseNativeDialog);
      d->setWindowTitle(title("Color"));
      d->setAttribute(Qt::WA_DeleteOnClose);
      QObject::connect(d, &QColorDialog::finished, [d, reply](int result) {
        DialogReply a;
        a.accepted = result == QDialog::Accepted;
        if (a.accepted) a.color = FromQColor(d->selectedColor());
        reply(a);
      });
      d->open();
      return;
    }
    case DialogKind::PrinterSetup: {
      // QPrintDialog does not own the printer it is given. The copy of this pointer in the
      // finished handler keeps the printer alive until the dialog is gone.
      auto printer = std::make_shared<QPrinter>();
      // The printer is set up before the dialog is built on it, so that the dialog opens showing
      // these choices.
      StartPrinterAt(*printer, r.printer.printer, r.printer.file);
      StartPaperAt(*printer, r.printer.paper, r.printer.landscape);
      auto* d = new QPrintDialog(printer.get(), parent);
      d->setWindowTitle(title("Configurar impresora"));
      d->setAttribute(Qt::WA_DeleteOnClose);
      // It chooses the printer and prints nothing: its button accepts the choice.
      if (auto* box = d->findChild<QDialogButtonBox*>())
        if (QPushButton* ok = box->button(QDialogButtonBox::Ok))
          ok->setText(QStringLiteral("Aceptar"));
      QObject::connect(d, &QPrintDialog::finished, [printer, reply](int result) {
        DialogReply a;
        a.accepted = result == QDialog::Accepted;
        ReadChosenPrinter(*printer, a.printer.printer, a.printer.file);
        a.printer.paper = printer->pageLayout().pageSize().key().toStdString();
        a.printer.landscape = printer->pageLayout().orientation() == QPageLayout::Landscape;
        a.printer.copies = printer->copyCount();
        reply(a);
      });
      d->open();
      return;
    }
  }
  // Reached only when the kind matches no case; the caller still gets an answer, an empty one.
  reply({});
}

}  // namespace

std::string QtFileFilter(const std::string& filter) {
  QStringList parts = QDialogText(filter).split(QLatin1Char('|'));
  QStringList types;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    types << parts[i].trimmed() + QStringLiteral(" (") + patterns.simplified() +
                 QStringLiteral(")");
  }
  return types.join(QStringLiteral(";;")).toStdString();
}

void AnswerStandardDialog(UiServer& server, const UiRequest& request,
                          std::function<void(UiReply)> reply) {
  DialogRequest d;
  // The request reuses general fields: width holds the dialog kind and height, further down, the
  // colour. An unknown kind opens a file.
  switch (request.width) {
    case kDialogFont:
      d.kind = DialogKind::Font;
      break;
    case kDialogColor:
      d.kind = DialogKind::Color;
      break;
    case kDialogSaveFile:
      d.kind = DialogKind::SaveFile;
      break;
    case kDialogFolder:
      d.kind = DialogKind::Folder;
      break;
    case kDialogPrinterSetup:
      d.kind = DialogKind::PrinterSetup;
      d.printer.printer = request.printer;
      d.printer.file = request.file;
      d.printer.paper = request.paper;
      d.printer.landscape = request.landscape;
      break;
    default:
      d.kind = DialogKind::OpenFile;
  }
  d.window = request.window;
  d.title = request.text;
  d.font = request.font;
  d.color = request.height;
  d.path = request.file;
  d.filter = request.filter;
  // Taken out now because the reply runs after this function has returned, when the request may no
  // longer exist.
  const bool printer = request.width == kDialogPrinterSetup;
  StartDialog(server, d, [reply = std::move(reply), printer](DialogReply a) {
    UiReply r;
    r.number = a.accepted ? 1 : 0;
    r.font = a.font;
    r.x = a.color;
    r.file = a.path;
    // For the printer, file means the PDF output path, so it replaces the path set above.
    if (printer) {
      r.text = a.printer.printer;
      r.file = a.printer.file;
      r.paper = a.printer.paper;
      r.landscape = a.printer.landscape;
    }
    reply(r);
  });
}

// Returns false when the window gives no picture or the file cannot be written. Qt picks the image
// format from the path's suffix.
bool WriteWindowImage(const UiServer& server, int window, const std::string& path, int quality,
                      const std::vector<int>& over) {
  QImage image = server.Grab(window);
  if (image.isNull()) return false;
  if (!over.empty()) {
    // Each one at its place on the screen, measured from the pictured window's top left corner;
    // the painter cuts what falls outside.
    const QPoint origin = server.WindowWidget(window)->mapToGlobal(QPoint(0, 0));
    QPainter painter(&image);
    // Later windows are painted over earlier ones. With the pictured window at (100, 50), one at
    // (130, 90) is drawn at (30, 40).
    for (int w : over) {
      QWidget* widget = server.WindowWidget(w);
      if (!widget || w == window) continue;
      const QImage top = server.Grab(w);
      if (!top.isNull()) painter.drawImage(widget->mapToGlobal(QPoint(0, 0)) - origin, top);
    }
  }
  return image.save(QDialogText(path), nullptr, quality);
}

DialogReply AskDialog(const DialogRequest& request) {
  auto backend = CurrentQtBackend();
  if (!backend) return {};
  // The request is captured by value because the lambda runs on the UI server's side.
  return backend->Call<DialogReply>(
      [request](UiServer& server, std::function<void(DialogReply)> reply) {
        StartDialog(server, request, std::move(reply));
      });
}

// A file wins over a device and switches the output to PDF. With both empty the printer keeps its
// current settings.
void StartPrinterAt(QPrinter& printer, const std::string& device, const std::string& file) {
  if (!file.empty()) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QDialogText(file));
  } else if (!device.empty()) {
    printer.setPrinterName(QDialogText(device));
  }
}

void StartPaperAt(QPrinter& printer, const std::string& paper, bool landscape) {
  if (!paper.empty()) {
    const QString key = QString::fromStdString(paper);
    // Looks for the page size by its Qt key, the same text the printer dialog's reply returns. An
    // unknown key leaves the size as it was, while the orientation is set in every case.
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
      const auto size = static_cast<QPageSize::PageSizeId>(id);
      if (QPageSize::key(size) != key) continue;
      printer.setPageSize(QPageSize(size));
      break;
    }
  }
  printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// Fills one of the two outputs and leaves the other empty, so StartPrinterAt can take the pair
// back as it is.
void ReadChosenPrinter(const QPrinter& printer, std::string& device, std::string& file) {
  device.clear();
  file.clear();
  if (printer.outputFormat() == QPrinter::PdfFormat)
    file = printer.outputFileName().toStdString();
  else
    device = printer.printerName().toStdString();
}

bool SaveWindowImage(int window, const std::string& path, int quality) {
  auto backend = CurrentQtBackend();
  if (!backend) return false;
  return backend->Call<bool>(
      [window, path, quality](UiServer& server, std::function<void(bool)> reply) {
        reply(WriteWindowImage(server, window, path, quality));
      });
}

// Qt stacks override cursors, so each busy call needs its own matching call with false: after two
// with true and one with false the wait cursor still shows. A surplus false does nothing.
void SetBusyCursor(bool busy) {
  auto backend = CurrentQtBackend();
  if (!backend) return;
  backend->Queue([busy](UiServer&) {
    if (busy)
      QApplication::setOverrideCursor(Qt::WaitCursor);
    else if (QApplication::overrideCursor())
      QApplication::restoreOverrideCursor();
  });
}

}  // namespace merix::rt::qt
