// The table engine's rules as the export relies on them: field storage, the error box's texts
// and choices, locks, appends, seeks and the upkeep of indexes, and hostile files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <thread>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/dates/date.h"
#include "platform/errors/runtime_error.h"
#include "platform/files/files.h"
#include "platform/tables/dbf_table.h"
#include "platform/tables/table_engine.h"
#include "platform/text/little_endian.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace platform;

struct SeenError {
  std::string description;
  std::string filename;
  bool canRetry;
  bool canDefault;
};

class TableEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRuntimeErrorHandler([this](const RuntimeError& e) {
      seen_.push_back({e.description, e.filename, e.canRetry, e.canDefault});
      if (retries_ > 0 && e.canRetry) {
        --retries_;
        if (onRetry_) onRetry_();
        return ErrorChoice::kRetry;
      }
      return ErrorChoice::kDefault;
    });
  }
  void TearDown() override {
    DbCloseAll();
    SetRuntimeErrorHandler({});
  }
  std::string Path(const std::string& name) const { return folder_.System() + "\\" + name; }

  // ART(10) C, MENGE N(8,2), WANN D
  void MakeArticles(const std::string& name) {
    ASSERT_TRUE(DbCreate(Path(name), {{"ART", 'C', 10, 0}, {"MENGE", 'N', 8, 2}, {"WANN", 'D', 8, 0}}));
    ASSERT_TRUE(DbUseArea(Path(name)));
  }
  void AppendArticle(const std::string& art, const Decimal& menge) {
    ASSERT_TRUE(DbAppend());
    FieldPut("ART", art);
    FieldPut("MENGE", menge);
  }
  std::vector<long> Walk() {
    std::vector<long> order;
    for (DbGoTop(); !Eof(); DbSkip()) order.push_back(RecNo());
    return order;
  }

  testing_support::TempFolder folder_;
  std::vector<SeenError> seen_;
  int retries_ = 0;
  std::function<void()> onRetry_;
};

