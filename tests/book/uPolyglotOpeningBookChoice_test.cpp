#include "book/uPolyglotOpeningBook.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "platform/Random.h"
#include "tests/book/BookTestFiles.h"

namespace {

constexpr std::uint64_t Key = 0x463B96181691FC9CULL;

// The entries' moves in file order: entry i plays FileMoves[i].
constexpr const char* FileMoves[] = {"a2a3", "b2b3", "c2c3", "d2d3", "e2e3"};

// A book holding one position whose entries have these weights, in file order, plus a neighbour on each side.
struct TChoiceBook
{
  explicit TChoiceBook(const std::vector<std::uint16_t>& weights)
  {
    std::vector<TBookEntry> entries = {{Key - 1, MoveWord("h2h3"), 100}};
    for (std::size_t i = 0; i < weights.size(); ++i)
      entries.push_back({Key, MoveWord(FileMoves[i]), weights[i]});
    entries.push_back({Key + 1, MoveWord("h2h4"), 100});
    WriteBook(folder.File("book.bin"), entries);
    book.emplace(folder.Path());
  }

  // The move played when the draw Random(range) gives x.
  std::string Draw(double randomness, std::uint64_t range, std::uint64_t x)
  {
    const double u = (static_cast<double>(x) + 0.5) / static_cast<double>(range);
    book->SetRandomSource([u] { return u; });
    book->SetRandomness(randomness);
    return book->GetBookMove(Key);
  }

  TTempFolder folder;
  std::optional<TPolyglotOpeningBook> book;
};

struct TDrawCase
{
  std::vector<std::uint16_t> weights;
  double randomness;
  std::uint64_t range; // the total of the reshaped weights, or the entry count for a uniform draw
  std::vector<std::pair<std::uint64_t, int>> draws; // x -> index in file order of the move played
};

TEST(BookMoveChoice, WeightsRandomnessAndDraws)
{
  const TDrawCase cases[] = {
      // Sorted heaviest first, ties by the partition: m3, m2, m1.
      {{10, 30, 30}, 0.5, 70, {{0, 2}, {29, 2}, {30, 1}, {59, 1}, {60, 0}, {69, 0}}},
      // Reshaped to 30, 15, 5.
      {{10, 30, 30}, 0.25, 50, {{29, 2}, {30, 1}, {44, 1}, {45, 0}, {49, 0}}},
      // All become the heaviest weight.
      {{10, 30, 30}, 1.0, 90, {{29, 2}, {30, 1}, {59, 1}, {60, 0}, {89, 0}}},
      // Above 1 the order turns round: 30, 30, 10 + 20 x 2 = 50.
      {{10, 30, 30}, 1.5, 110, {{29, 2}, {30, 1}, {59, 1}, {60, 0}, {109, 0}}},
      // Round(2.5) = 2 and Round(3.5) = 4: halves go to the even neighbour.
      {{5, 5}, 0.25, 7, {{4, 1}, {5, 0}, {6, 0}}},
      {{7, 7}, 0.25, 11, {{6, 1}, {7, 0}, {10, 0}}},
      // Nothing to weigh: a uniform draw over both.
      {{0, 0}, 0.5, 2, {{0, 1}, {1, 0}}},
      // 50000 reshaped to 75000 keeps its value (a 16-bit field would hold 9464).
      {{60000, 50000}, 0.75, 135000, {{0, 0}, {59999, 0}, {60000, 1}, {134999, 1}}},
      // Uniform at 2.0, zero weights included: sorted 30, 10, 0.
      {{10, 0, 30}, 2.0, 3, {{0, 2}, {1, 0}, {2, 1}}},
      // A zero weight is never drawn by weight.
      {{0, 40, 0}, 0.5, 40, {{0, 1}, {39, 1}}},
  };
  for (const TDrawCase& c : cases)
  {
    TChoiceBook book(c.weights);
    for (const auto& [x, index] : c.draws)
      EXPECT_EQ(book.Draw(c.randomness, c.range, x), FileMoves[index])
          << "weights " << ::testing::PrintToString(c.weights) << " r " << c.randomness << " x " << x;
  }
}

TEST(BookMoveChoice, HeaviestMoveAtZeroRandomness)
{
  const struct
  {
    std::vector<std::uint16_t> weights;
    int played;
  } cases[] = {
      {{10, 30, 30}, 2}, {{30, 10, 20}, 0}, {{1, 2, 65535, 65534}, 2},
      {{5, 5, 5}, 2},    {{5, 5, 5, 5}, 2}, // the partition leaves c, d, a, b
      {{0, 0}, 1},
  };
  for (const auto& c : cases)
  {
    TChoiceBook book(c.weights);
    for (const std::uint64_t x : {0, 999})
      EXPECT_EQ(book.Draw(0.0, 1000, x), FileMoves[c.played]) << ::testing::PrintToString(c.weights) << x;
  }
}

TEST(BookMoveChoice, SingleEntryWhateverItsWeightAndTheRandomness)
{
  TChoiceBook book({0});
  for (const double r : {0.0, 0.25, 0.5, 1.0, 1.5, 2.0})
    for (const std::uint64_t x : {0, 1})
      EXPECT_EQ(book.Draw(r, 2, x), "a2a3") << r;
}

TEST(BookMoveChoice, RandomnessIsKeptInRange)
{
  TTempFolder folder;
  TPolyglotOpeningBook book(folder.Path());
  EXPECT_EQ(book.Randomness(), 0.5);
  const std::pair<double, double> cases[] = {{-1.0, 0.0}, {0.0, 0.0}, {0.37, 0.37}, {2.0, 2.0}, {3.0, 2.0}};
  for (const auto& [set, kept] : cases)
  {
    book.SetRandomness(set);
    EXPECT_EQ(book.Randomness(), kept) << set;
  }
}

TEST(BookMoveChoice, UndefinedPromotionNamesNoMove)
{
  TTempFolder folder;
  const auto bad = [](unsigned piece) { return static_cast<std::uint16_t>(MoveWord("a7a8") | piece << 12); };
  WriteBook(folder.File("book.bin"), {{1, bad(5), 60000},
                                      {1, MoveWord("b7b8q"), 1},
                                      {1, bad(6), 60000},
                                      {2, bad(7), 100},
                                      {3, bad(5), 10},
                                      {3, bad(7), 0}});
  TPolyglotOpeningBook book(folder.Path());
  EXPECT_EQ(book.GetBookMoves(1).size(), 3u) << "the entries are read as they stand";
  for (const double r : {0.0, 0.5, 1.0, 2.0})
    for (const double u : {0.0, 0.5, 0.999})
    {
      book.SetRandomness(r);
      book.SetRandomSource([u] { return u; });
      EXPECT_EQ(book.GetBookMove(1), "b7b8q") << r << ' ' << u;
      EXPECT_EQ(book.GetBookMove(2), "");
      EXPECT_EQ(book.GetBookMove(3), "");
    }
}

using TTextEntries = std::vector<std::pair<const char*, std::uint16_t>>;

// One position's entries, given by move text and weight in file order, as the only book of a folder.
struct TTextBook
{
  explicit TTextBook(const TTextEntries& entries)
  {
    std::vector<TBookEntry> file;
    for (const auto& [text, weight] : entries)
      file.push_back({Key, MoveWord(text), weight});
    WriteBook(folder.File("book.bin"), file);
    book.emplace(folder.Path());
  }

