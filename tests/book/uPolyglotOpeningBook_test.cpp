/*
 * Checks how a Polyglot book is found, opened, read and decoded. Lookups are compared with
 * LinearScan over the entries that were written, and many run twice, once with the book loaded in
 * memory and once through the file, since both modes must give the same answer. TOpenBook sets up
 * the plain case of one book in a fresh folder. The BookFolder tests cover the listing, the
 * default choice and the option text, and the last tests decode move words and read a fixture
 * book.
 */
#include "book/uPolyglotOpeningBook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/ExeFolder.h"
#include "tests/book/BookTestFiles.h"

namespace {

// Drops the key, which a lookup result does not carry because its moves all belong to the key
// asked for.
TPolyglotBookMove AsMove(const TBookEntry& e)
{
  return {e.Move, e.Weight, e.Learn};
}

// The reference for GetBookMoves: it needs no sorted input and returns the matches in file order,
// so a lookup that finds the right entries in another order fails too.
TPolyglotBookMoveArray LinearScan(const std::vector<TBookEntry>& entries, std::uint64_t key)
{
  TPolyglotBookMoveArray result;
  for (const TBookEntry& e : entries)
    if (e.Key == key)
      result.push_back(AsMove(e));
  return result;
}

// Opens the one book of a fresh folder in the given reading mode.
struct TOpenBook
{
  // The file must exist before the book is made, because the constructor scans the folder and
  // opens its default. The mode is switched afterwards, on the open book.
  TOpenBook(const std::vector<TBookEntry>& entries, bool inMemory, std::string_view tail = {})
  {
    WriteBook(folder.File("book.bin"), entries, tail);
    book.emplace(folder.Path());
    book->SetInMemory(inMemory);
  }
  // Declared before the book so that it is destroyed after it: the book closes first, then its
  // folder is deleted.
  TTempFolder folder;
  std::optional<TPolyglotOpeningBook> book;
};

// The smallest key that turns negative when read as a signed number. Keys sort as unsigned, so it
// belongs after 0x7FFFFFFFFFFFFFFF and not before 1.
constexpr std::uint64_t TopBit = 0x8000000000000000ULL;

// Sorted by unsigned key, with runs of equal keys at the start, in the middle and at the end,
// where a search for the edges of a run is easiest to get wrong.
const std::vector<TBookEntry> EdgeBook = {
    {0x0000000000000001ULL, MoveWord("e2e4"), 7, 1},
    {0x0000000000000001ULL, MoveWord("d2d4"), 9, 2},
    {0x00000000FFFFFFFFULL, MoveWord("g1f3"), 1, 0},
    {0x7FFFFFFFFFFFFFFFULL, MoveWord("c2c4"), 3, 0},
    {TopBit, MoveWord("e7e5"), 10, 0},
    {TopBit, MoveWord("c7c5"), 30, 0},
    {TopBit, MoveWord("e7e6"), 20, 0xDEADBEEF},
    {0xC000000000000000ULL, MoveWord("a7a8q"), 65535, 0},
    {0xFFFFFFFFFFFFFFFFULL, MoveWord("h2h4"), 2, 0},
    {0xFFFFFFFFFFFFFFFFULL, MoveWord("a2a4"), 0, 0xFFFFFFFF},
};

TEST(BookLookup, EdgeKeysRunsAndMissingKeysInBothModes)
{
  const std::uint64_t keys[] = {
      0x0000000000000001ULL, 0x00000000FFFFFFFFULL, 0x7FFFFFFFFFFFFFFFULL, TopBit, 0xC000000000000000ULL,
      0xFFFFFFFFFFFFFFFFULL,
      // absent: below the first, between entries, either side of the top bit, above the last but one
      0, 2, 0x7FFFFFFFFFFFFFFEULL, TopBit + 1, 0xFFFFFFFFFFFFFFFEULL};
  for (const bool inMemory : {true, false})
  {
    TOpenBook open(EdgeBook, inMemory);
    const TPolyglotOpeningBook& book = *open.book;
    ASSERT_TRUE(book.IsOpen());
    EXPECT_EQ(book.InMemory(), inMemory);
    EXPECT_EQ(book.EntryCount(), static_cast<std::int64_t>(EdgeBook.size()));
    for (const std::uint64_t key : keys)
      EXPECT_EQ(book.GetBookMoves(key), LinearScan(EdgeBook, key)) << std::hex << key << " in memory " << inMemory;
  }
}

TEST(BookLookup, PartialTailIsNoEntry)
{
  // The tail starts like a key above the last entry's.
  for (const bool inMemory : {true, false})
  {
    // Fifteen bytes are one short of an entry. Read as one, they would carry the last key and make
    // its run three long instead of two.
    TOpenBook open(EdgeBook, inMemory, std::string(15, '\xFF'));
    EXPECT_EQ(open.book->EntryCount(), static_cast<std::int64_t>(EdgeBook.size()));
    EXPECT_EQ(open.book->GetBookMoves(0xFFFFFFFFFFFFFFFFULL).size(), 2u);
  }
}

TEST(BookLookup, NoBookAndEmptyBookAnswerNothing)
{
  TTempFolder folder;
  TPolyglotOpeningBook none(folder.Path());
  EXPECT_FALSE(none.IsOpen());
  EXPECT_EQ(none.EntryCount(), 0);
  EXPECT_TRUE(none.GetBookMoves(1).empty());
  EXPECT_EQ(none.GetBookMove(1), "");

  WriteBook(folder.File("empty.bin"), {});
  for (const bool inMemory : {true, false})
  {
    TPolyglotOpeningBook book(folder.Path());
    book.SetInMemory(inMemory);
    EXPECT_FALSE(book.IsOpen()) << "an empty file is never the default";
    // An empty file can still be opened by name. It then counts as open with no entries, which
    // differs from having no book.
    ASSERT_TRUE(book.SetOpeningBook(folder.File("empty.bin")));
    EXPECT_TRUE(book.IsOpen());
    EXPECT_EQ(book.EntryCount(), 0);
    EXPECT_TRUE(book.GetBookMoves(0).empty());
    EXPECT_EQ(book.GetBookMove(0), "");
  }
}

TEST(BookLookup, MatchesLinearScanOnRandomBook)
{
  std::mt19937_64 rng(7);
  std::vector<std::uint64_t> pool = {0, 1, TopBit - 1, TopBit, ~0ULL};
  // About a quarter of the keys keep all 64 bits and the others lose up to 63 of them, so small
  // keys and large ones are both well represented.
  while (pool.size() < 600)
    pool.push_back(rng() >> (rng() % 4 == 0 ? 0 : rng() % 64));
  std::vector<TBookEntry> entries;
  for (int i = 0; i < 3000; ++i)
  {
    // Skewed draws give long runs for a few keys.
    const std::size_t k = std::min(rng() % pool.size(), rng() % pool.size());
    entries.push_back({pool[k], static_cast<std::uint16_t>(rng()), static_cast<std::uint16_t>(rng()),
                       static_cast<std::uint32_t>(rng())});
  }
  // A stable sort keeps entries of one key in the order they were made. The checks compare order
  // as well, and the random learn values would expose a swap.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TBookEntry& a, const TBookEntry& b) { return a.Key < b.Key; });
  // Some pool keys may have drawn no entry, and the 300 fresh ones are almost surely absent, so
  // misses are tested along with hits.
  std::vector<std::uint64_t> probes = pool;
  for (int i = 0; i < 300; ++i)
    probes.push_back(rng());

  TOpenBook inMemory(entries, true);
  TOpenBook fromFile(entries, false);
  for (const std::uint64_t key : probes)
  {
    const TPolyglotBookMoveArray expected = LinearScan(entries, key);
    ASSERT_EQ(inMemory.book->GetBookMoves(key), expected) << std::hex << key;
    ASSERT_EQ(fromFile.book->GetBookMoves(key), expected) << std::hex << key;
  }
}

TEST(BookLookup, FileCutShortWhileOpen)
{
  std::vector<TBookEntry> entries;
  // Three entries share each key: entries 0 to 2 have key 1, and the last, entry 999, has key 334.
  for (std::uint64_t i = 0; i < 1000; ++i)
    entries.push_back({i / 3 + 1, static_cast<std::uint16_t>(i), 1, 0});
  // Both books are opened before their files are cut, so one holds a stream on a shrinking file
  // and the other a full copy.
  TOpenBook fromFile(entries, false);
  TOpenBook inMemory(entries, true);
  // This leaves 400 whole entries and 5 bytes of the next. The cut falls inside the run of key
  // 134, whose entries are 399 to 401, so only the first of them survives.
  ASSERT_EQ(::truncate(fromFile.folder.File("book.bin").c_str(), 16 * 400 + 5), 0);
  ASSERT_EQ(::truncate(inMemory.folder.File("book.bin").c_str(), 16 * 400 + 5), 0);

  const std::vector<TBookEntry> kept(entries.begin(), entries.begin() + 400);
  for (std::uint64_t key = 0; key <= 340; ++key)
  {
    // The file stream reads nothing past the new end: a lookup gives a prefix of what the file
    // still holds, or nothing.
    const TPolyglotBookMoveArray now = LinearScan(kept, key);
    const TPolyglotBookMoveArray got = fromFile.book->GetBookMoves(key);
    // Asserted first because std::equal walks the whole of got and would read past the end of a
    // shorter now.
    ASSERT_LE(got.size(), now.size()) << key;
    EXPECT_TRUE(std::equal(got.begin(), got.end(), now.begin())) << key;
    // The loaded copy is unaffected.
    EXPECT_EQ(inMemory.book->GetBookMoves(key), LinearScan(entries, key)) << key;
  }
  // The entries of key 300 are numbers 897 to 899, well behind the cut.
  EXPECT_EQ(fromFile.book->GetBookMove(300), "");
}

// Entries of a sparse file above 2 GB: every offset past 16 x 2^27 overflows 32 bits.
void CheckPastTwoGigabytes(bool inMemory)
{
  TTempFolder folder;
  const std::string path = folder.File("huge.bin");
  // 134217731 entries of 16 bytes take 2^31 + 48 bytes, so the entries in tail start beyond what a
  // signed 32-bit offset can hold.
  constexpr std::uint64_t zeroEntries = (1ULL << 31) / 16 + 3; // key 0, sorted first
  const std::vector<TBookEntry> tail = {
      {5, MoveWord("e2e4"), 4, 0}, {5, MoveWord("d2d4"), 3, 0}, {9, MoveWord("g1f3"), 2, 0}};
  // Bytes that were never written read back as zero, which makes the whole stretch entries of key
  // 0, correctly sorted before 5 and 9.
  WriteSizedFile(path, zeroEntries * 16);
  {
    // The inner block closes the stream, so the three entries are flushed to the file before the
    // book opens it.
    std::ofstream out(path, std::ios::binary | std::ios::app);
    const std::string bytes = EncodeEntries(tail);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good());
  }
  // With an empty folder no default book is opened, so the reading mode is already set when the
  // huge file is opened by path.
  TTempFolder empty;
  TPolyglotOpeningBook book(empty.Path());
  book.SetInMemory(inMemory);
  ASSERT_TRUE(book.SetOpeningBook(path));
  EXPECT_EQ(book.EntryCount(), static_cast<std::int64_t>(zeroEntries + 3));
  EXPECT_EQ(book.GetBookMoves(5), LinearScan(tail, 5));
  EXPECT_EQ(book.GetBookMoves(9), LinearScan(tail, 9));
  // Key 7 would lie between the runs of 5 and 9, so this miss is also decided past the 2 GB mark.
  EXPECT_TRUE(book.GetBookMoves(7).empty());
}