TEST_F(TableEngine, FieldsAreStoredAsTheTableHoldsThem) {
  MakeArticles("a.dbf");
  ASSERT_TRUE(DbAppend());
  FieldPut("ART", "ABCDEFGHIJKLMN");  // cut
  FieldPut("MENGE", *Decimal::Parse("-12.255"));
  FieldPut("WANN", *Date::FromYmd(2024, 1, 31));
  DbCommit();
  EXPECT_EQ(FieldGetText("ART"), "ABCDEFGHIJ");
  EXPECT_EQ(FieldGetText("MENGE"), "  -12.26");  // half away from zero
  EXPECT_EQ(FieldGetText("WANN"), "20240131");
  ASSERT_TRUE(DbAppend());
  FieldPut("ART", "AB");  // padded
  FieldPut("MENGE", *Decimal::Parse("0.5"));
  EXPECT_EQ(FieldGetText("ART"), "AB        ");
  EXPECT_EQ(FieldGetText("MENGE"), "    0.50");
  ASSERT_TRUE(DbAppend());
  EXPECT_EQ(FieldGetNumber("MENGE"), Decimal(0));  // blank reads 0
  EXPECT_TRUE(FieldGetDate("WANN").IsEmpty());
  DbCloseArea();

  const std::string bytes = folder_.Read("a.dbf");
  ASSERT_GE(bytes.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x03);
  EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 3);  // record count kept on append
  const std::size_t hl = static_cast<unsigned char>(bytes[8]) | (static_cast<unsigned char>(bytes[9]) << 8);
  EXPECT_EQ(hl, 32u + 3 * 32 + 2);
  EXPECT_EQ(bytes.size(), hl + 3 * 27 + 1);
  EXPECT_EQ(bytes.back(), '\x1A');
  EXPECT_EQ(bytes.substr(hl, 27), " ABCDEFGHIJ  -12.2620240131");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, ANumberTooWideFillsTheFieldWithStarsAndRaisesDataWidthError) {
  MakeArticles("w.dbf");
  ASSERT_TRUE(DbAppend());
  FieldPut("MENGE", *Decimal::Parse("99999.995"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Data width error");
  EXPECT_FALSE(seen_[0].canRetry);
  EXPECT_TRUE(seen_[0].canDefault);
  EXPECT_EQ(FieldGetText("MENGE"), "********");
  EXPECT_EQ(FieldGetNumber("MENGE"), Decimal(0));
  FieldPut("MENGE", *Decimal::Parse("-9999.99"));
  EXPECT_EQ(FieldGetText("MENGE"), "-9999.99");
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(TableEngine, WritingAnUnlockedRecordRaisesLockRequired) {
  MakeArticles("l.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  DbUnlock();
  DbGoto(1);
  FieldPut("ART", "X");
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Lock required");
  EXPECT_EQ(FieldGetText("ART"), "A         ");  // Default writes nothing
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "X");
  EXPECT_EQ(seen_.size(), 1u);
  DbGoto(2);
  DbGoto(1);
  EXPECT_EQ(FieldGetText("ART"), "X         ");
  // Locking record 2 releases record 1.
  DbGoto(2);
  ASSERT_TRUE(DbRLock());
  DbGoto(1);
  FieldPut("ART", "Y");
  EXPECT_EQ(seen_.size(), 2u);
}

TEST_F(TableEngine, ARecordLockOfAnotherProgramIsRefusedAndTheAppendLockWaitedFor) {
  MakeArticles("s.dbf");
  AppendArticle("A", 1);
  DbUnlock();
  File other;
  ASSERT_TRUE(other.Open(Path("s.dbf"), OpenMode::kReadWrite));
  ASSERT_TRUE(other.Lock(kDbfLockBase + 1, 1, true, false));
  DbGoto(1);
  EXPECT_FALSE(DbRLock());
  other.Unlock(kDbfLockBase + 1, 1);
  EXPECT_TRUE(DbRLock());
  // Our lock is seen by the other program: the byte of record 1.
  EXPECT_FALSE(other.Lock(kDbfLockBase + 1, 1, true, false));
  // Appending takes the header byte only for the append itself.
  AppendArticle("B", 2);
  EXPECT_TRUE(other.Lock(kDbfLockBase, 1, true, false));
  other.Unlock(kDbfLockBase, 1);
  EXPECT_FALSE(other.Lock(kDbfLockBase + 2, 1, true, false));
  EXPECT_TRUE(other.Lock(kDbfLockBase + 1, 1, true, false));  // released by the append
}

TEST_F(TableEngine, EachAppendDatesTheHeaderWithTheClocksDay) {
  MakeArticles("d.dbf");
  struct Case {
    std::optional<Date> day;  // nothing: the clock knows no date
    unsigned char bytes[3];   // year from 1900, month, day
  };
  const Case cases[] = {
      {Date::FromYmd(2024, 1, 31), {124, 1, 31}},  {Date::FromYmd(2024, 1, 31), {124, 1, 31}},
      {Date::FromYmd(2024, 2, 1), {124, 2, 1}},    {std::nullopt, {100, 1, 1}},
      {Date::FromYmd(2024, 2, 1), {124, 2, 1}},    {Date::FromYmd(1899, 12, 31), {0, 12, 31}},
      {Date::FromYmd(2160, 3, 4), {255, 3, 4}},    {Date::FromYmd(1999, 12, 31), {99, 12, 31}},
  };
  for (const Case& c : cases) {
    LocalTime t;
    t.date = c.day.value_or(Date());
    SetClock(std::make_unique<FixedClock>(t));
    AppendArticle("A", 1);
    const std::string header = folder_.Read("d.dbf").substr(1, 3);
    EXPECT_EQ(header, std::string(reinterpret_cast<const char*>(c.bytes), 3)) << t.date.ToStoredText();
  }
  SetClock(nullptr);
}

TEST_F(TableEngine, RecordsAppendedByAnotherProgramAreCounted) {
  // A small table is read through a view of the whole file, a large one (over 8 MiB) through
  // reads and a view of its header: both count what the other program appended.
  const std::size_t hl = 32 + 3 * 32 + 2;
  const std::size_t rl = 27;
  for (const std::uint32_t records : {1u, 320000u}) {
    SCOPED_TRACE(records);
    const std::string name = 'g' + std::to_string(records) + ".dbf";
    ASSERT_TRUE(DbCreate(Path(name), {{"ART", 'C', 10, 0}, {"MENGE", 'N', 8, 2}, {"WANN", 'D', 8, 0}}));
    std::string table = folder_.Read(name).substr(0, hl);
    const std::string record = std::string(" A         ") + "    1.00" + std::string(8, ' ');
    for (std::uint32_t i = 0; i < records; ++i) table += record;
    PutU32(reinterpret_cast<unsigned char*>(table.data()) + 4, records);
    folder_.Write(name, table + "\x1a");
    ASSERT_TRUE(DbUseArea(Path(name)));
    EXPECT_EQ(RecCount(), static_cast<long>(records));
    // Another writer appends a record the Clipper way: the record first, then the header count.
    std::string grown = table + " B         " + "    2.00" + std::string(8, ' ');
    PutU32(reinterpret_cast<unsigned char*>(grown.data()) + 4, records + 1);
    File other;
    ASSERT_TRUE(other.Open(Path(name), OpenMode::kReadWrite));
    ASSERT_TRUE(other.WriteAt(hl + records * rl, grown.data() + hl + records * rl, rl));
    ASSERT_TRUE(other.WriteAt(4, grown.data() + 4, 4));
    EXPECT_EQ(RecCount(), static_cast<long>(records) + 1);
    DbGoto(static_cast<long>(records) + 1);
    EXPECT_FALSE(Eof());
    EXPECT_EQ(FieldGetText("ART"), "B         ");
    // A header count ahead of the records present never makes us read past them.
    unsigned char ahead[4];
    PutU32(ahead, records + 9);
    ASSERT_TRUE(other.WriteAt(4, ahead, 4));
    EXPECT_EQ(RecCount(), static_cast<long>(records) + 1);
    DbCloseArea();
  }
}

TEST_F(TableEngine, OpenErrorNamesTheFileAndOffersRetryAndDefault) {
  EXPECT_FALSE(DbUseArea(Path("missing.dbf")));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Open error");
  EXPECT_NE(seen_[0].filename.find("missing.dbf"), std::string::npos);
  EXPECT_TRUE(seen_[0].canRetry);
  EXPECT_TRUE(seen_[0].canDefault);
  EXPECT_EQ(DbAreaNumber("missing"), 0);
  // Retry repeats the open: here the file has appeared meanwhile.
  retries_ = 1;
  onRetry_ = [this] { ASSERT_TRUE(DbCreate(Path("later.dbf"), {{"A", 'C', 1, 0}})); };
  EXPECT_TRUE(DbUseArea(Path("later.dbf")));
  EXPECT_EQ(seen_.size(), 2u);
  EXPECT_EQ(DbAreaNumber("LATER"), 1);
  EXPECT_EQ(DbAreaNumber("Later"), 1);
}

// A name without an extension of its own gets the table's or index's: a dot in a folder's name
// or a drive's colon is no extension.
TEST_F(TableEngine, NamesWithoutAnExtensionGetTheDefaultOne) {
  const struct {
    bool index;
    std::string given;
    std::string opened;
  } cases[] = {
      {false, "plain", "plain.dbf"},          {false, "own.ext", "own.ext"},
      {false, "v1.0\\plain", "v1.0\\plain.dbf"}, {false, "v1.0\\own.x", "v1.0\\own.x"},
      {false, "dot.", "dot."},                {false, "C:plain", "C:plain.dbf"},
      {true, "plain", "plain.ntx"},           {true, "v1.0/plain", "v1.0/plain.ntx"},
      {true, "own.idx", "own.idx"},
  };
  MakeArticles("base.dbf");
  for (const auto& c : cases) {
    seen_.clear();
    const std::string given = c.given.rfind("C:", 0) == 0 ? c.given : Path(c.given);
    const std::string opened = c.given.rfind("C:", 0) == 0 ? c.opened : Path(c.opened);
    EXPECT_FALSE(c.index ? DbSetIndex(given) : DbUseArea(given)) << c.given;
    ASSERT_EQ(seen_.size(), 1u) << c.given;
    EXPECT_EQ(seen_[0].filename, opened) << c.given;
  }
}

// Aliases are looked up again and again in every spelling: each look-up answers the area open
// under that alias now, across opens and closes and many aliases alike in their bytes.
TEST_F(TableEngine, AliasesFindTheirAreasInEverySpellingAcrossOpensAndCloses) {
  const std::vector<std::string> names = {"A",  "B",  "T1",      "T2",       "T3",        "LA1000",  "LA1001",
                                          "LL1000", "AP1000", "ZEL_UM", "ABCDEFGH", "ABCDEFGHI", "ABCDEFGHJ"};
  for (const std::string& n : names) ASSERT_TRUE(DbCreate(Path(n + ".dbf"), {{"X", 'C', 1, 0}}));
  // A look-up before the open must not be remembered past it.
  EXPECT_EQ(DbAreaNumber("T2"), 0);
  std::vector<int> expected(names.size(), 0);
  auto check = [&](const char* when) {
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(std::string(when) + ": " + names[i]);
        std::string lower = names[i];
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(DbAreaNumber(names[i]), expected[i]);
        EXPECT_EQ(DbAreaNumber(lower), expected[i]);
        EXPECT_EQ(DbAreaNumber(std::string(1, ' ') + names[i] + "  "), expected[i]);
        if (expected[i] != 0) {
          ASSERT_TRUE(DbSelectArea(lower));
          EXPECT_EQ(DbSelectedArea(), expected[i]);
          EXPECT_EQ(DbAlias(), names[i]);
        }
      }
      EXPECT_EQ(DbAreaNumber("T"), 0);
      EXPECT_EQ(DbAreaNumber("ABCDEFG"), 0);
    }
  };
  check("none open");
  for (std::size_t i = 0; i < names.size(); ++i) {
    ASSERT_TRUE(DbUseArea(Path(names[i] + ".dbf")));
    expected[i] = static_cast<int>(i) + 1;
  }
  check("all open");
  // Closing frees the numbers; the next opens take the lowest free ones.
  for (std::size_t i : {2u, 5u, 9u}) {
    ASSERT_TRUE(DbSelectArea(names[i]));
    DbCloseArea();
    expected[i] = 0;
  }
  check("three closed");
  ASSERT_TRUE(DbUseArea(Path(names[9] + ".dbf")));
  expected[9] = 3;
  ASSERT_TRUE(DbUseArea(Path(names[2] + ".dbf")));
  expected[2] = 6;
  check("reopened elsewhere");
  DbCloseAll();
  std::fill(expected.begin(), expected.end(), 0);
  check("all closed");
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, SelectingAnAreaNotOpenRaisesAliasDoesNotExist) {
  EXPECT_FALSE(DbSelectArea("AP1000"));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Alias does not exist");
  EXPECT_TRUE(seen_[0].canRetry);
  EXPECT_FALSE(seen_[0].canDefault);
}

TEST_F(TableEngine, SeekWithoutIndexRaisesWorkareaNotIndexed) {
  MakeArticles("n.dbf");
  EXPECT_FALSE(DbSeek(std::string_view("A")));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Workarea not indexed");
  EXPECT_TRUE(Eof());
}

// Retry in that box asks again while the area has no controlling index, and seeks once it has
// one; leaving the box after retries leaves the seek at the end, not found.
TEST_F(TableEngine, RetryAfterWorkareaNotIndexedSeeksOnceTheAreaHasAnIndex) {
  MakeArticles("r.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("r.ntx"), "ART"));
  struct Case {
    const char* name;
    int retries;
    bool orderOnSecondRetry;  // the index becomes the controlling one at the second retry
    bool found;
    std::size_t boxes;
  };
  for (const Case& c : {Case{"retried until indexed", 3, true, true, 2}, Case{"retried, then left", 2, false, false, 3}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(DbSetOrder(0));
    seen_.clear();
    retries_ = c.retries;
    int retried = 0;
    onRetry_ = [&] {
      if (++retried == 2 && c.orderOnSecondRetry) DbSetOrder(1);
    };
    EXPECT_EQ(DbSeek(std::string_view("B")), c.found);
    EXPECT_EQ(seen_.size(), c.boxes);
    for (const SeenError& e : seen_) EXPECT_EQ(e.description, "Workarea not indexed");
    EXPECT_EQ(Eof(), !c.found);
    if (c.found) {
      EXPECT_EQ(RecNo(), 2);
    }
  }
  onRetry_ = {};
}

TEST_F(TableEngine, AnIndexHeldByAnotherProgramIsLeftOutWithoutAMessage) {
  MakeArticles("h.dbf");
  AppendArticle("A", 1);
  ASSERT_TRUE(DbCreateIndex(Path("h.ntx"), "ART"));
  File other;
  ASSERT_TRUE(other.Open(Path("h.ntx"), OpenMode::kReadWrite));
  ASSERT_TRUE(other.Lock(1000000000ULL, 1, true, false));
  EXPECT_FALSE(DbSetIndex(Path("h.ntx")));
  EXPECT_TRUE(seen_.empty());
  EXPECT_FALSE(DbSeek(std::string_view("A")));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Workarea not indexed");
}

TEST_F(TableEngine, SeeksFollowTheRules) {
  MakeArticles("k.dbf");
  AppendArticle("BETA", 3);
  AppendArticle("ALPHA", *Decimal::Parse("-0.01"));
  AppendArticle("ALPHABET", *Decimal::Parse("-12.5"));
  AppendArticle("ALPHA", 7);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("k_art.ntx"), "ART"));
  EXPECT_EQ(Walk(), (std::vector<long>{2, 4, 3, 1}));
  EXPECT_TRUE(DbSeek(std::string_view("ALPHA")));
  EXPECT_EQ(RecNo(), 2);
  EXPECT_TRUE(DbSeek(std::string_view("ALPHAB")));
  EXPECT_EQ(RecNo(), 3);
  EXPECT_TRUE(DbSeek(std::string_view("ALPHABET  ZZZ")));  // cut to the key
  EXPECT_EQ(RecNo(), 3);
  EXPECT_FALSE(DbSeek(std::string_view("alpha")));  // byte-wise
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(DbSeek(std::string_view("")));  // the top, found
  EXPECT_EQ(RecNo(), 2);
  ASSERT_TRUE(DbCreateIndex(Path("k_menge.ntx"), "MENGE"));
  EXPECT_EQ(Walk(), (std::vector<long>{3, 2, 1, 4}));
  EXPECT_TRUE(DbSeek(*Decimal::Parse("-0.005")));  // rounds to -0.01
  EXPECT_EQ(RecNo(), 2);
  EXPECT_TRUE(DbSeek(*Decimal::Parse("-12.5")));
  EXPECT_EQ(RecNo(), 3);
  EXPECT_FALSE(DbSeek(*Decimal::Parse("99999.995")));  // too wide for the key
  EXPECT_TRUE(Eof());
  EXPECT_EQ(NumericKeyBytes(*Decimal::Parse("-3.25"), 8, 2), ",,,,).*'");
  EXPECT_EQ(NumericKeyBytes(Decimal(13), 5, 0), "00013");
  EXPECT_EQ(NumericKeyBytes(*Decimal::Parse("-0.001"), 8, 2), "00000.00");
}

TEST_F(TableEngine, ChangesReachTheIndexBeforeTheNextSeek) {
  MakeArticles("c.dbf");
  // A key function of the caller's: the lower-cased article number.
  ASSERT_TRUE(DbCreateIndex(Path("c.ntx"), "lower(ART)", [] {
    std::string k = FieldGetText("ART");
    for (char& ch : k) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch;
    return k;
  }));
  AppendArticle("Xyz", 1);
  EXPECT_TRUE(DbSeek(std::string_view("xyz")));
  EXPECT_EQ(RecNo(), 1);
  for (int i = 0; i < 300; ++i) AppendArticle('A' + std::to_string(1000 + i), i);
  EXPECT_TRUE(DbSeek(std::string_view("a1150")));
  EXPECT_EQ(RecNo(), 152);
  // A changed key field moves its key.
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "ZZZ");
  EXPECT_FALSE(DbSeek(std::string_view("a1150")));
  EXPECT_TRUE(DbSeek(std::string_view("zzz")));
  EXPECT_EQ(RecNo(), 152);
  // Skipping after a change goes on from the record's new place.
  DbGoto(2);  // A1000
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "Xy");
  DbSkip();
  EXPECT_EQ(FieldGetText("ART"), "Xyz       ");
  const std::vector<long> order = Walk();
  EXPECT_EQ(order.size(), 301u);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, EachIndexFollowsTheFieldsOfItsOwnKey) {
  MakeArticles("f.dbf");
  ASSERT_TRUE(DbCreateIndex(Path("f_art.ntx"), "UPPER(ART)"));
  auto keysOf = [this](const char* index) {
    EXPECT_TRUE(DbSetIndex(Path(index)));
    std::vector<std::string> keys;
    for (DbGoTop(); !Eof(); DbSkip()) keys.push_back(FieldGetText("ART") + FieldGetText("MENGE"));
    return keys;
  };
  AppendArticle("b", 2);
  AppendArticle("a", 3);
  AppendArticle("c", 1);
  DbUnlock();
  EXPECT_EQ(keysOf("f_art.ntx"), (std::vector<std::string>{"a             3.00", "b             2.00",
                                                            "c             1.00"}));
  // A field outside the key changes nothing in the index; several changes of the key's fields
  // before the record is written move its one entry once, from where it stood.
  ASSERT_TRUE(DbSeek(std::string_view("B")));
  ASSERT_TRUE(DbRLock());
  FieldPut("WANN", *Date::FromYmd(2024, 5, 1));
  FieldPut("ART", "x");
  FieldPut("ART", "d");
  EXPECT_EQ(FieldView(1), "d         ");
  DbUnlock();
  EXPECT_EQ(keysOf("f_art.ntx"), (std::vector<std::string>{"a             3.00", "c             1.00",
                                                            "d             2.00"}));
  ASSERT_TRUE(DbSeek(std::string_view("A")));
  ASSERT_TRUE(DbRLock());
  FieldPut("MENGE", Decimal(9));
  DbUnlock();
  EXPECT_EQ(keysOf("f_art.ntx"), (std::vector<std::string>{"a             9.00", "c             1.00",
                                                            "d             2.00"}));
  EXPECT_FALSE(DbSeek(std::string_view("d")));  // the key is upper-cased
  EXPECT_TRUE(DbSeek(std::string_view("D")));
  EXPECT_EQ(RecNo(), 1);
  // An index on both fields follows a change of MENGE alone.
  ASSERT_TRUE(DbCreateIndex(Path("f_both.ntx"), "ART+STR(MENGE,8,2)"));
  ASSERT_TRUE(DbSeek(std::string_view("c")));
  ASSERT_TRUE(DbRLock());
  FieldPut("MENGE", Decimal(12));
  DbUnlock();
  EXPECT_FALSE(DbSeek(std::string_view("c             1.00")));
  EXPECT_TRUE(DbSeek(std::string_view("c            12.00")));
  EXPECT_EQ(RecNo(), 3);
  EXPECT_EQ(keysOf("f_both.ntx"), (std::vector<std::string>{"a             9.00", "c            12.00",
                                                             "d             2.00"}));
  EXPECT_TRUE(seen_.empty());
}

