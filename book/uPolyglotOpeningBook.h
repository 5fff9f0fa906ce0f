#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Polyglot ".bin" books: 16-byte big-endian entries (key, move, weight, learn) sorted by key.

struct TPolyglotBookMove
{
  std::uint16_t Move = 0;
  std::uint16_t Weight = 0;
  std::uint32_t Learn = 0;

  bool operator==(const TPolyglotBookMove&) const = default;
};

using TPolyglotBookMoveArray = std::vector<TPolyglotBookMove>;

class TPolyglotBookFile
{
public:
  TPolyglotBookFile(std::string AName, std::uint64_t ASize) : FileName(std::move(AName)), Size(ASize) {}

  std::string FileName; // without folder
  std::uint64_t Size;   // bytes
};

// Returns a uniform number in [0, 1); the book draws its moves from it.
using TRandomSource = std::function<double()>;

// Says whether a move text may be played; the book knows no position, its caller does.
using TBookMoveFilter = std::function<bool(const std::string& AMoveText)>;

class TPolyglotOpeningBook
{
public:
  // Scans AFolder (the executable's folder when blank) and opens the default book.
  explicit TPolyglotOpeningBook(const std::string& AFolder = "");
  TPolyglotOpeningBook(const TPolyglotOpeningBook&) = delete;
  TPolyglotOpeningBook& operator=(const TPolyglotOpeningBook&) = delete;
  ~TPolyglotOpeningBook();

  const std::vector<TPolyglotBookFile>& OpeningBooks() const { return fOpeningBooks; }

  // Full path of the book last opened (or that failed to open); "" when none was tried.
  const std::string& OpeningBook() const { return fOpeningBook; }
  // Returns whether APath was opened. A blank path, or one that names no regular file, changes
  // nothing; a file that cannot be opened or read leaves no book open.
  bool SetOpeningBook(const std::string& APath);

  const std::string& Folder() const { return fFolder; }
  // Rescans the folder; the open book stays as it is.
  void SetFolder(const std::string& AFolder);

  bool InMemory() const { return fInMemory; }
  void SetInMemory(bool Value);

  double Randomness() const { return fRandomness; }
  void SetRandomness(double Value);

  std::int64_t EntryCount() const { return fEntryCount; }
  bool IsOpen() const { return fFile >= 0 || fMemoryOpen; }

  TPolyglotBookMoveArray GetBookMoves(std::uint64_t AHash) const;
  // Draws among the entries of AHash whose move AAccept takes (every move when it is empty); "" when
  // none is left.
  std::string GetBookMove(std::uint64_t AHash, const TBookMoveFilter& AAccept = {}) const;

  // "" for a promotion field of 5 to 7, which names no piece.
  static std::string DecodeMove(std::uint16_t APolyglotMove);

  std::string uciBookOptions() const;

  // An empty source restores the process-wide generator.
  void SetRandomSource(TRandomSource ASource);

private:
  std::string DefaultBookName() const;
  void CloseBook();
  std::uint64_t Random(std::uint64_t k) const;

  bool ReadBytes(std::uint64_t Offset, unsigned char* Buffer, std::size_t Count) const;
  // Entry Index whole; false outside the book or when the stream ends first.
  bool ReadEntry(std::int64_t Index, std::uint64_t& Key, TPolyglotBookMove& Entry) const;

  // At most one of the two holds the open book.
  int fFile = -1;
  std::unique_ptr<unsigned char[]> fMemory;
  std::uint64_t fMemorySize = 0;
  bool fMemoryOpen = false;

  std::vector<TPolyglotBookFile> fOpeningBooks;
  std::string fOpeningBook;
  bool fInMemory = true;
  double fRandomness = 0.5;
  std::string fFolder;
  std::int64_t fEntryCount = 0;
  TRandomSource fRandomSource;
};
