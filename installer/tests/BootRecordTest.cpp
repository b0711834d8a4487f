// The boot record and partition table of the disk preparation, written into image files by the
// mbrwrite tool and read back with sfdisk; the built-in boot code's bytes.
#include "Ext2TestSupport.h"

#include "installer/disk/BootRecord.h"

#include <cstring>

using namespace ext2test;

namespace {

// The tool as a shell word: the build folder may hold spaces.
std::string mbrwrite() {
  // Quoted before the caller appends its arguments, so it can stand first in a command line for
  // run().
  return quote(std::string(ZORV_BINARY_DIR) + "/tools/mbrwrite/mbrwrite");
}

struct TableCase {
  const char* name;
  const char* size;                     // for truncate
  std::vector<std::string> partitions;  // sfdisk --dump lines after the device name
};

class PartitionTableTest : public ::testing::TestWithParam<TableCase> {};

// mbrwrite is given only the path, so the table it writes depends on the file's size alone. sfdisk
// then judges the result independently, first by its dump and then by its own check.
TEST_P(PartitionTableTest, SfdiskReadsTheTable) {
  const TableCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("disk.img");
  // truncate makes a sparse file, so even the three-terabyte case takes hardly any disk space.
  ASSERT_EQ(run("truncate -s " + std::string(c.size) + " " + quote(image)).exitCode, 0);
  CommandResult written = run(mbrwrite() + " " + quote(image));
  ASSERT_EQ(written.exitCode, 0) << written.output;

  CommandResult dump = run(tool("sfdisk") + " --dump " + quote(image));
  ASSERT_EQ(dump.exitCode, 0) << dump.output;
  std::vector<std::string> partitions;
  // Partition lines in the dump start with the image's path, header lines do not. Cutting the path
  // off leaves "1 : start=..." and keeps the temporary folder out of the comparison.
  for (const std::string& line : lines(dump.output))
    if (line.rfind(image, 0) == 0)
      partitions.push_back(line.substr(image.size()));
  EXPECT_EQ(partitions, c.partitions) << dump.output;
  CommandResult verify = run(tool("sfdisk") + " --verify " + quote(image));
  EXPECT_EQ(verify.exitCode, 0) << verify.output;
  EXPECT_NE(verify.output.find("No errors detected."), std::string::npos) << verify.output;
}

// At 128 MiB the layout changes. One byte less leaves 262143 whole sectors, and one partition
// takes all but sector 0: 1 + 262142 = 262143. From the threshold on, partition 1 has a fixed
// 65536 sectors (32 MiB) and partition 2 takes the rest: 65537 + 196607 = 262144.
INSTANTIATE_TEST_SUITE_P(
    Sizes, PartitionTableTest,
    ::testing::Values(TableCase{"OneByteUnder128MiB",
                                "134217727",
                                {"1 : start=           1, size=      262142, type=83, bootable"}},
                      TableCase{"Exactly128MiB",
                                "134217728",
                                {"1 : start=           1, size=       65536, type=83, bootable",
                                 "2 : start=       65537, size=      196607, type=83"}},
                      // Capped at 2 TiB - 512: the data partition ends at sector 0xFFFFFFFE.
                      TableCase{"ThreeTerabytes",
                                "3000000000000",
                                {"1 : start=           1, size=       65536, type=83, bootable",
                                 "2 : start=       65537, size=  4294901758, type=83"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BootRecordTest, EntriesHoldTheirFixedBytes) {
  uint8_t sector[installer::sectorBytes] = {};
  installer::buildBootRecord(sector, 256u << 20);
  // Two entries of 16 bytes, numbers in little-endian order. The second starts at 0x00010001 =
  // 65537 and has 0x0006FFFF = 458751 sectors; together that is 524288, the sector count of 256
  // MiB.
  const uint8_t expected[32] = {0x80, 0x00, 0x02, 0x00, 0x83, 0xF1, 0xFE, 0xFE, 0x01, 0x00, 0x00,
                                0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0xF1, 0xFE, 0xFE, 0x83, 0xF1,
                                0xFE, 0xFE, 0x01, 0x00, 0x01, 0x00, 0xFF, 0xFF, 0x06, 0x00};
  EXPECT_EQ(0, std::memcmp(sector + 446, expected, sizeof expected));
  // Entries three and four, which stay empty.
  for (int i = 478; i < 510; ++i)
    EXPECT_EQ(sector[i], 0) << i;
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);
}

TEST(BootRecordTest, SignedSectorKeepsItsBootCode) {
  uint8_t sector[installer::sectorBytes];
  // A varied pattern, so that a moved or overwritten byte shows. It is not zero at 462 either, so
  // the zeros expected there must have been written.
  for (size_t i = 0; i < sizeof sector; ++i)
    sector[i] = static_cast<uint8_t>(i * 7 + 3);
  // The signature is what makes buildBootRecord keep the first 446 bytes.
  sector[510] = 0x55;
  sector[511] = 0xAA;
  uint8_t before[installer::sectorBytes];
  std::memcpy(before, sector, sizeof sector);
  installer::buildBootRecord(sector, 100u << 20);
  EXPECT_EQ(0, std::memcmp(sector, before, 446));
  EXPECT_EQ(sector[446], 0x80);
  EXPECT_EQ(sector[462], 0x00) << "a small disk has one partition; the rest of the table is cleared";
  EXPECT_EQ(0, std::memcmp(sector + 462, std::vector<uint8_t>(48).data(), 48));
}

TEST(BootRecordTest, UnsignedSectorGetsTheBuiltInCode) {
  uint8_t sector[installer::sectorBytes];
  std::memset(sector, 0xEE, sizeof sector);
  sector[511] = 0xAA;  // half a signature is none
  installer::buildBootRecord(sector, 100u << 20);
  size_t size = installer::builtinBootCodeSize();
  // Asserted, not just expected: the size is the length of the comparison below, and the code must
  // end before the table at 446.
  ASSERT_GT(size, 100u);
  ASSERT_LE(size, 446u);
  EXPECT_EQ(0, std::memcmp(sector, installerBootCode, size));
  for (size_t i = size; i < 446; ++i)
    ASSERT_EQ(sector[i], 0) << i;
  std::string code(reinterpret_cast<const char*>(installerBootCode), size);
  // The lengths 25 and 31 are one more than the visible text, so the search includes the
  // terminating NUL.
  EXPECT_NE(code.find(std::string("Missing operating system", 25)), std::string::npos);
  EXPECT_NE(code.find(std::string("Error loading operating system", 31)), std::string::npos);
  EXPECT_EQ(sector[510], 0x55);
  EXPECT_EQ(sector[511], 0xAA);
}

TEST(BootRecordTest, ToolWritesOnlyRegularFiles) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::string image = dir.file("disk.img");
  ASSERT_EQ(run("truncate -s 1M " + quote(image)).exitCode, 0);
  std::string link = dir.file("link.img");
  ASSERT_EQ(symlink(image.c_str(), link.c_str()), 0);
  // One byte short of two sectors, so there is no whole sector left for a partition after the boot
  // record.
  std::string tiny = dir.file("tiny.img");
  ASSERT_EQ(run("truncate -s 1023 " + quote(tiny)).exitCode, 0);
  for (const std::string& target : {std::string("/dev/null"), link, tiny, dir.file("missing.img")}) {
    CommandResult r = run(mbrwrite() + " " + quote(target));
    EXPECT_EQ(r.exitCode, 1) << target << ": " << r.output;
  }
  // The sparse image reads as zeros, so any boot code, entry or signature written through the link
  // would differ. The limit is needed because /dev/zero has no end.
  EXPECT_EQ(run("cmp -s " + quote(image) + " /dev/zero -n 1048576").exitCode, 0)
      << "the link's target stays untouched";
}

}  // namespace
