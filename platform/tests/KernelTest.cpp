// Threads, semaphores, events and waits; error numbers and their texts; text conversion;
// the command line, arguments and program directory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "platform/Program.h"
#include "platform/Win32.h"

namespace {

// Initial and maximum count are both 1. A semaphore has no owning thread, unlike a mutex, so a
// second thread may release what the first one took. With the count back at 1 another release
// would make 2, which is refused. Closing the handle a second time and waiting on it afterwards
// must both fail.
TEST(KernelTest, SemaphoreOfOneActsAsALockThatAnyThreadMayRelease) {
  HANDLE sem = CreateSemaphoreW(nullptr, 1, 1, nullptr);
  ASSERT_TRUE(sem);
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_OBJECT_0);
  // Starts as a value that the test does not expect, so a wait that never ran cannot pass.
  DWORD other = WAIT_FAILED;
  std::thread([&] { other = WaitForSingleObject(sem, 0); }).join();
  EXPECT_EQ(other, WAIT_TIMEOUT);  // held: a try-lock fails at once
  BOOL released = FALSE;
  std::thread([&] { released = ReleaseSemaphore(sem, 1, nullptr); }).join();
  EXPECT_TRUE(released);
  LONG previous = -1;
  EXPECT_FALSE(ReleaseSemaphore(sem, 1, &previous));  // beyond the maximum
  EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
  EXPECT_TRUE(CloseHandle(sem));
  EXPECT_FALSE(CloseHandle(sem));
  EXPECT_EQ(WaitForSingleObject(sem, 0), WAIT_FAILED);
}

TEST(KernelTest, ThreadsEndWithTheirExitCodeAndHaveTheirOwnIds) {
  // Static, because the thread procedure must be a lambda without captures to convert to a plain
  // function pointer.
  static DWORD seenId = 0;
  static DWORD exitValue = 7;
  DWORD id = 0;
  HANDLE t = CreateThread(
      nullptr, 4096,
      [](LPVOID p) -> DWORD {
        seenId = GetCurrentThreadId();
        return *static_cast<DWORD*>(p);
      },
      &exitValue, 0, &id);
  ASSERT_TRUE(t);
  // The wait must come first: only after the thread has ended are its exit code final and seenId
  // safe to read.
  EXPECT_EQ(WaitForSingleObject(t, INFINITE), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 7u);
  EXPECT_EQ(seenId, id);
  EXPECT_EQ(GetThreadId(t), id);
  EXPECT_NE(id, GetCurrentThreadId());
  CloseHandle(t);
}

TEST(KernelTest, EventsResetByThemselvesOrByHand) {
  struct Case {
    BOOL manual;
    DWORD secondWait;
  };
  // The first successful wait uses up an automatic event, so the second one times out; a manual
  // event stays set. The setting thread is joined before the wait, so a timeout of 0 is enough.
  for (Case c : {Case{TRUE, WAIT_OBJECT_0}, Case{FALSE, WAIT_TIMEOUT}}) {
    HANDLE e = CreateEventW(nullptr, c.manual, FALSE, nullptr);
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_TIMEOUT);
    std::thread([&] { SetEvent(e); }).join();
    EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(e, 0), c.secondWait);
    CloseHandle(e);
  }
}

// Each UTF-16 unit is cut down to one char, which is right for ASCII texts only. A number without
// a text gives length 0 and so an empty string.
std::string errorText(DWORD n) {
  WCHAR buffer[512];
  DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, n, 0,
                                buffer, 512, nullptr);
  std::string out;
  for (DWORD i = 0; i < length; ++i)
    out += char(buffer[i]);
  return out;
}

// The errno values share the number space with the Windows errors and must give the same words as
// strerror.
TEST(KernelTest, ErrorNumbersHaveTheSystemsTexts) {
  EXPECT_EQ(errorText(ENOENT), std::strerror(ENOENT));
  EXPECT_EQ(errorText(ECONNREFUSED), std::strerror(ECONNREFUSED));
  EXPECT_EQ(errorText(ERROR_CANNOT_FIND_WND_CLASS), "Cannot find window class");
  EXPECT_EQ(errorText(WSAHOST_NOT_FOUND), "No such host is known");
  EXPECT_EQ(errorText(999999), "");  // no text: the caller prints the number alone
  SetLastError(1407);
  std::thread([] { SetLastError(5); }).join();
  EXPECT_EQ(GetLastError(), 1407u);  // per thread
}

