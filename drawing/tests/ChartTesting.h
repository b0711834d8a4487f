// Shared pieces of the chart tests: a session without a connection, packed chart rows, and
// levels of a DBChartData filled as a finished read would fill them.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/session/Session.h"
#include "drawing/chart/ChartRecord.h"
#include "drawing/chart/DBChartData.h"
#include "message/Kinds.h"
#include "runtime/tests/ShellWord.h"

namespace chart_testing {

class OfflineSession final : public Session {};

struct Row {
  uint32_t source;
  uint32_t time;
  double value;
};

inline ob::bytes pack(std::vector<Row> const& rows) {
  ob::bytes out;
  for (Row const& r : rows) {
    ChartRecord rec = ChartRecord::make(r.source, r.time, r.value);
    out.insert(out.end(), rec.bytes, rec.bytes + CHART_RECORD_SIZE);
  }
  return out;
}

// Rows (source, time, value) of one source.
inline std::vector<Row> rowsOf(uint32_t source, std::vector<std::pair<uint32_t, double>> const& tv) {
  std::vector<Row> out;
  for (auto const& [t, v] : tv)
    out.push_back(Row{source, t, v});
  return out;
}

// A full read of the level's table: the rows in one page, then the end of the fetch.
inline void loadLevel(DBChartData* data, int level, std::vector<std::pair<uint32_t, double>> const& tv) {
  SourceRecordTable* table = data->levelRows(level);
  table->onReset();
  table->onRowsFetched(pack(rowsOf(data->sourceId(), tv)));
  table->onFetchComplete();
}

// The samples of a walk from find(t) to the end marker (at most `limit`).
inline std::vector<ChartSample> walkFrom(ChartData* data, double t, unsigned limit = 1u << 22) {
  std::vector<ChartSample> out;
  data->find(t);
  for (unsigned i = 0; i < limit; ++i) {
    ChartSample s = data->getNext();
    if (s.isEnd())
      break;
    out.push_back(s);
  }
  return out;
}

// Runs the Python script of the test data over the request lines and answers its lines; an
// empty list when python3 cannot be run.
inline std::vector<std::string> askScript(char const* script, std::vector<std::string> const& requests) {
  char path[] = "/tmp/zorv-chart-oracle-XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0)
    return {};
  std::string input;
  for (auto const& r : requests)
    input += r + "\n";
  bool written = write(fd, input.data(), input.size()) == ssize_t(input.size());
  close(fd);
  std::vector<std::string> lines;
  if (written) {
    std::string command = "python3 " + testing_shell::shellWord(std::string(ZORV_TEST_DATA) + "/" + script) +
                          " < " + testing_shell::shellWord(path);
    if (FILE* pipe = popen(command.c_str(), "r")) {
      std::string line;
      int c;
      while ((c = fgetc(pipe)) != EOF) {
        if (c == '\n') {
          lines.push_back(line);
          line.clear();
        } else {
          line += char(c);
        }
      }
      pclose(pipe);
    }
  }
  unlink(path);
  return lines;
}

}  // namespace chart_testing