TEST(BookLookup, FileStreamPastTwoGigabytes)
{
  CheckPastTwoGigabytes(false);
}

TEST(BookDeep, MemoryStreamPastTwoGigabytes)
{
  CheckPastTwoGigabytes(true);
}

TEST(BookLookup, ToggleInMemoryTwiceKeepsTheBook)
{
  TOpenBook open(EdgeBook, true);
  TPolyglotOpeningBook& book = *open.book;
  const std::string path = book.OpeningBook();
  for (const bool inMemory : {false, true})
  {
    book.SetInMemory(inMemory);
    EXPECT_EQ(book.OpeningBook(), path);
    EXPECT_TRUE(book.IsOpen());
    EXPECT_EQ(book.EntryCount(), static_cast<std::int64_t>(EdgeBook.size()));
    EXPECT_EQ(book.GetBookMoves(TopBit), LinearScan(EdgeBook, TopBit));
  }
}

// The other mode has to read the file again; once it has gone, no book stays open in either mode.
TEST(BookLookup, ModeSwitchAfterTheFileHasGoneLeavesNoBook)
{
  for (const bool inMemory : {true, false})
  {
    TOpenBook open(EdgeBook, inMemory);
    TPolyglotOpeningBook& book = *open.book;
    ASSERT_TRUE(book.IsOpen());
    // On POSIX systems an unlinked file stays readable through a stream already open on it. The
    // loss shows at the mode switch, which needs the file by its name.
    ASSERT_EQ(::unlink(book.OpeningBook().c_str()), 0);
    book.SetInMemory(!inMemory);
    EXPECT_FALSE(book.IsOpen()) << inMemory;
    EXPECT_TRUE(book.GetBookMoves(TopBit).empty()) << inMemory;
    EXPECT_TRUE(book.GetBookMove(TopBit).empty()) << inMemory;
  }
}

