// The Windows version rules over a table: each row is what the platform
// answers (records, registry) and the exact line it must give, plus which
// questions the rules may ask and that an opened hot-fix key is closed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "report/WindowsVersion.h"

namespace vorlix {
namespace {

using namespace std::string_literals;

// What the platform answers, and what the rules asked of it.
struct TAnswers {
  // Nothing here means the extended query is refused, which sends the rules on to the basic one.
  std::optional<TVersionRecord> extended;
  std::optional<TVersionRecord> basic;
  std::optional<std::string> productType;  // nothing: key or value missing
  // Decides whether OpenHotfixKey succeeds; false plays a key that is not there.
  bool hotfixKey = false;
};

// Answers from a fixed TAnswers and counts what the rules ask. The counters are never reset, so
// each test builds its own source and reads them after a single call of GetWindowsVersionText.
class TTableSource final : public TVersionSource {
 public:
  explicit TTableSource(TAnswers answers) : answers_(std::move(answers)) {}

  std::optional<TVersionRecord> QueryExtended() override {
    ++extendedQueries;
    return answers_.extended;
  }
  std::optional<TVersionRecord> QueryBasic() override {
    ++basicQueries;
    return answers_.basic;
  }
  // Hands out the stored value even when it exceeds `maxBytes`, so the rules'
  // own limit is what the table checks.
  std::optional<std::string> ReadProductType(std::size_t maxBytes) override {
    ++productTypeReads;
    askedMaxBytes = maxBytes;
    return answers_.productType;
  }
  bool OpenHotfixKey() override {
    ++hotfixOpens;
    // An open that fails leaves the flag false, so a close after it is reported just like a close
    // without any open.
    hotfixOpen = answers_.hotfixKey;
    return hotfixOpen;
  }
  void CloseHotfixKey() override {
    ++hotfixCloses;
    // The flag is cleared below, so a second close of the same key fails here too. The failure is
    // charged to whichever test is running, even one that looks only at the line.
    EXPECT_TRUE(hotfixOpen) << "closed a key that was not open";
    hotfixOpen = false;
  }

  int extendedQueries = 0;
  int basicQueries = 0;
  int productTypeReads = 0;
  std::size_t askedMaxBytes = 0;
  int hotfixOpens = 0;
  int hotfixCloses = 0;
  bool hotfixOpen = false;