// An index attached again and again keeps its own key, also when the file of that name was
// built anew with another key in between.
TEST_F(TableEngine, AnIndexAttachedAgainFollowsTheKeyItsFileHoldsNow) {
  MakeArticles("w.dbf");
  AppendArticle("b", 2);
  AppendArticle("a", 3);
  AppendArticle("c", 1);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("w_num.ntx"), "MENGE"));
  ASSERT_TRUE(DbCreateIndex(Path("w_key.ntx"), "UPPER(ART)"));
  auto order = [this](const char* index) {
    EXPECT_TRUE(DbSetIndex(Path(index)));
    std::string arts;
    for (DbGoTop(); !Eof(); DbSkip()) arts += FieldView(1).substr(0, 1);
    return arts;
  };
  for (int round = 0; round < 3; ++round) {
    EXPECT_EQ(order("w_key.ntx"), "abc") << round;
    EXPECT_EQ(order("w_num.ntx"), "cba") << round;
  }
  // Kept up under the key it has after a switch back: the record moves in that index.
  EXPECT_EQ(order("w_key.ntx"), "abc");
  ASSERT_TRUE(DbSeek(std::string_view("A")));
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "d");
  DbUnlock();
  EXPECT_EQ(order("w_num.ntx"), "cbd");
  EXPECT_EQ(order("w_key.ntx"), "bcd");
  // The same name built on MENGE: attached again it orders and is kept up by MENGE.
  EXPECT_EQ(order("w_num.ntx"), "cbd");
  ASSERT_TRUE(DbCreateIndex(Path("w_key.ntx"), "STR(MENGE,8,2)"));
  EXPECT_EQ(order("w_num.ntx"), "cbd");
  EXPECT_EQ(order("w_key.ntx"), "cbd");
  ASSERT_TRUE(DbSeek(std::string_view("    1.00")));
  ASSERT_TRUE(DbRLock());
  FieldPut("MENGE", Decimal(7));
  DbUnlock();
  EXPECT_EQ(order("w_num.ntx"), "cbd");  // not attached during the change
  EXPECT_EQ(order("w_key.ntx"), "bdc");
  EXPECT_TRUE(DbSeek(std::string_view("    7.00")));
  EXPECT_EQ(FieldView(1), "c         ");
  EXPECT_TRUE(seen_.empty());
}

