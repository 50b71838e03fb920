// The page spool: each page is written to the spool's temporary file as it is added, as a flat
// record of its items (a kind byte, then numbers and length-prefixed texts), and read back from
// its offset when the output asks for it.
#include "runtime/report/page.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "runtime/settings/paths.h"

namespace merix::rt::report {

// Keeps a report's pages on disk instead of in memory. Add encodes a page into a buffer, appends
// it to the file behind its length and remembers the offset; Get seeks to that offset, loads the
// record into the same buffer and decodes it. Reading must follow the order of writing field by
// field, since the record carries no field names. Buffer, read position and file position are
// shared, so one Add or Get must finish before the next begins, even though Get is const.
// WithPageTotal stands apart and fills in the page count at output time.
struct PageSpool::File {
  std::FILE* f = nullptr;
  std::filesystem::path path;  // its folder, for messages
  std::string buffer;          // the page being written or read
  std::size_t at = 0;          // read position in buffer

  // Numbers take eight bytes in the machine's own order, which is enough because the same process
  // reads them back.
  void Int(std::int64_t v) { buffer.append(reinterpret_cast<const char*>(&v), sizeof v); }
  void Text(const std::string& s) {
    // The length goes first, so a text may hold any bytes, zeros included: "de" takes 8 + 2 = 10
    // bytes.
    Int(static_cast<std::int64_t>(s.size()));
    buffer += s;
  }
  std::int64_t ReadInt() {
    std::int64_t v = 0;
    if (at + sizeof v > buffer.size()) throw std::runtime_error("Página de informe dañada");
    // Copied rather than read through a cast pointer, because after a text of odd length the
    // position is not aligned.
    std::memcpy(&v, buffer.data() + at, sizeof v);
    at += sizeof v;
    return v;
  }
  std::string ReadText() {
    auto n = static_cast<std::size_t>(ReadInt());
    if (at + n > buffer.size()) throw std::runtime_error("Página de informe dañada");
    std::string s = buffer.substr(at, n);
    at += n;
    return s;
  }
  // The comma operator runs left to right, so the order is fixed; GetRect must read the same four
  // in turn.
  void Put(const Rect& r) { Int(r.x), Int(r.y), Int(r.width), Int(r.height); }
  Rect GetRect() {
    Rect r;
    r.x = static_cast<int>(ReadInt());
    r.y = static_cast<int>(ReadInt());
    r.width = static_cast<int>(ReadInt());
    r.height = static_cast<int>(ReadInt());
    return r;
  }
  void Put(const Font& font) {
    Text(font.name), Int(font.size), Int(font.color), Int(font.style), Int(font.charset);
  }
  // Mirrors Put(const Font&): a field added to one must be added at the same point in the other.
  Font GetFont() {
    Font font;
    font.name = ReadText();
    font.size = static_cast<int>(ReadInt());
    font.color = static_cast<Color>(ReadInt());
    font.style = static_cast<int>(ReadInt());
    font.charset = static_cast<int>(ReadInt());
    return font;
  }
};

// The spool has no name in its folder (O_TMPFILE, or a name removed at once where the file
// system cannot do without one), so a run that is killed leaves nothing behind.
PageSpool::PageSpool(std::filesystem::path folder) : file_(std::make_unique<File>()) {
  // An empty folder means the user's temporary folder.
  if (folder.empty()) folder = UserTempFolder();
  file_->path = folder;
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = (folder / "merix-paginas-XXXXXX").string();
    // mkostemp writes the chosen name over the X's, so it needs a writable string, and unlink then
    // removes that very name.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(name.c_str());
  }
  if (fd < 0 || !(file_->f = ::fdopen(fd, "w+b"))) {
    // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
    // closed here.
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("No se pudo crear el archivo temporal de las páginas en \"" +
                             PathText(folder) + "\": " + std::strerror(errno));
  }
}

PageSpool::~PageSpool() {
  // The file has no name, so closing it also frees its disk space. The handle is not null here, as
  // the constructor throws when it cannot open one.
  std::fclose(file_->f);
}