 private:
  TAnswers answers_;
};

// The platform comes first here but fourth in TVersionRecord, and all four leading numbers have
// the same type, so a mix-up would compile. The zero defaults for suite and product type are what
// basic records carry.
TVersionRecord Record(std::uint32_t platform, std::uint32_t major, std::uint32_t minor,
                      std::uint32_t build, std::string servicePack, std::uint16_t suite = 0,
                      std::uint8_t productType = 0) {
  return TVersionRecord{major, minor, build, platform, std::move(servicePack), suite, productType};
}

// Records of the three families; NtBasic leaves the extended fields out.
TVersionRecord Win32s() { return Record(0, 3, 11, 0, ""); }
// The build has bits set in both halves, yet no expected line of this family shows a build number;
// a rule that printed it would fail these rows.
TVersionRecord Win9x(std::uint32_t minor, std::string sp) {
  return Record(1, 4, minor, 0x040A08AE, std::move(sp));
}
// The type comes before the suite, the reverse of Record, so that most rows can leave the suite
// out. Keep the swap in the call below: both are integers and the compiler would accept them the
// wrong way round.
TVersionRecord Nt(std::uint32_t major, std::uint32_t minor, std::uint32_t build, std::string sp,
                  std::uint8_t type, std::uint16_t suite = 0) {
  return Record(2, major, minor, build, std::move(sp), suite, type);
}
TVersionRecord NtBasic(std::uint32_t major, std::uint32_t minor, std::uint32_t build,
                       std::string sp) {
  return Record(2, major, minor, build, std::move(sp));
}

// ProductType is filled with "WinNT" although the rules must not read it when an extended record
// exists. The server rows would turn into workstations if the registry value won over the record.
TAnswers Extended(TVersionRecord record, bool hotfixKey = false) {
  return TAnswers{record, std::nullopt, "WinNT", hotfixKey};
}
// The extended query is refused, so the rules have to fall back to this record and, for platform
// 2, to the given ProductType.
TAnswers Basic(TVersionRecord record, std::optional<std::string> productType,
               bool hotfixKey = false) {
  return TAnswers{std::nullopt, record, std::move(productType), hotfixKey};
}

struct TVersionRow {
  const char* name;
  TAnswers answers;
  std::string expected;
  // Compared for equality, so a row with 1 also fails when the key is not asked for at all. Left
  // at 0, the row demands that the key stays untouched.
  int hotfixOpens = 0;  // how often the rules may ask for the hot-fix key
};

// Has no leading blank because the two record kinds join it differently: extended rows put a blank
// before it, while basic rows expect "4.0Service Pack 5" run together.
const std::string kNt4Sp5 = "Service Pack 5 (Build 1381)";

// Blanks count, as the lines are compared exactly: an empty service pack leaves two before "(Build
// 2600)" in the extended rows, and "Microsoft Windows 95 " ends in one. The build is cut to its
// low 16 bits, so 0x7FFF0A28 shows as 0x0A28, which is 2600. Among the version 5.2 servers, suite
// 0x0082 gives Datacenter though it also holds the Enterprise bit 0x0002, and Web needs exactly
// 0x0400, since 0x0410 falls through to Standard. Versions without a product name start directly
// with the edition, or with the service pack if that is missing too.
const TVersionRow kVersionRows[] = {
    // Failure and the families without an edition.
    {"BothQueriesRefused", TAnswers{}, "Fehler bei der Ermittlung der Windows-Version"},
    {"Win32s", Extended(Win32s()), "Microsoft Win32s"},
    {"Win32sFromBasicRecord", Basic(Win32s(), "WinNT"), "Microsoft Win32s"},
    {"Windows95", Extended(Win9x(0, "")), "Microsoft Windows 95 "},
    {"Windows95OsrC", Extended(Win9x(0, "C")), "Microsoft Windows 95 OSR2 "},
    {"Windows95OsrB", Extended(Win9x(0, "B")), "Microsoft Windows 95 OSR2 "},
    {"Windows95BlankFirst", Extended(Win9x(0, " C")), "Microsoft Windows 95 "},
    {"Windows95SmallC", Extended(Win9x(0, "c")), "Microsoft Windows 95 "},
    {"Windows98", Extended(Win9x(10, "")), "Microsoft Windows 98 "},
    {"Windows98Se", Extended(Win9x(10, "A")), "Microsoft Windows 98 SE "},
    {"Windows98BlankFirst", Extended(Win9x(10, " A ")), "Microsoft Windows 98 "},
    {"Windows98FromBasicRecord", Basic(Win9x(10, "A"), "WinNT"), "Microsoft Windows 98 SE "},
    {"WindowsMe", Extended(Win9x(90, " ")), "Microsoft Windows Millennium Edition"},
    {"Windows9xOtherVersion", Extended(Win9x(5, "C")), ""},
    {"UnknownPlatform", Extended(Record(3, 5, 1, 2600, "SP", 0, 1)), ""},
    // NT family, extended record: product name, edition, service pack, build.
    {"XpHome", Extended(Nt(5, 1, 2600, "Service Pack 2", 1, 0x0300)),
     "Microsoft Windows XP Home Edition Service Pack 2 (Build 2600)"},
    {"XpProfessionalTwoBlanks", Extended(Nt(5, 1, 2600, "", 1, 0x0100)),
     "Microsoft Windows XP Professional  (Build 2600)"},
    {"NoProductNameFor61", Extended(Nt(6, 1, 7601, "Service Pack 1", 1)),
     "Professional Service Pack 1 (Build 7601)"},
    {"HomeOn60", Extended(Nt(6, 0, 6002, "Service Pack 2", 1, 0x0200)),
     "Home Edition Service Pack 2 (Build 6002)"},
    {"Windows2000Professional", Extended(Nt(5, 0, 2195, "Service Pack 4", 1)),
     "Microsoft Windows 2000 Professional Service Pack 4 (Build 2195)"},
    {"Nt351WorkstationIsProfessional", Extended(Nt(3, 51, 1057, "Service Pack 5", 1)),
     "Microsoft Windows NT Professional Service Pack 5 (Build 1057)"},
    {"Nt4Workstation", Extended(Nt(4, 0, 1381, "Service Pack 5", 1, 0x0200)),
     "Microsoft Windows NT Workstation 4.0 " + kNt4Sp5},
    {"ProductType2On50", Extended(Nt(5, 0, 2195, "Service Pack 4", 2)),
     "Microsoft Windows 2000 Service Pack 4 (Build 2195)"},
    {"Server2003Datacenter", Extended(Nt(5, 2, 3790, "Service Pack 1", 3, 0x0082)),
     "Microsoft Windows Server 2003 family, Datacenter Edition Service Pack 1 (Build 3790)"},
    {"Server2003Enterprise", Extended(Nt(5, 2, 3790, "", 3, 0x0002)),
     "Microsoft Windows Server 2003 family, Enterprise Edition  (Build 3790)"},
    {"Server2003Web", Extended(Nt(5, 2, 3790, "", 3, 0x0400)),
     "Microsoft Windows Server 2003 family, Web Edition  (Build 3790)"},
    {"Server2003WebBitAmongOthers", Extended(Nt(5, 2, 3790, "", 3, 0x0410)),
     "Microsoft Windows Server 2003 family, Standard Edition  (Build 3790)"},
    {"Server2003Standard", Extended(Nt(5, 2, 3790, "", 3, 0)),
     "Microsoft Windows Server 2003 family, Standard Edition  (Build 3790)"},
    {"Server2000Datacenter", Extended(Nt(5, 0, 2195, "Service Pack 4", 3, 0x0082)),
     "Microsoft Windows 2000 Datacenter Server Service Pack 4 (Build 2195)"},
    {"Server2000Advanced", Extended(Nt(5, 0, 2195, "Service Pack 4", 3, 0x0002)),
     "Microsoft Windows 2000 Advanced Server Service Pack 4 (Build 2195)"},
    {"Server2000", Extended(Nt(5, 0, 2195, "Service Pack 4", 3, 0x0010)),
     "Microsoft Windows 2000 Server Service Pack 4 (Build 2195)"},
    {"Nt4ServerEnterprise", Extended(Nt(4, 0, 1381, "Service Pack 5", 3, 0x0002)),
     "Microsoft Windows NT Server 4.0, Enterprise Edition " + kNt4Sp5},
    {"Nt4Server", Extended(Nt(4, 0, 1381, "Service Pack 5", 3, 0x0080)),
     "Microsoft Windows NT Server 4.0 " + kNt4Sp5},
    {"ServerOn60IsServer40", Extended(Nt(6, 0, 6001, "Service Pack 1", 3)),
     "Server 4.0 Service Pack 1 (Build 6001)"},
    {"NoEditionOn60", Extended(Nt(6, 0, 6001, "Service Pack 1", 2)), "Service Pack 1 (Build 6001)"},
    {"BuildLow16Bits", Extended(Nt(5, 1, 0x7FFF0A28, "Service Pack 3", 1)),
     "Microsoft Windows XP Professional Service Pack 3 (Build 2600)"},
    {"BuildTopOfLow16Bits", Extended(Nt(5, 1, 0xFFFFFFFF, "", 1)),
     "Microsoft Windows XP Professional  (Build 65535)"},
    // Service Pack 6 on NT 4.0 and the Q246009 hot-fix key.
    {"Nt4Sp6aWithHotfixKey", Extended(Nt(4, 0, 1381, "Service Pack 6", 1), true),
     "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)", 1},
    {"Nt4Sp6WithoutHotfixKey", Extended(Nt(4, 0, 1381, "Service Pack 6", 1), false),
     "Microsoft Windows NT Workstation 4.0 Service Pack 6 (Build 1381)", 1},
    {"Nt4Sp6OtherCaseWithKey", Extended(Nt(4, 0, 1381, "SERVICE PACK 6", 1), true),
     "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)", 1},
    {"Nt4Sp6OtherCaseWithoutKey", Extended(Nt(4, 0, 1381, "service pack 6", 1), false),
     "Microsoft Windows NT Workstation 4.0 service pack 6 (Build 1381)", 1},
    {"Nt4Sp6aTextNotAsked", Extended(Nt(4, 0, 1381, "Service Pack 6a", 1), true),
     "Microsoft Windows NT Workstation 4.0 Service Pack 6a (Build 1381)"},
    {"Sp6OnOtherMajorNotAsked", Extended(Nt(5, 0, 2195, "Service Pack 6", 1), true),
     "Microsoft Windows 2000 Professional Service Pack 6 (Build 2195)"},
    // NT family, basic record: the edition comes from ProductType.
    {"BasicLanmanNt", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "LanmanNT"),
     "Microsoft Windows NT Server 4.0" + kNt4Sp5},
    {"BasicWinNt", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "WinNT"),
     "Microsoft Windows NT Workstation 4.0" + kNt4Sp5},
    {"BasicWinNtSmallLetters", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "winnt"),
     "Microsoft Windows NT Workstation 4.0" + kNt4Sp5},
    {"BasicServerNt", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "ServerNT"),
     "Microsoft Windows NT Advanced Server 4.0" + kNt4Sp5},
    {"BasicUnknownType", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "WinNTX"),
     "Microsoft Windows NT 4.0" + kNt4Sp5},
    {"BasicNoProductType", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), std::nullopt),
     "Microsoft Windows NT 4.0" + kNt4Sp5},
    {"BasicValueEndsAtZero", Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "WinNT\0junk"s),
     "Microsoft Windows NT Workstation 4.0" + kNt4Sp5},
    {"BasicValueOf80Bytes",
     Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "WinNT" + std::string(75, '\0')),
     "Microsoft Windows NT Workstation 4.0" + kNt4Sp5},
    {"BasicValueOver80Bytes",
     Basic(NtBasic(4, 0, 1381, "Service Pack 5"), "WinNT" + std::string(76, '\0')),
     "Microsoft Windows NT 4.0" + kNt4Sp5},
    {"BasicVersion351", Basic(NtBasic(3, 51, 1057, "Service Pack 5"), "WINNT"),
     "Microsoft Windows NT Workstation 3.51Service Pack 5 (Build 1057)"},
    {"BasicWindows2000", Basic(NtBasic(5, 0, 2195, "Service Pack 4"), "LanmanNT"),
     "Microsoft Windows 2000 Server 5.0Service Pack 4 (Build 2195)"},
    {"BasicNoProductNameFor61", Basic(NtBasic(6, 1, 0x12341DB1, ""), "WinNT"),
     "Workstation 6.1 (Build 7601)"},
    {"BasicSp6aWithHotfixKey", Basic(NtBasic(4, 0, 1381, "Service Pack 6"), "WinNT", true),
     "Microsoft Windows NT Workstation 4.0Service Pack 6a (Build 1381)", 1},
    {"BasicSp6WithoutHotfixKey", Basic(NtBasic(4, 0, 1381, "Service Pack 6"), "WinNT", false),
     "Microsoft Windows NT Workstation 4.0Service Pack 6 (Build 1381)", 1},
};

