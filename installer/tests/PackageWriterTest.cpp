// PackageWriter: the bytes it writes equal an image built by hand, the reader walks them, and a
// target it cannot seek in gets nothing.
#include "installer/package/PackageHeader.h"
#include "installer/package/PackageWriter.h"

#include "PackageTestSupport.h"

#include <gtest/gtest.h>

using namespace pkgtest;

TEST(PackageWriter, WritesTheFormatByteForByte) {
  cryptotest::TempDir dir;
  for (bool newForm : {false, true}) {
    std::string path = dir.file("w.ulm");
    {
      ofstream out(path.c_str(), ios::binary);
      // Declared after the stream, so it is destroyed first: its destructor can still finish the
      // open part while the file is open, and the file is closed before it is read back.
      PackageWriter w(out, newForm);
      std::string h = header("written", version(2, 1, 'c', 4), 12345);
      w.beginPart(PART_PACKAGE_HEADER);
      w.write(h.data(), unsigned(h.size()));
      w.endPart();
      w.writePart(PART_DESCRIPTION, "desc", 4);
      w.beginPart(PART_FILES);  // an empty part
      w.endPart();
      w.beginPart(PART_NOTE);
      w.write("left open", 9);  // finished by the destructor
    }
    // The two forms differ only in the magic number. The empty part still takes six bytes here,
    // its type and a length of zero.
    std::string expected = image({{PART_PACKAGE_HEADER, header("written", version(2, 1, 'c', 4), 12345)},
                                  {PART_DESCRIPTION, "desc"},
                                  {PART_FILES, ""},
                                  {PART_NOTE, "left open"}},
                                 newForm ? kPackageMagicNewForm : kPackageMagic);
    EXPECT_TRUE(cryptotest::readFile(path) == expected) << newForm;
    PackageFile p;
    ASSERT_TRUE(loadPackageFile(p, path.c_str()));
    EXPECT_EQ(fromRuntime(p.name), "written");
    EXPECT_EQ(fromRuntime(p.note), "left open");
    EXPECT_EQ(p.newForm, newForm);
  }
}

TEST(PackageWriter, ATargetThatCannotSeekGetsNothing) {
  ostringstream out;
  {
    PackageWriter w(out, false);
    // The failure is already there after construction. The calls below must then leave the string
    // empty, rather than write a part whose size cannot be filled in later.
    EXPECT_TRUE(w.fail());
    w.writePart(PART_DESCRIPTION, "x", 1);
    w.finish();
  }
  EXPECT_EQ(out.str().size(), 0u);
}
