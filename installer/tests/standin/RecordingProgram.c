/* A static stand-in for the new system's "/bin/milo" and "/bin/bash" in the install tests: it
 * appends what it was started with (arguments, root, working directory, descriptors) to
 * "/record" of the root it runs in, says one line on its standard output, and exits 0. */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static void describe(char* out, size_t size, int fd) {
  struct stat status;
  size_t used = strlen(out);
  if (fstat(fd, &status) != 0)
    snprintf(out + used, size - used, "fd%d: closed\n", fd);
  else if (S_ISCHR(status.st_mode))
    snprintf(out + used, size - used, "fd%d: char %u:%u\n", fd, major(status.st_rdev), minor(status.st_rdev));
  else if (S_ISREG(status.st_mode))
    snprintf(out + used, size - used, "fd%d: file %lu\n", fd, (unsigned long)status.st_ino);
  else
    snprintf(out + used, size - used, "fd%d: other\n", fd);
}

int main(int argc, char** argv) {
  /* The descriptors are looked at before the record file takes one of them. */
  char descriptors[512] = "";
  for (int fd = 0; fd <= 3; ++fd)
    describe(descriptors, sizeof descriptors, fd);
  FILE* out = fopen("/record", "a");
  if (!out)
    return 3;
  for (int i = 0; i < argc; ++i)
    fprintf(out, "arg%d: %s\n", i, argv[i]);
  fprintf(out, "root: %s\n", access("/root-marker", F_OK) == 0 ? "new system" : "elsewhere");
  char cwd[256];
  fprintf(out, "cwd: %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  fputs(descriptors, out);
  fclose(out);
  printf("stand-in ran\n");
  return 0;
}