// Without this, a failing row would be printed as the bytes of the whole struct instead of its
// name.
void PrintTo(const TVersionRow& row, std::ostream* os) { *os << row.name; }

class VersionTable : public ::testing::TestWithParam<TVersionRow> {};

TEST_P(VersionTable, GivesTheLine) {
  // The row lives in the parameter that GoogleTest holds, so a reference is enough; the source
  // takes its own copy of the answers.
  const TVersionRow& row = GetParam();
  TTableSource source(row.answers);
  EXPECT_EQ(GetWindowsVersionText(source), row.expected);
}

TEST_P(VersionTable, AsksOnlyWhatTheRulesNeedAndClosesTheKey) {
  const TVersionRow& row = GetParam();
  TTableSource source(row.answers);
  // The returned line is ignored because GivesTheLine compares it; this run matters for the
  // counters it leaves behind.
  GetWindowsVersionText(source);
  const bool extended = row.answers.extended.has_value();
  // True just for a platform 2 record that came from the basic query. The test for a value must
  // precede the access, as BothQueriesRefused has no record at all. Win32sFromBasicRecord and
  // Windows98FromBasicRecord give false: they use the basic record but have no edition to look up.
  const bool basicNt = !extended && row.answers.basic && row.answers.basic->platformId == 2;
  EXPECT_EQ(source.extendedQueries, 1);
  // One refusal of the extended query leads to one basic query, even when that is refused as well.
  EXPECT_EQ(source.basicQueries, extended ? 0 : 1);
  EXPECT_EQ(source.productTypeReads, basicNt ? 1 : 0);
  if (basicNt) {
    // The limit is inclusive and the rules apply it again to what they receive: "WinNT" with 75
    // zero bytes makes 80 and names the Workstation, while 76 make 81 and the edition is dropped.
    EXPECT_EQ(source.askedMaxBytes, 80u);
  }
  // The key is asked for when the major version is 4 and the text equals "Service Pack 6" in any
  // case. "Service Pack 6a" and the same pack on version 5.0 do not ask.
  EXPECT_EQ(source.hotfixOpens, row.hotfixOpens);
  // A refused open must not be followed by a close. Where the key exists, closes match opens,
  // which is 0 and 0 for Sp6OnOtherMajorNotAsked and 1 and 1 for Nt4Sp6aWithHotfixKey.
  EXPECT_EQ(source.hotfixCloses, row.answers.hotfixKey ? row.hotfixOpens : 0);
  // Equal counts alone would not show the order; this makes sure that the last thing done with the
  // key was to close it.
  EXPECT_FALSE(source.hotfixOpen) << "the hot-fix key was left open";
}

// The row name becomes part of the test name, so it has to be unique in the table and made of
// letters, digits or underscores. Both tests of the suite run for every row.
INSTANTIATE_TEST_SUITE_P(Rows, VersionTable, ::testing::ValuesIn(kVersionRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorlix
