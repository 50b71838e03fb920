// The value to and from a BLOB field's contents: bytes of every value both ways, the BLOB's old
// contents replaced whole, and the null and empty BLOBs refused with their messages.
#include <gtest/gtest.h>

#include <string>

#include "runtime/data/blob.h"
#include "strings/string_value.h"

namespace merix::strings {
namespace {

TEST(Blob, TheValueToTheBlobAndBack) {
  std::string every;
  for (int b = 255; b >= 0; --b) every += static_cast<char>(b);
  for (const std::string& bytes : {every, std::string("x"), std::string(100000, '\0')}) {
    StringValue s;
    s.SetValue(bytes);
    rt::Blob blob;
    blob.Write(0, std::string(200000, 'o'));  // longer than the value: nothing of it stays
    EXPECT_EQ(s.ToBlob(&blob), 1);
    EXPECT_TRUE(blob.Bytes() == bytes);
    StringValue back;
    back.BASE64 = 1;
    EXPECT_EQ(back.FromBlob(&blob), 1);
    EXPECT_TRUE(back.GetValue() == bytes);
    EXPECT_EQ(back.BASE64, 0);
  }
  StringValue empty;
  rt::Blob blob;
  blob.Write(0, "old");
  EXPECT_EQ(empty.ToBlob(&blob), 1);  // an empty value empties the BLOB
  EXPECT_EQ(blob.Size(), 0u);
}

TEST(Blob, NullAndEmptyBlobsAreRefused) {
  StringValue s;
  s.SetValue("value");
  s.AddLine("a line");
  const rt::Blob empty;
  EXPECT_EQ(s.FromBlob(&empty), 0);
  EXPECT_EQ(s.Length(), 0);
  EXPECT_EQ(s.LineCount(), 1);  // the lines stay
  EXPECT_EQ(s.LASTERROR(),
            "The passed BLOB pointer was null or the BLOB did not contain any data.");
  s.SetValue("value");
  EXPECT_EQ(s.FromBlob(nullptr), 0);
  EXPECT_EQ(s.Length(), 0);
  s.SetValue("value");
  EXPECT_EQ(s.ToBlob(nullptr), 0);
  EXPECT_EQ(s.LASTERROR(), "The passed BLOB pointer was null");
  EXPECT_EQ(s.GetValue(), "value");
}

}  // namespace
}  // namespace merix::strings