void PageSpool::Add(const Page& page) {
  File& f = *file_;
  f.buffer.clear();
  f.Int(page.width), f.Int(page.height), f.Int(static_cast<std::int64_t>(page.items.size()));
  for (const Item& item : page.items) {
    // The kind is the variant's index, and the cases in Get depend on it: 0 text, 1 line, 2 box, 3
    // image. Reordering the alternatives of Item means changing those cases too.
    f.Int(static_cast<std::int64_t>(item.index()));
    if (auto* t = std::get_if<TextItem>(&item)) {
      f.Put(t->place), f.Text(t->text), f.Put(t->font), f.Int(static_cast<int>(t->align));
    } else if (auto* l = std::get_if<LineItem>(&item)) {
      f.Int(l->x1), f.Int(l->y1), f.Int(l->x2), f.Int(l->y2), f.Int(l->width), f.Int(l->color);
    } else if (auto* b = std::get_if<BoxItem>(&item)) {
      f.Put(b->place), f.Int(b->width), f.Int(b->border), f.Int(b->fill);
    } else if (auto* i = std::get_if<ImageItem>(&item)) {
      f.Put(i->place), f.Text(i->path);
    }
  }
  // A Get may have left the position in the middle of the file. C also requires a repositioning
  // between reading and writing on the same stream.
  if (std::fseek(f.f, 0, SEEK_END) != 0) throw std::runtime_error("Archivo de páginas ilegible");
  std::int64_t offset = std::ftell(f.f);
  std::int64_t size = static_cast<std::int64_t>(f.buffer.size());
  // The length is written outside the buffer, ahead of it. A page without items has 24 bytes of
  // record plus 8 of length, so if it is the first, the next page starts at offset 32.
  if (std::fwrite(&size, sizeof size, 1, f.f) != 1 ||
      std::fwrite(f.buffer.data(), 1, f.buffer.size(), f.f) != f.buffer.size())
    throw std::runtime_error("No se pudo escribir una página del informe en \"" + PathText(f.path) +
                             "\" (¿disco lleno?)");
  // Recorded after both writes, so a page that failed gets no offset; whatever part of it reached
  // the file is never pointed to.
  offsets_.push_back(offset);
}

Page PageSpool::Get(int index) const {
  File& f = *file_;
  std::int64_t size = 0;
  // The range is tested first, so a bad index never reaches offsets_. The message counts pages
  // from 1.
  if (index < 0 || index >= Count() ||
      std::fseek(f.f, static_cast<long>(offsets_[static_cast<std::size_t>(index)]), SEEK_SET) ||
      std::fread(&size, sizeof size, 1, f.f) != 1)
    throw std::runtime_error("No existe la página " + std::to_string(index + 1));
  f.buffer.resize(static_cast<std::size_t>(size));
  if (std::fread(f.buffer.data(), 1, f.buffer.size(), f.f) != f.buffer.size())
    throw std::runtime_error("Página de informe dañada");
  // The buffer now holds a new record, so reading restarts at its beginning.
  f.at = 0;
  Page page;
  page.width = static_cast<int>(f.ReadInt());
  page.height = static_cast<int>(f.ReadInt());
  std::int64_t count = f.ReadInt();
  for (std::int64_t n = 0; n < count; ++n) {
    switch (f.ReadInt()) {
      case 0: {
        TextItem t;
        t.place = f.GetRect();
        t.text = f.ReadText();
        t.font = f.GetFont();
        t.align = static_cast<Align>(f.ReadInt());
        page.items.emplace_back(std::move(t));
        break;
      }
      case 1: {
        LineItem l;
        l.x1 = static_cast<int>(f.ReadInt());
        l.y1 = static_cast<int>(f.ReadInt());
        l.x2 = static_cast<int>(f.ReadInt());
        l.y2 = static_cast<int>(f.ReadInt());
        l.width = static_cast<int>(f.ReadInt());
        l.color = static_cast<Color>(f.ReadInt());
        page.items.emplace_back(l);
        break;
      }
      case 2: {
        BoxItem b;
        b.place = f.GetRect();
        b.width = static_cast<int>(f.ReadInt());
        b.border = static_cast<Color>(f.ReadInt());
        b.fill = static_cast<Color>(f.ReadInt());
        page.items.emplace_back(b);
        break;
      }
      case 3: {
        ImageItem i;
        i.place = f.GetRect();
        i.path = f.ReadText();
        page.items.emplace_back(std::move(i));
        break;
      }
      default:
        // An unknown kind cannot be skipped, because items carry no length of their own.
        throw std::runtime_error("Página de informe dañada");
    }
  }
  return page;
}

std::string WithPageTotal(std::string text, int total) {
  const std::string mark = kPageTotalMark, value = std::to_string(total);
  // Replaces each mark, continuing after the inserted number: with 12 pages "?PP?" becomes "12"
  // and the search resumes two characters on. A text without the mark returns unchanged.
  for (std::size_t at = text.find(mark); at != std::string::npos;
       at = text.find(mark, at + value.size()))
    text.replace(at, mark.size(), value);
  return text;
}

}  // namespace merix::rt::report