  // The move played when the source gives u; draws counts the values taken from it.
  std::string Draw(double randomness, double u, const TBookMoveFilter& accept, int& draws)
  {
    book->SetRandomness(randomness);
    book->SetRandomSource([u, &draws] {
      ++draws;
      return u;
    });
    return book->GetBookMove(Key, accept);
  }

  TTempFolder folder;
  std::optional<TPolyglotOpeningBook> book;
};

// Stand-ins for moves that the position does not allow.
bool IsPlayable(const std::string& text)
{
  return text != "e2e5" && text != "g1g4" && text != "b1b8";
}

constexpr double Randomnesses[] = {0.0, 0.25, 0.5, 0.75, 1.0, 1.5, 2.0};
constexpr double SourceValues[] = {0.0, 0.2, 0.45, 0.7, 0.999};

TEST(BookMoveChoice, UnplayableEntriesAreSetAsideBeforeTheDraw)
{
  TTextBook book({{"e2e5", 60000}, {"e2e4", 1}, {"g1g4", 65535}});
  TTextBook none({{"e2e5", 10}, {"g1g4", 20}});
  for (const double r : Randomnesses)
    for (const double u : SourceValues)
    {
      int draws = 0;
      EXPECT_EQ(book.Draw(r, u, IsPlayable, draws), "e2e4") << "r " << r << " u " << u;
      EXPECT_EQ(none.Draw(r, u, IsPlayable, draws), "") << "r " << r << " u " << u;
    }
  int draws = 0;
  EXPECT_EQ(book.Draw(0.0, 0.0, {}, draws), "g1g4") << "without a filter every entry counts";
}

// The playable entries draw exactly as a book holding only them: same sort, same values taken from
// the source, same move.
TEST(BookMoveChoice, PlayableEntriesDrawAsABookOfThemAlone)
{
  TTextBook alone({{"a2a3", 10}, {"b2b3", 30}, {"c2c3", 30}, {"d2d3", 0}, {"e2e3", 7}});
  TTextBook mixed({{"e2e5", 65535},
                   {"a2a3", 10},
                   {"g1g4", 30},
                   {"b2b3", 30},
                   {"c2c3", 30},
                   {"b1b8", 0},
                   {"d2d3", 0},
                   {"e2e3", 7},
                   {"e2e5", 7}});
  for (const double r : Randomnesses)
    for (const double u : SourceValues)
    {
      int unfiltered = 0;
      int filtered = 0;
      int fromMixed = 0;
      const std::string expected = alone.Draw(r, u, {}, unfiltered);
      EXPECT_EQ(alone.Draw(r, u, IsPlayable, filtered), expected) << "r " << r << " u " << u;
      EXPECT_EQ(mixed.Draw(r, u, IsPlayable, fromMixed), expected) << "r " << r << " u " << u;
      EXPECT_EQ(filtered, unfiltered) << "r " << r;
      EXPECT_EQ(fromMixed, unfiltered) << "r " << r;
    }
}

// The process-wide generator, seeded, draws by the reshaped weights.
TEST(BookMoveChoice, SeededDrawFrequencies)
{
  TChoiceBook book({10, 30, 60});
  book.book->SetRandomSource({});
  const struct
  {
    double randomness;
    double expected[3]; // by file order
  } cases[] = {
      {0.5, {0.1, 0.3, 0.6}},
      {0.25, {5.0 / 80, 15.0 / 80, 60.0 / 80}}, // 10 and 30 halved beside the heaviest 60
      {1.0, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
  };
  constexpr int draws = 60000;
  for (const auto& c : cases)
  {
    platform::SeedRandom(20260101);
    book.book->SetRandomness(c.randomness);
    std::map<std::string, int> counts;
    for (int i = 0; i < draws; ++i)
      ++counts[book.book->GetBookMove(Key)];
    EXPECT_EQ(counts.size(), 3u);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(static_cast<double>(counts[FileMoves[i]]) / draws, c.expected[i], 0.01)
          << "r " << c.randomness << ' ' << FileMoves[i];
  }
}

} // namespace