// A key function may read any field: a change of any field may move its key.
TEST_F(TableEngine, AKeyFunctionFollowsEveryFieldItReads) {
  MakeArticles("k.dbf");
  ASSERT_TRUE(DbCreateIndex(Path("k.ntx"), "STR(MENGE,8,2)", [] { return FieldGetText("MENGE"); }));
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  AppendArticle("C", 3);
  DbUnlock();
  struct Change {
    const char* seek;  // the key of the record to change
    bool dateFirst;    // a field outside the key is written before the key's field
    int value;
    const char* order;  // ART in index order afterwards
  };
  const std::vector<Change> changes = {{"    2.00", false, 7, "ACB"},
                                       {"    1.00", true, 9, "CBA"},
                                       {"    7.00", true, 0, "BCA"}};
  for (const Change& c : changes) {
    SCOPED_TRACE(c.seek);
    ASSERT_TRUE(DbSeek(std::string_view(c.seek)));
    ASSERT_TRUE(DbRLock());
    if (c.dateFirst) FieldPut("WANN", *Date::FromYmd(2024, 5, 1));
    FieldPut("MENGE", Decimal(c.value));
    DbUnlock();
    EXPECT_FALSE(DbSeek(std::string_view(c.seek)));
    std::string order;
    for (DbGoTop(); !Eof(); DbSkip()) order += FieldView(1).substr(0, 1);
    EXPECT_EQ(order, c.order);
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, KeysRemovedInBulkKeepTheTreeWalkable) {
  MakeArticles("r.dbf");
  ASSERT_TRUE(DbCreateIndex(Path("r.ntx"), "ART"));
  for (int i = 0; i < 2000; ++i) AppendArticle('K' + std::to_string(10000 + i), i);
  DbUnlock();
  // Move most keys to the far end, which empties pages on the left and fills the right.
  for (long r = 1; r <= 2000; ++r) {
    if (r % 7 == 0) continue;
    DbGoto(r);
    ASSERT_TRUE(DbRLock());
    FieldPut("ART", 'Z' + std::to_string(r + 10000));
  }
  DbUnlock();
  std::vector<std::string> keys;
  for (DbGoTop(); !Eof(); DbSkip()) keys.push_back(FieldGetText("ART"));
  ASSERT_EQ(keys.size(), 2000u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  for (long r = 1; r <= 2000; r += 97) {
    DbGoto(r);
    const std::string art = FieldGetText("ART");
    EXPECT_TRUE(DbSeek(std::string_view(art)));
    EXPECT_EQ(RecNo(), r);
  }
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, AnIndexLargerThanItsPageCacheIsWalkedAndSoughtAlike) {
  // Keys of 250 bytes leave two to a page: some 4,000 pages, twice what an index keeps cached,
  // so that walks and seeks keep evicting and fetching pages.
  ASSERT_TRUE(DbCreate(Path("big.dbf"), {{"K", 'C', 250, 0}}));
  ASSERT_TRUE(DbUseArea(Path("big.dbf")));
  constexpr int kRecords = 8000;
  auto keyOf = [](long r) {
    std::string key(1, 'K');
    return key + std::to_string((r * 7919) % kRecords + 100000);
  };
  for (long r = 1; r <= kRecords; ++r) {
    ASSERT_TRUE(DbAppend());
    FieldPut("K", keyOf(r));
  }
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("big.ntx"), "K"));
  ASSERT_GT(folder_.Read("big.ntx").size(), 3500u * 1024);
  for (int round = 0; round < 2; ++round) {
    std::string previous;
    long walked = 0;
    for (DbGoTop(); !Eof(); DbSkip()) {
      const std::string key = FieldGetText("K");
      EXPECT_LT(previous, key);
      previous = key;
      ++walked;
    }
    EXPECT_EQ(walked, kRecords);
    for (long r = 1; r <= kRecords; r += 37) {
      ASSERT_TRUE(DbSeek(std::string_view(keyOf(r))));
      EXPECT_EQ(RecNo(), r);
    }
  }
  EXPECT_FALSE(DbSeek(std::string_view("K099999")));
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, AKeyGoesIntoAPageLaidOutByAnotherProgramInItsOrder) {
  ASSERT_TRUE(DbCreate(Path("o.dbf"), {{"K", 'C', 10, 0}}));
  ASSERT_TRUE(DbUseArea(Path("o.dbf")));
  for (const char* k : {"B", "D", "F", "H", "J"}) {
    ASSERT_TRUE(DbAppend());
    FieldPut("K", k);
  }
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("o.ntx"), "K"));
  DbCloseArea();
  // Another program keeps the five items of the one page in the opposite physical order: the
  // offset table lists them in key order, their bytes stand the other way round.
  std::string ntx = folder_.Read("o.ntx");
  auto u16 = [&ntx](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(ntx[at]) | static_cast<unsigned char>(ntx[at + 1]) << 8);
  };
  const std::size_t root = u16(4) | u16(6) << 16;
  ASSERT_EQ(u16(root), 5u);
  const std::size_t itemSize = 18;
  std::string page = ntx.substr(root, 1024);
  for (std::size_t i = 0; i < 5; ++i) {
    const std::size_t from = u16(root + 2 + 2 * i), to = u16(root + 2 + 2 * (4 - i));
    page.replace(to, itemSize, ntx, root + from, itemSize);
    page[2 + 2 * i] = static_cast<char>(to & 0xFF);
    page[3 + 2 * i] = static_cast<char>(to >> 8);
  }
  ntx.replace(root, 1024, page);
  folder_.Write("o.ntx", ntx);
  ASSERT_TRUE(DbUseArea(Path("o.dbf")));
  ASSERT_TRUE(DbSetIndex(Path("o.ntx")));
  auto keys = [] {
    std::string order;
    for (DbGoTop(); !Eof(); DbSkip()) order += FieldGetText("K").substr(0, 1);
    return order;
  };
  EXPECT_EQ(keys(), "BDFHJ");
  for (const char* k : {"E", "A", "K"}) {
    ASSERT_TRUE(DbAppend());
    FieldPut("K", k);
  }
  DbUnlock();
  EXPECT_EQ(keys(), "ABDEFHJK");
  EXPECT_TRUE(DbSeek(std::string_view("E")));
  EXPECT_EQ(RecNo(), 6);
  EXPECT_TRUE(seen_.empty());
}