TEST(KernelTest, TextConvertsBetweenUtf8AndUtf16) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  };
  const Case cases[] = {
      {"", u""},
      {"A", u"A"},
      {"\xc3\xa9t\xc3\xa9", u"\u00e9t\u00e9"},
      {"\xe2\x82\xac", u"\u20ac"},
      {"\xf0\x9d\x84\x9e", u"\U0001D11E"},  // a surrogate pair: two units
  };
  for (const Case& c : cases) {
    // A length of -1 means up to and including the terminator, so the count is one more than the
    // units: 1 for the empty text, 3 for the surrogate pair. The extra unit is removed with
    // pop_back before comparing.
    int n = MultiByteToWideChar(CP_UTF8, 0, c.utf8, -1, nullptr, 0);
    ASSERT_EQ(n, int(c.utf16.size()) + 1) << c.utf8;
    std::u16string w(std::size_t(n), u'\0');
    MultiByteToWideChar(CP_UTF8, 0, c.utf8, -1, w.data(), n);
    w.pop_back();
    EXPECT_EQ(w, c.utf16);
    int m = WideCharToMultiByte(CP_UTF8, 0, c.utf16.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string back(std::size_t(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, c.utf16.c_str(), -1, back.data(), m, nullptr, nullptr);
    back.pop_back();
    EXPECT_EQ(back, c.utf8);
  }
  WCHAR bad[4];
  // With an explicit length no terminator is counted: two bytes give two units, the invalid one
  // replaced by U+FFFD. Three characters do not fit in two units, so the next call answers 0.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xff", 2, bad, 4), 2);
  EXPECT_EQ(bad[1], 0xFFFD);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", 3, bad, 2), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
}

// Kept outside the test since the entry point is a plain function and cannot capture.
std::string seenCommandLine;
// The result 5 stands for three checks at once: a set instance, a null previous instance and the
// default show command. Any miss gives 0.
int recordingWinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  seenCommandLine = commandLine;
  return instance && !previous && show == SW_SHOWDEFAULT ? 5 : 0;
}

// The program name is left out of the command line and of the argument count. Arguments with a
// space and empty ones are quoted, so their bounds survive the joining. hasArgument compares whole
// arguments, not prefixes.
TEST(KernelTest, WinMainGetsTheCommandLineAndArgumentsStayWhole) {
  char program[] = "zorv", a[] = "--connect", b[] = "host port", c[] = "";
  char* argv[] = {program, a, b, c, nullptr};
  EXPECT_EQ(platform::runWinMain(4, argv, recordingWinMain), 5);
  EXPECT_EQ(seenCommandLine, "--connect \"host port\" \"\"");
  EXPECT_TRUE(platform::hasArgument("--connect"));
  EXPECT_FALSE(platform::hasArgument("--conn"));
  EXPECT_EQ(platform::arguments().size(), 3u);
}

TEST(KernelTest, ProgramDirectoryHoldsTheExecutable) {
  std::string dir = platform::programDirectory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');
  WCHAR path[4096];
  DWORD n = GetModuleFileNameW(nullptr, path, 4096);
  ASSERT_GT(n, 0u);
  std::string p;
  for (DWORD i = 0; i < n; ++i)
    p += char(path[i]);
  EXPECT_EQ(p.substr(0, dir.size()), dir);
  // No slash may follow the directory part: the executable lies directly in it, not in a folder
  // below.
  EXPECT_EQ(p.find('/', dir.size()), std::string::npos);
  EXPECT_TRUE(LoadLibraryW(u"riched20.dll"));
  EXPECT_TRUE(LoadLibraryW(u"GDI32.DLL"));
  EXPECT_FALSE(LoadLibraryW(u"missing.dll"));
}

}  // namespace

namespace {

// An unset name keeps its percent signs, and so does a lone one. In "%%NAME%" the first sign stays
// as text and the second opens the name.
TEST(KernelTest, EnvironmentStringsExpandKnownNamesOnly) {
  setenv("ZORV_TEST_HOME", "/home/z", 1);
  unsetenv("ZORV_TEST_MISSING");
  struct Case {
    std::u16string in, out;
  };
  const Case cases[] = {
      {u"%ZORV_TEST_HOME%/data", u"/home/z/data"},
      {u"a%ZORV_TEST_MISSING%b", u"a%ZORV_TEST_MISSING%b"},
      {u"100%", u"100%"},
      {u"%%ZORV_TEST_HOME%", u"%/home/z"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    WCHAR buffer[64];
    DWORD n = ExpandEnvironmentStringsW(c.in.c_str(), buffer, 64);
    EXPECT_EQ(n, c.out.size() + 1);
    EXPECT_EQ(std::u16string(buffer), c.out);
  }
  WCHAR small[4] = {u'x', 0};
  // "/home/z" has 7 units, 8 with the terminator. The buffer of 4 must be left untouched, which
  // the x shows.
  EXPECT_EQ(ExpandEnvironmentStringsW(u"%ZORV_TEST_HOME%", small, 4), 8u);  // too small: size only
  EXPECT_EQ(small[0], u'x');
}

}  // namespace
