// Gzip: what GZip writes is read by Python's gzip module, and Gunzip reads what Python's gzip
// and zlib modules write (several members, the older sync-flushed form); damaged, truncated and
// oversized data fail with zlib's code and leave the value as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_value.h"
#include "tests/strings/python_peer.h"

namespace merix::strings {
namespace {

using testing::RandomInputs;
using testing::RunPython;

std::string Text(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; out.size() < n; ++i) out += "linea " + std::to_string(i % 977) + "\r\n";
  out.resize(n);
  return out;
}

TEST(GZip, PythonReadsWhatWeWrite) {
  std::vector<std::string> inputs = RandomInputs(60, 2000, 11);
  inputs.push_back(Text(3 << 20));
  std::vector<std::string> compressed;
  for (const std::string& input : inputs) {
    StringValue s;
    s.SetValue(input);
    ASSERT_EQ(s.GZip(6), 0);
    EXPECT_EQ(s.GZIPPED, input.empty() ? 0 : 1);
    compressed.push_back(s.GetValue());
  }
  const std::vector<std::string> read =
      RunPython("import gzip\nfor b in inputs: emit(gzip.decompress(b) if b else b'')", compressed);
  ASSERT_EQ(read.size(), inputs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) EXPECT_EQ(read[i], inputs[i]) << i;
}

TEST(GZip, OnceOnlyAndABadLevel) {
  StringValue s;
  s.SetValue(Text(1000));
  ASSERT_EQ(s.GZip(9), 0);
  const std::string once = s.GetValue();
  EXPECT_EQ(s.GZip(9), 0);
  EXPECT_EQ(s.GetValue(), once);
  ASSERT_EQ(s.Gunzip(0), 0);
  EXPECT_EQ(s.GetValue(), Text(1000));
  EXPECT_EQ(s.GZIPPED, 0);
  EXPECT_EQ(s.GZip(12), -2);  // zlib's stream error; the value stays
  EXPECT_EQ(s.GetValue(), Text(1000));
}

struct GunzipCase {
  const char* what;
  const char* python;  // a bytes expression over `b`, the text
  long result;
  std::string expanded;  // for a result of 0
};

TEST(Gunzip, WhatPythonWritesAndWhatIsDamaged) {
  const std::string text = Text(50000);
  const GunzipCase cases[] = {
      {"gzip", "gzip.compress(b)", 0, text},
      {"zlib", "zlib.compress(b)", 0, text},
      {"two members", "gzip.compress(b[:700]) + gzip.compress(b[700:])", 0, text},
      {"bytes after the last member", "gzip.compress(b) + b'\\0\\0garbage'", 0, text},
      {"sync-flushed without a trailer", "sync(b)", 0, text},
      {"truncated", "gzip.compress(b)[:-30]", -5, ""},
      {"sync-flushed, then cut", "sync(b)[:-9]", -5, ""},
      {"not compressed", "b'plain text, neither gzip nor zlib'", -3, ""},
      {"a damaged checksum", "gzip.compress(b)[:-8] + b'\\0\\0\\0\\0' + gzip.compress(b)[-4:]", -3,
       ""},
  };
  std::string script =
      "import gzip, zlib\n"
      "def sync(b):\n"
      "  c = zlib.compressobj(6, zlib.DEFLATED, 31)\n"
      "  return c.compress(b) + c.flush(zlib.Z_SYNC_FLUSH)\n"
      "b = inputs[0]\n";
  for (const GunzipCase& c : cases) script += std::string("emit(") + c.python + ")\n";
  const std::vector<std::string> data = RunPython(script, {text});
  ASSERT_EQ(data.size(), std::size(cases));
  for (std::size_t i = 0; i < data.size(); ++i) {
    const GunzipCase& c = cases[i];
    SCOPED_TRACE(c.what);
    StringValue s;
    s.SetValue(data[i]);
    s.GZIPPED = 1;
    EXPECT_EQ(s.Gunzip(0), c.result);
    EXPECT_EQ(s.GetValue(), c.result == 0 ? c.expanded : data[i]);
    EXPECT_EQ(s.GZIPPED, c.result == 0 ? 0 : 1);
  }
}

TEST(Gunzip, KeptLeadingBytesAndTheOutputLimit) {
  const std::string text = Text(200000);  // expands to far more than four times its size
  StringValue s;
  s.SetValue(text);
  ASSERT_EQ(s.GZip(6), 0);
  const std::string compressed = s.GetValue();
  s.SetValue("HEAD" + compressed);
  ASSERT_EQ(s.Gunzip(4), 0);
  EXPECT_EQ(s.GetValue(), "HEAD" + text);

  s.SetValue("ab");
  EXPECT_EQ(s.Gunzip(2), 0);  // an offset at the end: nothing to do
  EXPECT_EQ(s.GetValue(), "ab");

  StringValue::SetGunzipLimit(100000);
  s.SetValue(compressed);
  EXPECT_EQ(s.Gunzip(0), -4);
  EXPECT_EQ(s.GetValue(), compressed);
  StringValue::SetGunzipLimit(200000);  // exactly the size fits
  EXPECT_EQ(s.Gunzip(0), 0);
  EXPECT_EQ(s.GetValue(), text);
  StringValue::SetGunzipLimit(0);  // back to the default
}

}  // namespace
}  // namespace merix::strings
