// The program's data directory (FileTool.h), remembered in the application context; apart from
// the other file helpers, which need no context.
#include "base/Debug.h"
#include "common/app/AppContext.h"
#include "common/files/FileTool.h"
#include "common/files/PathText.h"

string dataDirectory() {
  if (appContext && !appContext->dataDirectory.empty())
    return appContext->dataDirectory;
  string dir = joinPath(getProgDir(), "data/");
  if (!createDirectory(dir))
    return dir;
  if (appContext)
    appContext->dataDirectory = dir;
  return dir;
}