TEST(BookLookup, BadPathKeepsTheOpenBook)
{
  TOpenBook open(EdgeBook, false);
  TPolyglotOpeningBook& book = *open.book;
  // A folder can carry a .bin name and exist, yet it is no book, so a test for existence alone
  // would not be enough.
  ASSERT_EQ(::mkdir(open.folder.File("folder.bin").c_str(), 0755), 0);
  for (const std::string& path :
       {std::string(), std::string(" \t\r\n"), open.folder.File("missing.bin"), open.folder.File("folder.bin")})
  {
    EXPECT_FALSE(book.SetOpeningBook(path)) << path;
    EXPECT_EQ(book.OpeningBook(), open.folder.File("book.bin"));
    // Key 1 has two entries in EdgeBook, so the old book must still answer and not just keep its
    // path.
    EXPECT_EQ(book.GetBookMoves(1).size(), 2u);
  }
}

// Root reads any file, so the child drops to an unprivileged user first.
TEST(BookLookup, UnreadableDefaultBookLeavesNoneOpen)
{
  TTempFolder folder;
  // mkdtemp makes a folder that only its owner may enter. Opened up like this, the child can still
  // list it after changing user, and the file itself is the one thing it cannot read.
  ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
  WriteBook(folder.File("locked.bin"), EdgeBook);
  ASSERT_EQ(::chmod(folder.File("locked.bin").c_str(), 0), 0);
  // The child reports by exit code: 0 when all checks held, 1 when one failed, 2 when it could not
  // change user. The group is changed first because the right to do so is gone after setuid.
  EXPECT_EXIT(
      {
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
          std::_Exit(2);
        TPolyglotOpeningBook book(folder.Path());
        bool sound = !book.IsOpen() && book.EntryCount() == 0 && book.OpeningBook() == folder.File("locked.bin") &&
                     book.OpeningBooks().size() == 1 && book.GetBookMove(1).empty();
        book.SetInMemory(false); // the reopen fails the same way
        sound = sound && !book.IsOpen() && book.GetBookMoves(1).empty();
        std::_Exit(sound ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

struct TFolderCase
{
  std::vector<std::pair<const char*, std::uint64_t>> files; // created in this order
  const char* opened;                                       // "" for none
};

TEST(BookFolder, DefaultBookChoice)
{
  // A name containing Quillmane wins over a larger file, even at 0 bytes. Otherwise the largest
  // file opens, and of equals the first by name, as b.bin before c.bin at 5 << 20 bytes. A size of
  // 0 never wins by size. The first two rows differ only in the order of creation.
  const TFolderCase cases[] = {
      {{{"big.bin", 1 << 20}, {"Quillmane-small.bin", 1024}}, "Quillmane-small.bin"},
      {{{"Quillmane-small.bin", 1024}, {"big.bin", 1 << 20}}, "Quillmane-small.bin"},
      {{{"d.bin", 1 << 20}, {"c.bin", 5 << 20}, {"b.bin", 5 << 20}, {"a.bin", 2 << 20}}, "b.bin"},
      {{{"x.bin", 0}}, ""},
      {{{"a.bin", 0}, {"b.bin", 0}}, ""},
      {{{"my-quillmane.bin", 64}, {"z.bin", 128}}, "z.bin"}, // the name test is case-sensitive
      {{{"big.bin", 4096}, {"Quillmane-empty.bin", 0}}, "Quillmane-empty.bin"},
      {{{"QuillmaneB.bin", 16}, {"QuillmaneA.bin", 32}, {"huge.bin", 1 << 20}}, "QuillmaneA.bin"},
  };
  for (const TFolderCase& c : cases)
  {
    TTempFolder folder;
    // The set sorts the names, so the listing is expected in name order whatever the order of
    // creation.
    std::set<std::string> names;
    for (const auto& [name, size] : c.files)
    {
      WriteSizedFile(folder.File(name), size);
      names.insert(name);
    }
    const TPolyglotOpeningBook book(folder.Path());
    std::vector<std::string> listed;
    for (const TPolyglotBookFile& f : book.OpeningBooks())
      listed.push_back(f.FileName);
    const std::string label = c.files.front().first;
    EXPECT_EQ(listed, std::vector<std::string>(names.begin(), names.end())) << label;
    if (*c.opened == '\0')
    {
      // With no candidate the path is empty as well. A default book that exists but cannot be read
      // keeps its path, as the test with locked.bin shows.
      EXPECT_FALSE(book.IsOpen()) << label;
      EXPECT_EQ(book.OpeningBook(), "") << label;
    }
    else
    {
      EXPECT_TRUE(book.IsOpen()) << label;
      EXPECT_EQ(book.OpeningBook(), folder.File(c.opened)) << label;
    }
  }
}

TEST(BookFolder, ListsOnlyRegularBinFilesWithPrintableNames)
{
  TTempFolder folder;
  // The ending must be .bin in upper or lower case and must close the name, which drops c.bin.txt,
  // binary and x.bi.
  for (const char* name : {"c.bin", "a.BIN", "b.Bin", "notes.txt", "c.bin.txt", "binary", "x.bi"})
    WriteSizedFile(folder.File(name), 32);
  // A line feed in a listed name would split the option text in two, and the rest would look like
  // a line of its own.
  WriteSizedFile(folder.File("evil\nid name X.bin"), 32);
  WriteSizedFile(folder.File("bell\a.bin"), 32);
  WriteSizedFile(folder.File("del\x7f.bin"), 32);
  ASSERT_EQ(::mkdir(folder.File("dir.bin").c_str(), 0755), 0);
  // Opening a pipe for reading waits until something writes to it, so a listed pipe could hang the
  // program.
  ASSERT_EQ(::mkfifo(folder.File("pipe.bin").c_str(), 0644), 0);
  // The target is looked up from the link's own folder. The listing gives the link's name with the
  // size of c.bin, 32, while the link to a missing file is left out.
  ASSERT_EQ(::symlink("c.bin", folder.File("link.bin").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere.bin", folder.File("dead.bin").c_str()), 0);

  const TPolyglotOpeningBook book(folder.Path());
  std::vector<std::pair<std::string, std::uint64_t>> listed;
  for (const TPolyglotBookFile& f : book.OpeningBooks())
    listed.emplace_back(f.FileName, f.Size);
  const std::vector<std::pair<std::string, std::uint64_t>> expected = {
      {"a.BIN", 32}, {"b.Bin", 32}, {"c.bin", 32}, {"link.bin", 32}};
  EXPECT_EQ(listed, expected);
  EXPECT_EQ(book.uciBookOptions(), "default a.BIN var a.BIN var b.Bin var c.bin var link.bin");
}

TEST(BookFolder, OptionTextNamesTheFirstListedFile)
{
  TTempFolder folder;
  WriteSizedFile(folder.File("b.bin"), 160);
  WriteSizedFile(folder.File("a.bin"), 16);
  const TPolyglotOpeningBook book(folder.Path());
  // The larger b.bin is the one opened, while the option text below names a.bin, the first in the
  // list. The two must not be taken for the same thing.
  EXPECT_EQ(book.OpeningBook(), folder.File("b.bin"));
  EXPECT_EQ(book.uciBookOptions(), "default a.bin var a.bin var b.bin");

  TTempFolder empty;
  EXPECT_EQ(TPolyglotOpeningBook(empty.Path()).uciBookOptions(), "");
}

TEST(BookFolder, FolderNames)
{
  TTempFolder folder;
  WriteSizedFile(folder.File("a.bin"), 16);
  TPolyglotOpeningBook book(folder.Path());
  const std::string exeFolder = platform::ExecutableFolder();
  ASSERT_FALSE(exeFolder.empty());
  // Each of these forms stands for the folder of the program, blanks included.
  for (const char* name : {"", ".", "./", " \t "})
  {
    book.SetFolder(name);
    EXPECT_EQ(book.Folder(), exeFolder) << '"' << name << '"';
  }
  EXPECT_EQ(book.OpeningBook(), folder.File("a.bin")) << "a rescan leaves the open book alone";
  EXPECT_TRUE(book.IsOpen());

  // Removes the trailing slash to show that SetFolder adds it back: Folder() must equal the path
  // that still has it.
  std::string bare = folder.Path();
  bare.pop_back();
  book.SetFolder(bare);
  EXPECT_EQ(book.Folder(), folder.Path());
  ASSERT_EQ(book.OpeningBooks().size(), 1u);

  // A missing folder gives an empty list and an empty option text instead of an error.
  book.SetFolder(folder.File("no-such-folder"));
  EXPECT_TRUE(book.OpeningBooks().empty());
  EXPECT_EQ(book.uciBookOptions(), "");
}

TEST(BookMoveText, DecodeMove)
{
  // The first three words are put together from shifts and not by MoveWord, so an error shared by
  // MoveWord and DecodeMove cannot hide. The first is file 4 and rank 3 as target, file 4 and rank
  // 1 as origin: e2e4.
  const struct
  {
    std::uint16_t word;
    const char* text;
  } cases[] = {
      {4 | 3 << 3 | 4 << 6 | 1 << 9, "e2e4"},
      {0 | 7 << 3 | 0 << 6 | 6 << 9 | 4 << 12, "a7a8q"},
      {0 | 7 << 3 | 0 << 6 | 6 << 9 | 1 << 12, "a7a8n"},
      {MoveWord("h2g1b"), "h2g1b"},
      {MoveWord("b7b8r"), "b7b8r"},
      {MoveWord("e1h1"), "e1h1"}, // castling stays the king onto its rook
      {MoveWord("e8a8"), "e8a8"},
      {MoveWord("a1h8"), "a1h8"},
      {static_cast<std::uint16_t>(MoveWord("g1f3") | 0x8000), "g1f3"}, // bit 15 is not used
      {static_cast<std::uint16_t>(MoveWord("a7a8") | 5 << 12), ""},
      {static_cast<std::uint16_t>(MoveWord("a7a8") | 6 << 12), ""},
      {static_cast<std::uint16_t>(MoveWord("a7a8") | 7 << 12), ""},
      {0xFFFF, ""},
  };
  // The words with promotion values 5 to 7 must give an empty text, and 0xFFFF is one of them, as
  // its bits 12 to 14 make 7.
  for (const auto& c : cases)
    EXPECT_EQ(TPolyglotOpeningBook::DecodeMove(c.word), c.text) << std::hex << c.word;
}

// Made by "polyglot make-book -min-game 1" from the PGN beside it.
TEST(BookFixture, PolyglotMakeBookEntries)
{
  const std::string fixtures = std::string(QUILL_SOURCE_DIR) + "/tests/fixtures/";
  const std::string path = fixtures + "polyglot-small.bin";
  // These three keys are the ones the hash tests reach at the start, after e4 and after d5, which
  // ties the board's keys to those in a real book.
  const std::uint64_t start = 0x463B96181691FC9CULL;
  const std::uint64_t afterE4 = 0x823C9B50FD114196ULL;
  const std::uint64_t afterE4D5 = 0x0756B94461C50FB0ULL;
  // Weights are twice the wins plus the draws of the side to move; a move that never scored is left out.
  const TPolyglotBookMoveArray startMoves = {
      {MoveWord("e2e4"), 6, 0}, {MoveWord("c2c4"), 2, 0}, {MoveWord("d2d4"), 1, 0}};
  const TPolyglotBookMoveArray e4Moves = {{MoveWord("d7d5"), 3, 0}, {MoveWord("e7e5"), 1, 0}};
  const TPolyglotBookMoveArray e4d5Moves = {{MoveWord("e4d5"), 1, 0}};

  for (const bool inMemory : {true, false})
  {
    TTempFolder empty;
    TPolyglotOpeningBook book(empty.Path());
    book.SetInMemory(inMemory);
    ASSERT_TRUE(book.SetOpeningBook(path));
    EXPECT_EQ(book.EntryCount(), 26);
    EXPECT_EQ(book.GetBookMoves(start), startMoves);
    EXPECT_EQ(book.GetBookMoves(afterE4), e4Moves);
    EXPECT_EQ(book.GetBookMoves(afterE4D5), e4d5Moves);
    // At zero randomness the heaviest entry is played, so the answers are fixed: e2e4 with 6
    // against 2 and 1, then d7d5 with 3 against 1.
    book.SetRandomness(0.0);
    EXPECT_EQ(book.GetBookMove(start), "e2e4");
    EXPECT_EQ(book.GetBookMove(afterE4), "d7d5");
    EXPECT_EQ(book.GetBookMove(afterE4D5), "e4d5");
  }

  // The maker writes castling as the king onto its rook: 4. O-O, and both sides' O-O-O.
  std::ifstream in(path, std::ios::binary);
  std::set<std::string> texts;
  // Unsigned bytes matter here: a plain char above 0x7F could be negative and spoil the word when
  // joined. Bytes 8 and 9 follow the 8-byte key and hold the move, high byte first.
  unsigned char entry[16];
  while (in.read(reinterpret_cast<char*>(entry), 16))
    texts.insert(TPolyglotOpeningBook::DecodeMove(static_cast<std::uint16_t>(entry[8] << 8 | entry[9])));
  // Counting in a set gives 1 for present and 0 for absent, however many entries hold the move.
  EXPECT_EQ(texts.count("e1h1"), 1u);
  EXPECT_EQ(texts.count("e1a1"), 1u);
  EXPECT_EQ(texts.count("e8a8"), 1u);
  EXPECT_EQ(texts.count("e1g1"), 0u);
}

} // namespace