TEST_F(TableEngine, AnIndexChangedByAnotherProgramIsReadAfresh) {
  MakeArticles("x.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("x.ntx"), "ART"));
  EXPECT_TRUE(DbSeek(std::string_view("B")));
  EXPECT_EQ(RecNo(), 2);
  // Another program rebuilds x.ntx after a change, with a new update counter.
  ASSERT_TRUE(DbCreateIndex(Path("y.ntx"), "MENGE"));
  DbGoto(1);
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "C");
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("z.ntx"), "ART"));
  std::string z = folder_.Read("z.ntx");
  z[2] = 7;
  ASSERT_TRUE(DbSetIndex(Path("x.ntx")));
  EXPECT_TRUE(DbSeek(std::string_view("A")));  // the old x.ntx, still
  folder_.Write("x.ntx", z);
  EXPECT_FALSE(DbSeek(std::string_view("A")));
  EXPECT_TRUE(DbSeek(std::string_view("C")));
  EXPECT_EQ(RecNo(), 1);
}

// An index attached again keeps the pages it had read while its file shows no change; a file
// that another program changed in between is read afresh, however the change was made.
TEST_F(TableEngine, AnIndexAttachedAgainReadsItsPagesAfreshOnlyAfterAChange) {
  MakeArticles("x.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("y.ntx"), "MENGE"));
  ASSERT_TRUE(DbCreateIndex(Path("x.ntx"), "ART"));
  const std::string original = folder_.Read("x.ntx");
  // The same index after record 1 became "C": the same shape, size and header, other keys.
  DbGoto(1);
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "C");
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("z.ntx"), "ART"));
  const std::string changed = folder_.Read("z.ntx");
  ASSERT_EQ(changed.size(), original.size());
  ASSERT_EQ(changed.substr(0, 24), original.substr(0, 24));

  enum class Change { kCounterMoved, kReplacedByAnotherFile, kRewrittenInPlace };
  for (const Change change : {Change::kCounterMoved, Change::kReplacedByAnotherFile, Change::kRewrittenInPlace}) {
    SCOPED_TRACE(static_cast<int>(change));
    folder_.Write("x.ntx", original);
    ASSERT_TRUE(DbSetIndex(Path("x.ntx")));
    ASSERT_TRUE(DbSeek(std::string_view("B")));  // the old file's pages are in
    ASSERT_TRUE(DbSetIndex(Path("y.ntx")));
    switch (change) {
      case Change::kCounterMoved: {  // as a Clipper program's update does
        std::string moved = changed;
        moved[2] = static_cast<char>(original[2] + 1);
        folder_.Write("x.ntx", moved);
        break;
      }
      case Change::kReplacedByAnotherFile:  // the same header and size, another file
        folder_.Write("x_new.ntx", changed);
        ASSERT_TRUE(ReplaceFile(Path("x_new.ntx"), Path("x.ntx")));
        break;
      case Change::kRewrittenInPlace:  // the same header and size, only the time of the change
        // A clock tick of the file system's timestamps passes first.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        folder_.Write("x.ntx", changed);
        break;
    }
    ASSERT_TRUE(DbSetIndex(Path("x.ntx")));
    EXPECT_FALSE(DbSeek(std::string_view("A")));
    EXPECT_TRUE(DbSeek(std::string_view("C")));
    EXPECT_EQ(RecNo(), 1);
  }
  DbCloseArea();

  // Unchanged between the attaches: a seek to a leaf that the attach's move to the top does not
  // read reads no page, as a seek on pages read before. (The record is read first, where tables
  // are read through a cache of blocks, so that only the index's reads differ.)
  MakeArticles("u.dbf");
  for (int i = 100; i < 400; ++i) AppendArticle('K' + std::to_string(i), i);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("u2.ntx"), "MENGE"));
  ASSERT_TRUE(DbCreateIndex(Path("u.ntx"), "ART"));
  ASSERT_TRUE(DbSeek(std::string_view("K399")));
  DbGoto(300);
  const long long beforeCached = FileCalls().reads;
  ASSERT_TRUE(DbSeek(std::string_view("K399")));
  const long long cachedSeek = FileCalls().reads - beforeCached;
  ASSERT_TRUE(DbSetIndex(Path("u2.ntx")));
  ASSERT_TRUE(DbSetIndex(Path("u.ntx")));
  DbGoto(300);
  const long long beforeAgain = FileCalls().reads;
  ASSERT_TRUE(DbSeek(std::string_view("K399")));
  EXPECT_EQ(FileCalls().reads - beforeAgain, cachedSeek);
  EXPECT_TRUE(seen_.empty());
}

// ---- Hostile files -------------------------------------------------------------------------

TEST_F(TableEngine, ACorruptTableGivesOpenError) {
  const std::vector<std::string> bad = {
      std::string("\x03\x7e\x01\x01", 4),                               // truncated
      std::string("\x03\x7e\x01\x01\x00\x00\x00\x00\x10\x00\x05\x00", 12) + std::string(20, '\0'),
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    folder_.Write("bad" + std::to_string(i) + ".dbf", bad[i]);
    seen_.clear();
    EXPECT_FALSE(DbUseArea(Path("bad" + std::to_string(i) + ".dbf")));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].description, "Open error");
  }
  // A record length that does not match the fields.
  MakeArticles("rl.dbf");
  DbCloseArea();
  std::string t = folder_.Read("rl.dbf");
  t[10] = 40;
  folder_.Write("rl.dbf", t);
  seen_.clear();
  EXPECT_FALSE(DbUseArea(Path("rl.dbf")));
  EXPECT_EQ(seen_.size(), 1u);
}

