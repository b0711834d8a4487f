// Kernel-module loading through the recording system layer.
#include "FakeSystem.h"

#include "installer/init/Modules.h"

#include <gtest/gtest.h>

using namespace installer;

namespace {

// Drives loadModule and loadModules against a FakeSystem that supplies the kernel release, the
// module files and the init_module result. The loader's calls and printed text are recorded there,
// and the tests compare them with what each situation should leave behind. The last test checks
// the lengths and end entries of the built-in module lists.
class ModulesTest : public ::testing::Test {
 protected:
  FakeSystem fake;
  // Declared after fake, so it is built once fake exists and destroyed before fake goes away.
  installer::sys::ScopedSystem scoped{fake};
};

// The list must end in a null pointer, which is not counted; without it the loop would run past
// the array.
size_t listLength(const char* const* list) {
  size_t n = 0;
  while (list[n])
    ++n;
  return n;
}

TEST_F(ModulesTest, PathIsUnderTheRunningKernelsModuleDirectory) {
  // The other tests put their files under 6.1.0-test; a different release here shows that the path
  // follows the running kernel.
  fake.release = "5.10.0-other";
  fake.files["/lib/modules/5.10.0-other/kernel/fs/fat/vfat.ko"] = "vfat image";
  fake.initModuleResult = 0;
  EXPECT_EQ(loadModule("kernel/fs/fat/vfat.ko"), 0);
  // Comparing the whole call list also fixes the order: the file is closed only after init_module
  // has run.
  EXPECT_EQ(fake.calls, (std::vector<std::string>{
                            "open /lib/modules/5.10.0-other/kernel/fs/fat/vfat.ko r",
                            "init_module vfat image params=''",
                            "close /lib/modules/5.10.0-other/kernel/fs/fat/vfat.ko",
                        }));
  EXPECT_EQ(fake.output, "");
}

TEST_F(ModulesTest, MissingFileIsSkippedSilently) {
  EXPECT_EQ(loadModule("kernel/drivers/ide/piix.ko"), -1);
  EXPECT_EQ(fake.callsStartingWith({"init_module"}).size(), 0u);
  EXPECT_EQ(fake.output, "");
}

TEST_F(ModulesTest, UnmappableFileIsReportedWithItsRelativePath) {
  struct Case {
    const char* content;
    bool unmappable;
  } cases[] = {{"image", true}, {"", false}};  // an empty file cannot be mapped either
  for (const Case& c : cases) {
    // Each row gets its own system, so output and call counts start empty; guard puts it in place
    // of the fixture's for one pass.
    FakeSystem local;
    local.files["/lib/modules/6.1.0-test/kernel/fs/fat/fat.ko"] = c.content;
    if (c.unmappable)
      local.unmappable.insert("/lib/modules/6.1.0-test/kernel/fs/fat/fat.ko");
    installer::sys::ScopedSystem guard(local);
    EXPECT_EQ(loadModule("kernel/fs/fat/fat.ko"), -1);
    EXPECT_EQ(local.output, "ERROR: could not load module kernel/fs/fat/fat.ko\n");
    EXPECT_EQ(local.callsStartingWith({"init_module"}).size(), 0u);
    // The file was opened before the mapping failed, so it still has to be closed, exactly once.
    EXPECT_EQ(local.callsStartingWith({"close"}).size(), 1u);
  }
}

TEST_F(ModulesTest, KernelRefusalIsReturnedNotReported) {
  fake.files["/lib/modules/6.1.0-test/kernel/drivers/scsi/scsi_mod.ko"] = "scsi";
  fake.initModuleResult = -1;
  EXPECT_EQ(loadModule("kernel/drivers/scsi/scsi_mod.ko"), -1);
  // The count shows that the -1 came from the kernel call, unlike a missing file, which never gets
  // that far.
  EXPECT_EQ(fake.callsStartingWith({"init_module"}).size(), 1u);
  EXPECT_EQ(fake.output, "");
}

TEST_F(ModulesTest, ListsLoadInOrderAndIgnoreFailures) {
  fake.files["/lib/modules/6.1.0-test/kernel/fs/fat/fat.ko"] = "fat";
  fake.files["/lib/modules/6.1.0-test/kernel/fs/nls/nls_iso8859-1.ko"] = "iso";
  fake.initModuleResult = -1;
  loadModules(fatModules);
  // Only fat and nls_iso8859-1 exist, so the other two show an open without an init_module. The
  // refusal of fat does not stop the list, and close calls are left out of the comparison.
  EXPECT_EQ(fake.callsStartingWith({"open", "init_module"}),
            (std::vector<std::string>{
                "open /lib/modules/6.1.0-test/kernel/fs/fat/fat.ko r",
                "init_module fat params=''",
                "open /lib/modules/6.1.0-test/kernel/fs/fat/vfat.ko r",
                "open /lib/modules/6.1.0-test/kernel/fs/nls/nls_cp437.ko r",
                "open /lib/modules/6.1.0-test/kernel/fs/nls/nls_iso8859-1.ko r",
                "init_module iso params=''",
            }));
}

TEST_F(ModulesTest, ListLengthsAndEnds) {
  // The entry checks below use the last index of each list, such as 15 for a length of 16, so
  // these counts must hold first.
  EXPECT_EQ(listLength(storageModules), 16u);
  EXPECT_EQ(listLength(usbModules), 7u);
  EXPECT_EQ(listLength(fatModules), 4u);
  EXPECT_STREQ(storageModules[0], "kernel/fs/ext2/ext2.ko");
  EXPECT_STREQ(storageModules[15], "kernel/drivers/scsi/sd_mod.ko");
  EXPECT_STREQ(usbModules[6], "kernel/drivers/usb/storage/usb-storage.ko");
  EXPECT_STREQ(fatModules[3], "kernel/fs/nls/nls_iso8859-1.ko");
  EXPECT_STREQ(startupNetworkModule, "drivers/net/atl1c.ko");
}

}  // namespace
