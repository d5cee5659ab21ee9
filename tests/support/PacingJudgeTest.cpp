// The pacing judge against its table of cases (pacing_cases.txt, which the
// awk twin in tests/e2e/drive.sh is checked against as well): paced senders
// and every kind of late delivery pass, senders that pace too fast fail on
// the bytes the table names.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/PacingJudge.h"

namespace vorlix::test {
namespace {

struct TPacingCase {
  std::string name;
  std::string faultyBytes;  // "1,2" or "-"
  double jitterMs = 0;
  double lateMs = 0;
  std::vector<double> leastGapsMs;  // before bytes 1, 2, ...
  std::vector<double> seenGapsMs;
};

void PrintTo(const TPacingCase& row, std::ostream* os) { *os << row.name; }

std::vector<double> Numbers(const std::string& commaSeparated) {
  std::vector<double> numbers;
  std::istringstream in(commaSeparated);
  std::string item;
  while (std::getline(in, item, ',')) numbers.push_back(std::stod(item));
  return numbers;
}

std::vector<TPacingCase> ReadCases() {
  std::ifstream file(VORLIX_PACING_CASES);
  std::vector<TPacingCase> cases;
  std::string line;
  while (std::getline(file, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    TPacingCase row;
    std::string least, seen;
    fields >> row.name >> row.faultyBytes >> row.jitterMs >> row.lateMs >> least >> seen;
    row.leastGapsMs = Numbers(least);
    row.seenGapsMs = Numbers(seen);
    cases.push_back(row);
  }
  return cases;
}

// The faults as the table writes them: the byte number of each.
std::string FaultyBytes(const std::vector<std::string>& faults) {
  std::string bytes;
  for (const auto& fault : faults) {
    std::istringstream words(fault);
    std::string gap, before, byte, number;
    words >> gap >> before >> byte >> number;
    bytes += (bytes.empty() ? "" : ",") + number;
  }
  return bytes.empty() ? "-" : bytes;
}

class PacingJudgeCase : public ::testing::TestWithParam<TPacingCase> {};

TEST_P(PacingJudgeCase, NamesTheBytesThatCameTooEarly) {
  const TPacingCase& row = GetParam();
  ASSERT_EQ(row.leastGapsMs.size(), row.seenGapsMs.size());
  std::vector<double> arrivals{0};
  std::vector<double> least{0};
  for (std::size_t i = 0; i < row.seenGapsMs.size(); ++i) {
    arrivals.push_back(arrivals.back() + row.seenGapsMs[i]);
    least.push_back(row.leastGapsMs[i]);
  }
  EXPECT_EQ(FaultyBytes(PacingFaults(arrivals, least, row.jitterMs, row.lateMs)), row.faultyBytes);
}

INSTANTIATE_TEST_SUITE_P(Table, PacingJudgeCase, ::testing::ValuesIn(ReadCases()),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(PacingJudge, TheTableIsThere) { EXPECT_GE(ReadCases().size(), 23u); }

TEST(PacingJudge, FaultTextGivesTheGapAndTheLeast) {
  EXPECT_EQ(PacingFaults({0, 10, 14.5}, {0, 10, 10}, 1, 0),
            std::vector<std::string>{"gap before byte 2 is 4.5 ms, least 10 ms"});
}

// Without lateness allowed, rule (2) is the plain check of every span.
TEST(PacingJudge, LatenessAllowedOnlyAsAsked) {
  EXPECT_EQ(PacingFaults({0, 3, 13}, {0, 10, 10}, 1, 0).size(), 1u);
  EXPECT_EQ(PacingFaults({0, 3, 13}, {0, 10, 10}, 1, 7).size(), 0u);
  EXPECT_EQ(PacingFaults({0, 3, 13}, {0, 10, 10}, 1, 5).size(), 1u);
}

TEST(PacingJudge, NoGapsNoFaults) {
  EXPECT_EQ(PacingFaults({}, {}, 1), std::vector<std::string>{});
  EXPECT_EQ(PacingFaults({5}, {0}, 1), std::vector<std::string>{});
}

TEST(PacingJudge, CommandLeastGapsAreTenMillisecondsAndTheSwitch) {
  EXPECT_EQ(CommandLeastGaps(2, 10, 0), (std::vector<double>{0, 10, 10}));
  EXPECT_EQ(CommandLeastGaps(2, 10, 200), (std::vector<double>{0, 10, 10, 200}));
}

}  // namespace
}  // namespace vorlix::test