TEST_F(TableEngine, ACorruptIndexGivesOpenErrorOrReadErrorNeverAHang) {
  MakeArticles("i.dbf");
  for (int i = 0; i < 200; ++i) AppendArticle('K' + std::to_string(1000 + i), i);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("i.ntx"), "ART"));
  const std::string good = folder_.Read("i.ntx");
  auto u32at = [&](std::size_t at) {
    return static_cast<unsigned>(static_cast<unsigned char>(good[at])) |
           static_cast<unsigned>(static_cast<unsigned char>(good[at + 1])) << 8 |
           static_cast<unsigned>(static_cast<unsigned char>(good[at + 2])) << 16;
  };
  const unsigned root = u32at(4);

  std::string keyZero = good;
  keyZero[14] = 0;
  keyZero[15] = 0;
  std::string keyHuge = good;
  keyHuge[14] = 0x01;
  keyHuge[15] = 0x02;
  std::string rootOut = good;
  rootOut[6] = 0x7F;
  for (const std::string& bytes : {keyZero, keyHuge, rootOut, good.substr(0, 1000)}) {
    folder_.Write("j.ntx", bytes);
    seen_.clear();
    EXPECT_FALSE(DbSetIndex(Path("j.ntx")));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].description, "Open error");
  }
  // The root's first child pointing back at the root: a loop.
  std::string loop = good;
  const unsigned firstItem = static_cast<unsigned char>(good[root + 2]) | static_cast<unsigned char>(good[root + 3]) << 8;
  for (int b = 0; b < 4; ++b) loop[root + firstItem + b] = static_cast<char>((root >> (8 * b)) & 0xFF);
  // An item offset outside its page.
  std::string outside = good;
  outside[root + 2] = static_cast<char>(0xFF);
  outside[root + 3] = 0x03;
  for (const std::string& bytes : {loop, outside}) {
    folder_.Write("j.ntx", bytes);
    seen_.clear();
    if (DbSetIndex(Path("j.ntx"))) {
      for (int i = 0; i < 5000 && !Eof(); ++i) DbSkip();
      DbSeek(std::string_view("K1100"));
    }
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_[0].description, "Read error");
  }
}

}  // namespace

namespace {

// Another program holds the index lock while it rewrites the index; our seek waits for the lock
// and then reads the new index, never a page of the old one or a half-written one.
TEST_F(TableEngine, ASeekWaitsForAnotherProgramsIndexLock) {
  MakeArticles("v.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("v.ntx"), "ART"));
  ASSERT_TRUE(DbCreateIndex(Path("m.ntx"), "MENGE"));  // v.ntx is no longer kept up
  DbGoto(1);
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "C");
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("w.ntx"), "ART"));  // the index as the other program leaves it
  std::string rewritten = folder_.Read("w.ntx");
  rewritten[2] = 9;
  ASSERT_TRUE(DbSetIndex(Path("v.ntx")));
  EXPECT_TRUE(DbSeek(std::string_view("A")));

  File other;
  ASSERT_TRUE(other.Open(Path("v.ntx"), OpenMode::kReadWrite));
  ASSERT_TRUE(other.Lock(1000000000ULL, 1, true, false));
  std::thread writer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Written in two halves while the lock is held.
    ASSERT_TRUE(other.WriteAt(0, rewritten.data(), rewritten.size() / 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(other.WriteAt(rewritten.size() / 2, rewritten.data() + rewritten.size() / 2,
                              rewritten.size() - rewritten.size() / 2));
    other.Unlock(1000000000ULL, 1);
  });
  const bool foundA = DbSeek(std::string_view("A"));
  writer.join();
  EXPECT_FALSE(foundA);
  EXPECT_TRUE(DbSeek(std::string_view("C")));
  EXPECT_EQ(RecNo(), 1);
  EXPECT_TRUE(seen_.empty());
}

}  // namespace

