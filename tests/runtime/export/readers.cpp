/*
 * Reads an exported file back with Python libraries instead of the exporter's own code, and prints
 * each table row as a JSON array on a line of its own, so that tests can compare formats as plain
 * lines. ReadBack puts the script in the temporary folder and hands it to Run, which starts a
 * program, waits for it and collects its exit status and both outputs. An assertion or parse error
 * in the script ends Python with a nonzero status and leaves the traceback in err.
 */
#include "tests/runtime/export/readers.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

extern char** environ;

namespace merix::rt::exports::testing {
namespace {

// Typed spreadsheet cells get a prefix: the number 1234.5 prints as "n:1234.50", a date as
// "d:2025-03-05". The other formats print their text as it stands. An ods cell repeated 3 times
// counts as three cells. In xml, totals name their column, so columna 3 fills row[2], the rest
// stay blank, and the label "Totales" is added here when the first column has no total.
constexpr const char* kReader = R"PY(
import sys, json
fmt, path = sys.argv[1], sys.argv[2]
def num(v): return "n:%.2f" % v
rows = []
if fmt == "xlsx":
    import openpyxl, datetime
    ws = openpyxl.load_workbook(path, read_only=True).worksheets[0]
    for r in ws.iter_rows(values_only=True):
        out = []
        for v in r:
            if v is None: out.append("")
            elif isinstance(v, datetime.datetime): out.append("d:" + v.date().isoformat())
            elif isinstance(v, (int, float)): out.append(num(v))
            else: out.append(v)
        rows.append(out)
elif fmt == "ods":
    import zipfile
    z = zipfile.ZipFile(path)
    names = z.namelist()
    assert names[0] == "mimetype", names
    info = z.getinfo("mimetype")
    assert info.compress_type == 0 and info.extra == b"", "mimetype comprimido"
    assert z.read("mimetype") == b"application/vnd.oasis.opendocument.spreadsheet"
    assert "META-INF/manifest.xml" in names
    from odf.opendocument import load
    from odf.table import Table, TableRow, TableCell
    from odf import teletype
    from odf.namespaces import OFFICENS, TABLENS
    t = load(path).getElementsByType(Table)[0]
    for tr in t.getElementsByType(TableRow):
        out = []
        for tc in tr.getElementsByType(TableCell):
            rep = int(tc.getAttrNS(TABLENS, "number-columns-repeated") or 1)
            vt = tc.getAttrNS(OFFICENS, "value-type")
            if vt == "float": v = num(float(tc.getAttrNS(OFFICENS, "value")))
            elif vt == "date": v = "d:" + tc.getAttrNS(OFFICENS, "date-value")[:10]
            elif vt is None: v = ""
            else: v = "\n".join(teletype.extractText(p) for p in tc.childNodes)
            out += [v] * rep
        rows.append(out)
elif fmt == "docx":
    import zipfile, docx
    names = zipfile.ZipFile(path).namelist()
    assert "[Content_Types].xml" in names and "_rels/.rels" in names, names
    t = docx.Document(path).tables[0]
    assert "tblHeader" in t.rows[0]._tr.xml, "sin fila de títulos repetida"
    for r in t.rows: rows.append([c.text for c in r.cells])
elif fmt == "html":
    import html5lib
    with open(path, "rb") as f:
        doc = html5lib.HTMLParser(strict=True, namespaceHTMLElements=False).parse(f)
    for tr in doc.iter("tr"):
        rows.append(["".join(c.itertext()) for c in tr if c.tag in ("td", "th")])
elif fmt == "xml":
    import xml.etree.ElementTree as ET
    root = ET.parse(path).getroot()
    assert root.tag == "exportacion"
    cols = root.find("columnas").findall("columna")
    assert [c.get("n") for c in cols] == [str(i + 1) for i in range(len(cols))]
    rows.append([c.text or "" for c in cols])
    for f in root.findall("fila"):
        vals = f.findall("valor")
        assert [v.get("columna") for v in vals] == [str(i + 1) for i in range(len(vals))]
        rows.append([v.text or "" for v in vals])
    tot = root.find("totales")
    if tot is not None:
        row = [""] * len(cols)
        for v in tot: row[int(v.get("columna")) - 1] = v.text or ""
        if row[0] == "": row[0] = "Totales"
        rows.append(row)
elif fmt == "txt":
    import csv, io
    data = open(path, "rb").read()
    assert data.endswith(b"\r\n") and b"\n" not in data.replace(b"\r\n", b""), "fin de línea"
    rows = list(csv.reader(io.StringIO(data.decode("utf-8"), newline=""), delimiter=";"))
for r in rows: print(json.dumps(r, ensure_ascii=False))
)PY";

// Reads from the current offset to the end of the file; a read error ends the loop too, with what
// came so far.
std::string Drain(int fd) {
  std::string s;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
  return s;
}

}  // namespace

// The first argument must be the program's path, as posix_spawn does not search PATH. The call
// blocks until the program ends.
ProgramRun Run(const std::vector<std::string>& args) {
  ProgramRun run;
  // Files take any amount of output while the parent waits, where a full pipe would block the
  // child. The names are arrays because mkstemp writes over the X's in place.
  char out_name[] = "/tmp/merix-run-out-XXXXXX", err_name[] = "/tmp/merix-run-err-XXXXXX";
  int out = mkstemp(out_name), err = mkstemp(err_name);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  // argv wants writable char pointers, so they point into this copy, which must stay unchanged
  // until the spawn is done.
  std::vector<std::string> copy = args;
  std::vector<char*> argv;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit code and gives -1. If the spawn itself fails, status
    // keeps its initial value.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  // The child's outputs are duplicates of these descriptors and share their offset, which now
  // stands after the last byte written. Without going back to the start, Drain would find nothing.
  lseek(out, 0, SEEK_SET);
  lseek(err, 0, SEEK_SET);
  run.out = Drain(out);
  run.err = Drain(err);
  close(out);
  close(err);
  unlink(out_name);
  unlink(err_name);
  return run;
}

ProgramRun ReadBack(const std::string& format, const std::filesystem::path& file) {
  std::filesystem::path script = std::filesystem::temp_directory_path() / "merix-lector.py";
  { std::ofstream(script.string() + ".tmp") << kReader; }
  // The stream above is a temporary closed at the end of its statement, so the text is written out
  // before the rename puts it under the final name in one step.
  std::filesystem::rename(script.string() + ".tmp", script);
  return Run({"/usr/bin/python3", script.string(), format, file.string()});
}

}  // namespace merix::rt::exports::testing