namespace {

// Random appends and key changes on a tree of small pages (long keys, twelve items a page),
// checked against a plain model of the rule: a new or changed key goes after all equal keys.
TEST_F(TableEngine, RandomKeyChangesKeepTheOrderOfAPlainModel) {
  ASSERT_TRUE(DbCreate(Path("m.dbf"), {{"K", 'C', 60, 0}}));
  ASSERT_TRUE(DbUseArea(Path("m.dbf")));
  ASSERT_TRUE(DbCreateIndex(Path("m.ntx"), "K"));
  std::vector<std::pair<std::string, long>> model;  // in index order
  std::vector<std::string> keyOf(1, "");
  std::uint64_t state = 12345;
  auto next = [&state](std::uint64_t bound) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<long>((state >> 33) % bound);
  };
  auto insert = [&model](const std::string& key, long recno) {
    auto at = std::upper_bound(model.begin(), model.end(), key,
                               [](const std::string& k, const std::pair<std::string, long>& e) { return k < e.first; });
    model.insert(at, {key, recno});
  };
  for (int op = 0; op < 4000; ++op) {
    const std::string key = "KEY" + std::to_string(next(op < 2000 ? 400 : 60));
    const std::string padded = key + std::string(60 - key.size(), ' ');
    if (keyOf.size() < 50 || next(3) == 0) {
      ASSERT_TRUE(DbAppend());
      FieldPut("K", key);
      keyOf.push_back(padded);
      insert(padded, RecNo());
    } else {
      const long r = 1 + next(keyOf.size() - 1);
      DbGoto(r);
      ASSERT_TRUE(DbRLock());
      FieldPut("K", key);
      if (keyOf[static_cast<std::size_t>(r)] != padded) {
        model.erase(std::find(model.begin(), model.end(), std::make_pair(keyOf[static_cast<std::size_t>(r)], r)));
        insert(padded, r);
        keyOf[static_cast<std::size_t>(r)] = padded;
      }
    }
    DbUnlock();
  }
  std::vector<long> expected;
  for (const auto& e : model) expected.push_back(e.second);
  EXPECT_EQ(Walk(), expected);
  for (int i = 0; i < 60; ++i) {
    const std::string key = "KEY" + std::to_string(i);
    const std::string padded = key + std::string(60 - key.size(), ' ');
    auto first = std::lower_bound(model.begin(), model.end(), std::make_pair(padded, 0L));
    const bool inModel = first != model.end() && first->first == padded;
    EXPECT_EQ(DbSeek(std::string_view(padded)), inModel) << key;
    if (inModel) {
      EXPECT_EQ(RecNo(), first->second) << key;
    }
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace

namespace {

TEST_F(TableEngine, AnEmptyTextSeekInAnEmptyTableIsNotFound) {
  MakeArticles("e.dbf");
  ASSERT_TRUE(DbCreateIndex(Path("e.ntx"), "ART"));
  EXPECT_FALSE(DbSeek(std::string_view("")));
  EXPECT_TRUE(Eof());
  EXPECT_FALSE(Found());
  AppendArticle("A", 1);
  EXPECT_TRUE(DbSeek(std::string_view("")));
  EXPECT_EQ(RecNo(), 1);
}

}  // namespace

namespace {

TEST_F(TableEngine, ATableIsCreatedAnewOrNotAtAll) {
  MakeArticles("t.dbf");
  AppendArticle("A", 1);
  DbCloseAll();
  // An existing table is replaced by an empty one.
  ASSERT_TRUE(DbCreate(Path("t.dbf"), {{"NUMMER", 'C', 20, 0}}));
  ASSERT_TRUE(DbUseArea(Path("t.dbf")));
  EXPECT_EQ(RecCount(), 0);
  EXPECT_TRUE(Eof());
  EXPECT_EQ(FieldCount(), 1);
  DbCloseAll();
  // Field lists the format cannot hold.
  const std::vector<std::vector<FieldSpec>> bad = {
      {}, {{"", 'C', 5, 0}}, {{"LONGERTHAN10", 'C', 5, 0}}, {{"A", 'C', 0, 0}}, {{"A", 'N', 20, 0}},
      {{"A", 'N', 3, 2}}, {{"A", 'X', 3, 0}}};
  for (const auto& fields : bad) {
    seen_.clear();
    EXPECT_FALSE(DbCreate(Path("bad.dbf"), fields));
    ASSERT_EQ(seen_.size(), 1u);
    EXPECT_EQ(seen_[0].description, "Create error");
  }
  EXPECT_FALSE(folder_.Exists("bad.dbf"));
  // A folder that does not exist: Create error with Retry.
  seen_.clear();
  EXPECT_FALSE(DbCreate(Path("nowhere\\t.dbf"), {{"A", 'C', 1, 0}}));
  ASSERT_EQ(seen_.size(), 1u);
  EXPECT_EQ(seen_[0].description, "Create error");
  EXPECT_TRUE(seen_[0].canRetry);
  EXPECT_FALSE(seen_[0].canDefault);
}

}  // namespace

namespace {

// Small tables are read through a shared view of the file and index headers looked at through
// one: what another program writes in place must still show, in a record read after it wrote,
// in a record read again once we hold its lock, and in an index whose counter it moved.
TEST_F(TableEngine, AnotherProgramsWritesShowThroughTheSharedReads) {
  MakeArticles("w.dbf");
  AppendArticle("A", 1);
  AppendArticle("B", 2);
  AppendArticle("C", 3);
  DbUnlock();
  const std::size_t hl = 32 + 3 * 32 + 2;
  const std::size_t rl = 27;
  File other;
  ASSERT_TRUE(other.Open(Path("w.dbf"), OpenMode::kReadWrite));

  // Record 2 read, then changed by the other program before we lock it: the lock reads it anew.
  DbGoto(2);
  EXPECT_EQ(FieldGetText("ART"), "B         ");
  ASSERT_TRUE(other.WriteAt(hl + rl + 1, "X", 1));
  ASSERT_TRUE(DbRLock());
  EXPECT_EQ(FieldGetText("ART"), "X         ");
  FieldPut("MENGE", Decimal(7));
  DbUnlock();
  // Our write is what the other program reads.
  char menge[8];
  ASSERT_EQ(other.ReadAt(hl + rl + 11, menge, 8), 8);
  EXPECT_EQ(std::string(menge, 8), "    7.00");

  // A walk sees a record the other program changed meanwhile.
  ASSERT_TRUE(other.WriteAt(hl + 2 * rl + 1, "Y", 1));
  DbGoto(1);
  DbSkip();
  DbSkip();
  EXPECT_EQ(FieldGetText("ART"), "Y         ");

  // An index whose counter and pages the other program rewrites in place is read afresh.
  ASSERT_TRUE(DbCreateIndex(Path("w.ntx"), "ART"));
  EXPECT_TRUE(DbSeek(std::string_view("Y")));
  ASSERT_TRUE(DbCreateIndex(Path("w2.ntx"), "MENGE"));
  DbGoto(3);
  ASSERT_TRUE(DbRLock());
  FieldPut("ART", "Z");
  DbUnlock();
  ASSERT_TRUE(DbCreateIndex(Path("w3.ntx"), "ART"));
  std::string rewritten = folder_.Read("w3.ntx");
  rewritten[2] = 5;
  ASSERT_TRUE(DbSetIndex(Path("w.ntx")));
  EXPECT_TRUE(DbSeek(std::string_view("Y")));
  File otherIndex;
  ASSERT_TRUE(otherIndex.Open(Path("w.ntx"), OpenMode::kReadWrite));
  ASSERT_TRUE(otherIndex.WriteAt(0, rewritten.data(), rewritten.size()));
  EXPECT_FALSE(DbSeek(std::string_view("Y")));
  EXPECT_TRUE(DbSeek(std::string_view("Z")));
  EXPECT_EQ(RecNo(), 3);
  EXPECT_TRUE(seen_.empty());
}

// A numeric field read as a number: fields whose width and places fit the form the writers leave
// are read inline, the others (wider than a machine word's digits) the general way; both read
// what Parse reads of the stored bytes, whatever another program put there.
TEST_F(TableEngine, NumericFieldsOfEveryShapeReadWhatTheirBytesSay) {
  const std::vector<FieldSpec> fields = {{"A", 'N', 1, 0},  {"B", 'N', 5, 0},   {"C", 'N', 8, 0},   {"D", 'N', 9, 2},
                                         {"E", 'N', 12, 2}, {"F", 'N', 18, 16}, {"G", 'N', 19, 0}, {"H", 'N', 19, 4}};
  ASSERT_TRUE(DbCreate(Path("n.dbf"), fields));
  ASSERT_TRUE(DbUseArea(Path("n.dbf")));
  ASSERT_TRUE(DbAppend());
  DbUnlock();
  File other;
  ASSERT_TRUE(other.Open(Path("n.dbf"), OpenMode::kReadWrite));
  const std::size_t hl = 32 + fields.size() * 32 + 2;
  const char* const texts[] = {"",       "7",        "-7",     "12.50",   "-0.05",     ".05",   "*******************",
                               "1 2",    "12.5",     "12.500", "+3.25",   "12.0x",     "- 1",   "1234567890123456789",
                               "-99.99", "5.000000", "-",      "   9   ", "9999999999"};
  std::size_t offset = 1;
  for (int pos = 1; pos <= static_cast<int>(fields.size()); ++pos) {
    const std::size_t width = static_cast<std::size_t>(fields[static_cast<std::size_t>(pos) - 1].width);
    for (const std::string t : texts) {
      const std::string bytes = t.size() <= width ? std::string(width - t.size(), ' ') + t : t.substr(0, width);
      ASSERT_TRUE(other.WriteAt(hl + offset, bytes.data(), bytes.size()));
      // The lock reads the record as the other program left it.
      ASSERT_TRUE(DbRLock());
      ASSERT_EQ(FieldView(pos), bytes);
      const Decimal read = FieldGetNumber(pos);
      const Decimal parsed = Decimal::Parse(bytes).value_or(Decimal());
      EXPECT_TRUE(read.Units() == parsed.Units() && read.Scale() == parsed.Scale())
          << pos << " \"" << bytes << "\": " << read.ToText() << " / " << parsed.ToText();
      DbUnlock();
    }
    offset += width;
  }
  EXPECT_TRUE(seen_.empty());
}

// A table cut short by another program under our reads: records past the end read as end of
// file, never a crash.
TEST_F(TableEngine, ATableCutShortByAnotherProgramReadsAsEndOfFile) {
  MakeArticles("t.dbf");
  for (int i = 0; i < 400; ++i) AppendArticle('K' + std::to_string(i), i);
  DbUnlock();
  DbGoto(300);
  EXPECT_FALSE(Eof());
  File other;
  ASSERT_TRUE(other.Open(Path("t.dbf"), OpenMode::kReadWrite));
  ASSERT_TRUE(other.Truncate(0));
  DbGoto(350);
  EXPECT_TRUE(Eof());
  DbGoto(1);
  EXPECT_TRUE(Eof());
  RecCount();
  DbGoto(2);
  EXPECT_TRUE(Eof());
}

// A large table's records come through its blocks: walked across the blocks' edges and reached by
// jumps before, into and past the block the last read used, each record is the one of its number;
// read into a text of any size, from blocks or from a small table's view, it comes out whole.
TEST_F(TableEngine, RecordsReadThroughBlocksOrAViewAreTheirOwn) {
  const std::size_t hl = 32 + 1 * 32 + 2;
  const std::size_t rl = 11;
  const long count = 9 * 1024 * 1024 / static_cast<long>(rl);  // beyond what a view is taken for
  const long perBlock = 32 * 1024 / static_cast<long>(rl);
  ASSERT_TRUE(DbCreate(Path("blocks.dbf"), {{"ART", 'C', 10, 0}}));
  auto art = [](long r) {
    std::string text = std::to_string(r);
    return std::string(10 - text.size(), ' ') + text;
  };
  {
    std::string records;
    records.reserve(static_cast<std::size_t>(count) * rl + 1);
    for (long r = 1; r <= count; ++r) records += ' ' + art(r);
    records += '\x1A';
    File writer;
    ASSERT_TRUE(writer.Open(Path("blocks.dbf"), OpenMode::kReadWrite));
    ASSERT_TRUE(writer.WriteAt(hl, records.data(), records.size()));
    const unsigned char n[4] = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>((count >> 8) & 0xFF),
                                static_cast<unsigned char>((count >> 16) & 0xFF), 0};
    ASSERT_TRUE(writer.WriteAt(4, n, 4));
  }
  ASSERT_TRUE(DbUseArea(Path("blocks.dbf")));
  ASSERT_EQ(RecCount(), count);
  long walked = 0;
  for (DbGoTop(); !Eof() && RecNo() <= 3 * perBlock + 2; DbSkip()) {
    ASSERT_EQ(FieldView(1), art(RecNo()));
    ++walked;
  }
  EXPECT_EQ(walked, 3 * perBlock + 2);
  // The walk's blocks start at 1, 1 + perBlock, ...; a jump reads its record alone.
  for (const long r : {1L, perBlock, perBlock + 1, 2 * perBlock, 2 * perBlock + 1, perBlock - 1, 3 * perBlock + 3,
                       count / 2, count / 2 + 1, count / 2 - 1, count / 2, 2 * perBlock + 5, count, count - 1, 1L}) {
    DbGoto(r);
    ASSERT_EQ(RecNo(), r);
    EXPECT_EQ(FieldView(1), art(r)) << r;
  }
  DbGoto(count + 1);
  EXPECT_TRUE(Eof());
  EXPECT_TRUE(seen_.empty());
  DbCloseArea();
  // Read into a text of any size, a record comes out whole and alone, through the blocks of this
  // table as through the view of a small one.
  ASSERT_TRUE(DbCreate(Path("small.dbf"), {{"ART", 'C', 10, 0}}));
  {
    std::string records;
    for (long r = 1; r <= 3; ++r) records += ' ' + art(r);
    records += '\x1A';
    File writer;
    ASSERT_TRUE(writer.Open(Path("small.dbf"), OpenMode::kReadWrite));
    ASSERT_TRUE(writer.WriteAt(hl, records.data(), records.size()));
    const unsigned char n[4] = {3, 0, 0, 0};
    ASSERT_TRUE(writer.WriteAt(4, n, 4));
  }
  for (const char* name : {"blocks.dbf", "small.dbf"}) {
    DbfTable table;
    ASSERT_EQ(table.Open(Path(name)), TableOpenStatus::kOpened);
    ASSERT_GT(table.RecordCount(), 2);
    for (const std::size_t size : {std::size_t{0}, rl - 1, rl, rl + 1, std::size_t{100}, std::size_t{1000}}) {
      for (const long r : {1L, 2L, 3L, 2L}) {
        std::string record(size, '#');
        ASSERT_TRUE(table.ReadRecord(r, &record));
        EXPECT_EQ(record, ' ' + art(r)) << name << " into " << size;
      }
    }
  }
}

// A table too large for a view is read through a cache of blocks: a record another program
// changed is read afresh once we hold its lock, and our own write is what the cache then holds,
// whether the record came in by a jump or in a walk.
TEST_F(TableEngine, ALargeTablesCachedRecordsFollowTheLockAndOurWrites) {
  const std::size_t hl = 32 + 3 * 32 + 2;
  const std::size_t rl = 27;
  const long count = 9 * 1024 * 1024 / static_cast<long>(rl);  // beyond what a view is taken for
  struct Case {
    const char* name;
    bool walk;
  };
  for (const Case& c : {Case{"jump", false}, Case{"walk", true}}) {
    SCOPED_TRACE(c.name);
    const std::string name = std::string(c.name) + ".dbf";
    ASSERT_TRUE(DbCreate(Path(name), {{"ART", 'C', 10, 0}, {"MENGE", 'N', 8, 2}, {"WANN", 'D', 8, 0}}));
    {
      std::string records;
      records.reserve(static_cast<std::size_t>(count) * rl + 1);
      for (long r = 1; r <= count; ++r) records += " A" + std::string(9, ' ') + "    1.00" + "20240131";
      records += '\x1A';
      File writer;
      ASSERT_TRUE(writer.Open(Path(name), OpenMode::kReadWrite));
      ASSERT_TRUE(writer.WriteAt(hl, records.data(), records.size()));
      const unsigned char n[4] = {static_cast<unsigned char>(count & 0xFF), static_cast<unsigned char>((count >> 8) & 0xFF),
                                  static_cast<unsigned char>((count >> 16) & 0xFF), 0};
      ASSERT_TRUE(writer.WriteAt(4, n, 4));
    }
    ASSERT_TRUE(DbUseArea(Path(name)));
    ASSERT_EQ(RecCount(), count);
    const long target = count / 2;
    auto reach = [&] {
      if (c.walk) {
        DbGoto(target - 2);
        DbSkip();
        DbSkip();
      } else {
        DbGoto(target);
      }
      ASSERT_EQ(RecNo(), target);
    };
    reach();
    EXPECT_EQ(FieldGetText("ART"), "A         ");
    File other;
    ASSERT_TRUE(other.Open(Path(name), OpenMode::kReadWrite));
    ASSERT_TRUE(other.WriteAt(hl + static_cast<std::size_t>(target - 1) * rl + 1, "X", 1));
    // The cache may still hold the old bytes; the lock reads the record afresh.
    reach();
    ASSERT_TRUE(DbRLock());
    EXPECT_EQ(FieldGetText("ART"), "X         ");
    FieldPut("MENGE", Decimal(7));
    DbUnlock();
    DbGoto(target + 1);
    reach();
    EXPECT_EQ(FieldGetNumber("MENGE"), Decimal(7));
    char menge[8];
    ASSERT_EQ(other.ReadAt(hl + static_cast<std::size_t>(target - 1) * rl + 11, menge, 8), 8);
    EXPECT_EQ(std::string(menge, 8), "    7.00");
    DbCloseArea();
  }
  EXPECT_TRUE(seen_.empty());
}

}  // namespace
